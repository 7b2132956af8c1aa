// Batch text with one typed answer in it, written %1, read whole by kt.bat's shell reader.
#pragma once

#include <string>

#include "platform/batch/sh_reader.h"

namespace kestro::testing {

inline platform::Reading read_text_with_answer(const std::string& text) {
  platform::Reading reading;
  reading.answers.resize(1);
  platform::ShReader reader(reading, platform::ShReader::Origin::script);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "%1") == 0) {
      reader.put_answer(0);
      ++i;
    } else {
      reader.put(text[i]);
    }
  }
  reader.finish();
  return reading;
}

}  // namespace kestro::testing
