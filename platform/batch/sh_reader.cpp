#include "platform/batch/sh_reader.h"

#include <cstring>

#include "platform/batch/sh_words.h"

namespace kestro::platform {

using namespace sh_words;

ShReader::ShReader(Reading& reading, Origin origin, int code_word, int depth, bool answers_plain)
    : reading_(reading),
      origin_(origin),
      code_word_(code_word),
      depth_(depth),
      answers_plain_(answers_plain),
      quoting_(static_cast<ShQuoting::Events&>(static_cast<ShQuotingToCommands&>(*this))),
      commands_(reading, quoting_, static_cast<ShCommands::Events&>(*this)),
      placement_(reading, quoting_, commands_) {
  // Each shell that reads a command text doubles what an answer needs to stand in it.
  if (depth_ > kDeepest) lose();
}

ShReader::~ShReader() = default;

// --- what comes in

void ShReader::put(char c) {
  if (lost_ || finished_) return;
  // What goes on with the word after an empty answer: a blank, a line end or an operator ends
  // it, "#" or "~" would begin a comment or a home directory, and an expansion, a backslash
  // (a line end after it) may leave nothing.
  placement_.check_standalone(!blank(c) && c != '\n' && !operator_character(c) &&
                              std::strchr("#~$`\\", c) == nullptr);
  if (commands_.in_body()) {
    take_body_character(c);
    return;
  }
  take(c);
}

void ShReader::take_body_character(char c) {
  if (commands_.body_takes(c)) return;
  take(c);
  if (c == '\n' && commands_.in_body()) commands_.end_body_line();
}

void ShReader::put_answer(int answer) {
  if (finished_) return;
  placement_.check_standalone(true);
  commands_.answer_met(answer);
  AnswerReading& r = reading_.answers[answer];
  quoting_.clear_line_continued();
  if (answers_plain_) r.plain_only = true;
  if (lost_) {
    r.places.push_back(TextPlace{Quoting::unknown});
    r.plain_only = true;
    return;
  }
  if (commands_.in_body()) commands_.body_answer(answer, r.places.size());
  // Wherever it stands in a here-document's delimiter, the answer would decide where the
  // document ends.
  if (commands_.delimiter_next()) r.refused = true;
  if (quoting_.pending() == ShQuoting::Pending::none && child_ == nullptr && quoting_.operator_open()) {
    quoting_.finish_operator();
  }
  // bash expands the word after >& once more when it is not a descriptor's number.
  if (commands_.duplicate_next()) r.plain_only = true;
  if (quoting_.pending() == ShQuoting::Pending::dollar_paren) {
    quoting_.take_pending();
    start_substitution();
  }
  if (child_ != nullptr) {
    if (child_kind_ == Child::backquotes) {
      TextPlace place{Quoting::backquote};
      if (backquote_escape_) {
        // The author's backslash gets one to take, and the inner shell sees a backslash.
        backquote_escape_ = false;
        place.after_backslash = true;
        child_->put('\\');
      }
      r.places.push_back(place);
    }
    if (child_process_) commands_.process_answer(answer);
    child_->put_answer(answer);
    if (child_kind_ == Child::substitution && child_->lost()) lose();
    return;
  }
  bool pass_on = false;
  const TextPlace place = placement_.place_here(answer, pass_on);
  reading_.answers[answer].places.push_back(place);
  if (pass_on) {
    value_answer(answer);
  } else if (commands_.in_word() && !commands_.in_body()) {
    placement_.answer_in_expansion(answer);
  }
}

// The answer is part of the word's value: the command text the word is part of reads it too.
void ShReader::value_answer(int answer) {
  if (!placement_.value_answer(answer)) return;
  ShReader* text = command_text_ != nullptr ? command_text_.get()
                   : commands_.role() == WordRole::joined_code ? joined_text_.get()
                                                               : nullptr;
  if (text != nullptr) {
    reading_.answers[answer].code_words.push_back(text->code_word_);
    text->put_answer(answer);
  }
}

void ShReader::put_unknown() {
  if (lost_) return;
  placement_.check_standalone(false);
  // Not a loss of track: the command text's word counts among those that hold an expansion,
  // which keeps every answer from elsewhere plain.
  stop_reading();
}

void ShReader::finish() {
  if (lost_ || finished_) return;
  placement_.check_standalone(false);
  if (child_ != nullptr) {
    end_child();
  }
  quoting_.finish();
  commands_.finish();
}

bool ShReader::between_commands() const {
  return !lost_ && quoting_.at_bottom() && !quoting_.comment() &&
         quoting_.pending() == ShQuoting::Pending::none && !quoting_.operator_open() &&
         child_ == nullptr && !quoting_.line_continued() && commands_.between_commands();
}

void ShReader::take(char c) {
  quoting_.clear_line_continued();
  if (child_ != nullptr) {
    feed_child(c);
    return;
  }
  quoting_.take(c);
}

void ShReader::lose() {
  reading_.lost_track = true;
  stop_reading();
}

void ShReader::stop_reading() {
  lost_ = true;
  child_.reset();
  command_text_.reset();
  joined_text_.reset();
}

// --- the texts inside this one

std::unique_ptr<ShReader> ShReader::inner(Origin origin, int code_word) {
  const bool plain = answers_plain_ ||
                     (origin != Origin::command_text &&
                      (commands_.output_becomes_command() || commands_.output_reaches_code()));
  return std::make_unique<ShReader>(reading_, origin, code_word, depth_ + 1, plain);
}

void ShReader::start_backquotes() {
  child_kind_ = Child::backquotes;
  child_ = inner(Origin::backquotes);
}

void ShReader::start_substitution() {
  child_kind_ = Child::substitution;
  child_ = inner(Origin::substitution);
}

void ShReader::process_begins() {
  start_substitution();
  child_process_ = true;
}

void ShReader::feed_child(char c) {
  if (child_kind_ == Child::substitution) {
    child_->put(c);
    if (child_->lost()) {
      lose();
    } else if (child_->finished()) {
      end_child();
    }
    return;
  }
  if (backquote_escape_) {
    backquote_escape_ = false;
    const bool in_dquotes = quoting_.top() == ShQuoting::Frame::dquote;
    if (c == '$' || c == '`' || c == '\\' || (in_dquotes && c == '"')) {
      child_->put(c);
    } else {
      child_->put('\\');
      child_->put(c);
    }
    return;
  }
  if (c == '\\') {
    backquote_escape_ = true;
  } else if (c == '`') {
    end_child();
  } else {
    child_->put(c);
  }
}

void ShReader::end_child() {
  if (child_ != nullptr) child_->finish();
  child_.reset();
  child_kind_ = Child::none;
  child_process_ = false;
  backquote_escape_ = false;
}

void ShReader::unmatched_parenthesis() {
  if (origin_ == Origin::substitution) {
    finished_ = true;
  } else {
    lose();
  }
}

// --- the command texts the words make

void ShReader::command_text_begins() {
  command_text_ = inner(Origin::command_text, reading_.next_code_word++);
}

void ShReader::joined_text_goes_on() {
  if (joined_text_ == nullptr) {
    joined_text_ = inner(Origin::command_text, reading_.next_code_word++);
  } else {
    joined_text_->put(' ');
  }
}

void ShReader::to_texts(char c, bool joined) {
  if (command_text_ != nullptr) command_text_->put(c);
  if (joined && joined_text_ != nullptr) joined_text_->put(c);
}

void ShReader::texts_unknown(bool joined) {
  if (command_text_ != nullptr) {
    reading_.code_words_with_expansions.push_back(command_text_->code_word_);
    command_text_->put_unknown();
  }
  if (joined && joined_text_ != nullptr) {
    reading_.code_words_with_expansions.push_back(joined_text_->code_word_);
    joined_text_->put_unknown();
  }
}

void ShReader::command_text_ends() {
  if (command_text_ == nullptr) return;
  command_text_->finish();
  command_text_.reset();
}

void ShReader::joined_text_ends() {
  if (joined_text_ == nullptr) return;
  joined_text_->finish();
  joined_text_.reset();
}

}  // namespace kestro::platform
