// The placement of typed answers in one shell's text: from the quoting ShQuoting reads and the
// role ShCommands gives the word, the place an answer stands in and what may go there, and the
// empty answer that must still stand as ''.
#pragma once

#include <cstddef>

#include "platform/batch/sh_commands.h"
#include "platform/batch/sh_quoting.h"
#include "platform/batch/sh_reading.h"

namespace kestro::platform {

class ShPlacement {
 public:
  ShPlacement(Reading& reading, ShQuoting& quoting, ShCommands& commands);

  // The place of an answer that stands right here in this shell's text; pass_on is set when it
  // is part of the value of a word of the command.
  TextPlace place_here(int answer, bool& pass_on);
  // The answer is part of the word's value: what the word's role lets in. True when the command
  // texts the word is part of take the answer too.
  bool value_answer(int answer);
  // An answer inside an expansion of a word, ${x:-...}.
  void answer_in_expansion(int answer);
  // The word that an answer began goes on (or not) with what comes next.
  void check_standalone(bool word_goes_on);

 private:
  bool place_in_word(int answer, const TextPlace& place);

  Reading& reading_;
  ShQuoting& quoting_;
  ShCommands& commands_;
  // An answer that began a word, which must stand as '' when empty unless the word goes on.
  int standalone_answer_ = -1;
  size_t standalone_place_ = 0;
};

}  // namespace kestro::platform
