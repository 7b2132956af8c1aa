// A small reader of PNG pictures for tests: 8-bit RGB or RGBA, not interlaced, which is what
// rsvg-convert writes. It reads back the colour of a pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/pc_colours.h"

namespace kestro::testing {

class PngPicture {
 public:
  // Reads the file; false, with the reason in error(), for what this reader does not take.
  bool read(const std::string& path);
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }
  platform::Rgb pixel(int x, int y) const;

 private:
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }
  bool unfilter(const std::vector<uint8_t>& data);

  int width_ = 0, height_ = 0, channels_ = 0;
  std::vector<uint8_t> pixels_;  // rows of width x channels bytes
  std::string error_;
};

}  // namespace kestro::testing
