#include "platform/batch/sh_placement.h"

#include <string>

namespace kestro::platform {

using Frame = ShQuoting::Frame;
using ParamPart = ShQuoting::ParamPart;
using Pending = ShQuoting::Pending;

ShPlacement::ShPlacement(Reading& reading, ShQuoting& quoting, ShCommands& commands)
    : reading_(reading), quoting_(quoting), commands_(commands) {}

void ShPlacement::check_standalone(bool word_goes_on) {
  if (standalone_answer_ < 0) return;
  if (!word_goes_on) reading_.answers[standalone_answer_].places[standalone_place_].keep_empty = true;
  standalone_answer_ = -1;
}

TextPlace ShPlacement::place_here(int answer, bool& pass_on) {
  AnswerReading& r = reading_.answers[answer];
  TextPlace place;
  const Pending pending = quoting_.take_pending();
  place.after_backslash = pending == Pending::backslash;
  place.after_dollar = pending == Pending::dollar;
  place.after_name = quoting_.take_name();
  place.quoting = quoting_.quoting();
  const ShQuoting::FrameState& f = quoting_.frame();
  switch (f.kind) {
    case Frame::code:
      // An empty answer is a word as typed: test -n %1 is false, grep -- %1 FILE searches for
      // the empty text. Only text of the author's that goes on with the word makes '' needless.
      place.keep_empty = place_in_word(answer, place);
      pass_on = true;
      break;
    case Frame::single:
      place.after_backslash = place.after_dollar = place.after_name = false;
      break;
    case Frame::dquote:
      if (place.after_backslash) commands_.value_char('\\');
      if (place.after_dollar) commands_.value_char('$');
      break;
    case Frame::param:
      // The answer would name the parameter; in ${x/pattern/string} a "/" would end the pattern.
      if (f.part == ParamPart::name || f.part == ParamPart::after_name) r.refused = true;
      if (f.part == ParamPart::unknown) r.plain_only = true;
      break;
    case Frame::ansi: r.plain_only = true; break;
    case Frame::arith:
    case Frame::body: break;
  }
  if (f.kind != Frame::code && commands_.in_word() && quoting_.value_transparent()) {
    commands_.note_word_answer(answer);
    pass_on = true;
  }
  return place;
}

// An answer unquoted in the text: a word of its own, or part of one; true when the word had
// begun before it.
bool ShPlacement::place_in_word(int answer, const TextPlace& place) {
  AnswerReading& r = reading_.answers[answer];
  const bool in_word_before = commands_.in_word();
  commands_.begin_word();
  commands_.release_digits();
  if (place.after_backslash) commands_.value_char('\\');
  if (place.after_dollar) commands_.value_char('$');
  if (commands_.place() == ShCommands::Place::delimiter) r.refused = true;
  if (!in_word_before) {
    standalone_answer_ = answer;
    standalone_place_ = r.places.size();
  }
  if (commands_.test_wants_number()) r.number_only = true;
  if (commands_.test_wants_name()) r.plain_only = true;
  commands_.note_word_answer(answer);
  return in_word_before;
}

bool ShPlacement::value_answer(int answer) {
  if (!commands_.value_takes_answer()) return false;
  AnswerReading& r = reading_.answers[answer];
  const bool starts_value = commands_.value_empty();
  switch (commands_.resolved_role(kStartsWithAnswer)) {
    case WordRole::option:
      r.plain_only = true;
      if (starts_value) r.no_option_start = true;
      break;
    case WordRole::uncertain: r.plain_only = true; break;
    case WordRole::operand:
      if (starts_value) r.no_option_start = true;
      break;
    case WordRole::number: r.number_only = true; break;
    case WordRole::name:
      if (commands_.value().find('=') == std::string::npos) r.plain_only = true;
      break;
    default: break;
  }
  commands_.value_answered();
  return true;
}

// What the word becomes is not known, so wherever the word is more than an argument, only
// plain text may go in.
void ShPlacement::answer_in_expansion(int answer) {
  AnswerReading& r = reading_.answers[answer];
  commands_.note_word_answer(answer);
  const WordRole role = commands_.resolved_role(kStartsWithExpansion);
  if (commands_.bare_command_place() || commands_.in_test() || role != WordRole::data) r.plain_only = true;
  if (role == WordRole::option || role == WordRole::operand) r.no_option_start = true;
}

}  // namespace kestro::platform
