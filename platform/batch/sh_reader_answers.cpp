#include "platform/batch/sh_reader.h"

#include "platform/batch/sh_words.h"

namespace kestro::platform {

using namespace sh_words;

std::unique_ptr<ShReader> ShReader::inner(Origin origin, int code_word) {
  const bool plain = answers_plain_ || (origin != Origin::command_text &&
                                        (output_becomes_command() || output_reaches_code()));
  return std::make_unique<ShReader>(reading_, origin, code_word, depth_ + 1, plain);
}

// A word read as arithmetic (let's, declare -i's, a test's number): a name or an expansion in
// it is a variable whose value bash evaluates.
void ShReader::note_number_word() {
  if (word_names_variable()) reading_.arithmetic_reads_variables = true;
}

// The word holds an expansion, or a name after its first "=" (let x=y): of the author's text
// only, as typed answers are numbers there.
bool ShReader::word_names_variable() const {
  if (word_expansion_) return true;
  const std::string& text = word_.known ? word_.value : word_raw_;
  const size_t equals = text.find('=');
  for (size_t i = equals == std::string::npos ? 0 : equals + 1; i < text.size(); ++i) {
    if (name_start(text[i])) return true;
  }
  return false;
}

// A substitution in a word that is read as more than data (a command text, an option that may
// be -c, arithmetic, a name whose subscript bash evaluates, a test): what it prints may be code.
bool ShReader::output_reaches_code() const {
  if (!in_word_) return false;
  if (in_test_ || in_number()) return true;
  return role_known_ && role_.role != WordRole::data;
}

// A substitution in the word that names a command: what it prints is run, eval perhaps.
bool ShReader::output_becomes_command() const { return at_bottom() && names_command_here(); }

// The word being read names the command, in quotes or not.
bool ShReader::names_command_here() const {
  return in_word_ && command_start_ && !redirect_next_ && !delimiter_next_ && cases_.empty() &&
         !in_test_ && !in_array_ && !assignment(word_raw_);
}

ShReader::~ShReader() = default;

// --- values of words, and the command texts they make

bool ShReader::value_transparent() const {
  for (size_t i = 1; i < frames_.size(); ++i) {
    if (frames_[i].kind != Frame::single && frames_[i].kind != Frame::dquote) return false;
  }
  return true;
}

void ShReader::resolve_role(char first) {
  role_known_ = true;
  role_ = CommandReading{};
  const bool in_case = !cases_.empty() && cases_.back() != CaseStep::body;
  if (delimiter_next_ || redirect_next_ || command_start_ || in_case || in_test_ || in_array_) return;
  role_ = read_next_word(words_, first);
  if (role_.role == WordRole::code) {
    command_text_ = inner(Origin::command_text, reading_.next_code_word++);
  } else if (role_.role == WordRole::joined_code) {
    if (joined_text_ == nullptr) {
      joined_text_ = inner(Origin::command_text, reading_.next_code_word++);
    } else {
      joined_text_->put(' ');
    }
  }
}

void ShReader::value_char(char c) {
  if (in_body_ || !in_word_ || !value_transparent()) return;
  // Digits that begin a word may name a redirection's descriptor (2>&1), no word at all: what
  // reads the word waits for what follows them.
  if (!role_known_ && at_bottom() && !word_quoted_ && word_.known && c >= '0' && c <= '9' &&
      word_.value.size() == held_digits_) {
    word_.value += c;
    ++held_digits_;
    return;
  }
  release_digits();
  if (!role_known_) resolve_role(c);
  word_.value += c;
  pass_to_texts(std::string(1, c));
}

void ShReader::pass_to_texts(const std::string& text) {
  for (char c : text) {
    if (command_text_ != nullptr) command_text_->put(c);
    if (joined_text_ != nullptr && role_.role == WordRole::joined_code) joined_text_->put(c);
  }
}

void ShReader::release_digits() {
  if (held_digits_ == 0) return;
  const std::string digits = word_.value.substr(0, held_digits_);
  held_digits_ = 0;
  if (!role_known_) resolve_role(digits[0]);
  pass_to_texts(digits);
}

void ShReader::value_unknown() {
  ++expansions_seen_;
  release_digits();
  if (in_body_) {
    if (heredocs_.front().to_shell) reading_.expansion_reaches_code = true;
    return;
  }
  if (!in_word_) return;
  // bash expands the word after >& once more when it is not a descriptor's number.
  if (duplicate_next_) reading_.expansion_reaches_code = true;
  word_.known = false;
  word_expansion_ = true;
  command_unknown_ = true;
  if (at_bottom()) word_unquoted_expansion_ = true;
  if (!role_known_) resolve_role(kStartsWithExpansion);
  // What a variable, an array or a function's argument holds may be an answer, and it is
  // code here: as the command itself ("${cmd[@]}"), or where it may be a command text that
  // the expansion begins (sh -c "$x"), an option that may be -c, or a word not followed.
  if (names_command_here() || role_.role == WordRole::option || role_.role == WordRole::operand ||
      role_.role == WordRole::uncertain) {
    reading_.expansion_reaches_code = true;
  }
  // A name (read's, printf -v's, a reference's, test -v's) or a number taken from a variable:
  // bash evaluates its subscript.
  if (role_.role == WordRole::name || role_.role == WordRole::number ||
      role_.role == WordRole::uncertain || (in_test_ && (test_name_next_ || test_number_next_))) {
    reading_.arithmetic_reads_variables = true;
  }
  if (command_text_ != nullptr) {
    reading_.code_words_with_expansions.push_back(command_text_->code_word_);
    command_text_->put_unknown();
  }
  if (joined_text_ != nullptr && role_.role == WordRole::joined_code) {
    reading_.code_words_with_expansions.push_back(joined_text_->code_word_);
    joined_text_->put_unknown();
  }
}

void ShReader::value_answer(int answer) {
  release_digits();
  if (in_body_ || !in_word_) return;
  AnswerReading& r = reading_.answers[answer];
  if (!value_transparent()) return;
  const bool starts_value = word_.value.empty() && word_.known;
  if (!role_known_) resolve_role(kStartsWithAnswer);
  switch (role_.role) {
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
      if (word_.value.find('=') == std::string::npos) r.plain_only = true;
      break;
    default: break;
  }
  word_.known = false;
  ShReader* text = command_text_ != nullptr ? command_text_.get()
                      : role_.role == WordRole::joined_code ? joined_text_.get()
                                                            : nullptr;
  if (text != nullptr) {
    r.code_words.push_back(text->code_word_);
    text->put_answer(answer);
  }
}

// An answer inside an expansion of a word, ${x:-...}: what the word becomes is not known, so
// wherever the word is more than an argument, only plain text may go in.
void ShReader::answer_in_expansion(int answer) {
  AnswerReading& r = reading_.answers[answer];
  word_answers_.push_back(answer);
  if (!role_known_) resolve_role(kStartsWithExpansion);
  const bool names_command = command_start_ && !assignment(word_raw_) && !redirect_next_ &&
                             !delimiter_next_ && cases_.empty();
  if (names_command || in_test_ || role_.role != WordRole::data) r.plain_only = true;
  if (role_.role == WordRole::option || role_.role == WordRole::operand) r.no_option_start = true;
}

// The place of an answer that stands right here in this shell's text; pass_on is set when it
// is part of the value of a word of the command.
TextPlace ShReader::place_here(int answer, bool& pass_on) {
  AnswerReading& r = reading_.answers[answer];
  TextPlace place;
  const Pending pending = pending_;
  pending_ = Pending::none;
  place.after_backslash = pending == Pending::backslash;
  place.after_dollar = pending == Pending::dollar;
  place.after_name = in_name_;
  in_name_ = false;
  const FrameState& f = frames_.back();
  switch (f.kind) {
    case Frame::code: {
      const bool in_word_before = in_word_;
      begin_word();
      release_digits();
      if (place.after_backslash) value_char('\\');
      if (place.after_dollar) value_char('$');
      place.quoting = Quoting::word;
      if (delimiter_next_) r.refused = true;
      // An empty answer is a word as typed: test -n %1 is false, grep -- %1 FILE searches for
      // the empty text. Only text of the author's that goes on with the word makes '' needless.
      place.keep_empty = in_word_before;
      if (!in_word_before) {
        standalone_answer_ = answer;
        standalone_place_ = r.places.size();
      }
      if (in_test_ && test_number_next_) r.number_only = true;
      if (in_test_ && test_name_next_) r.plain_only = true;
      word_answers_.push_back(answer);
      pass_on = true;
      break;
    }
    case Frame::single:
      place.quoting = Quoting::single;
      place.after_backslash = place.after_dollar = place.after_name = false;
      break;
    case Frame::dquote:
      place.quoting = Quoting::dquote;
      if (place.after_backslash) value_char('\\');
      if (place.after_dollar) value_char('$');
      break;
    case Frame::param:
      switch (f.part) {
        case ParamPart::word: place.quoting = f.quoted ? Quoting::dquote_param : Quoting::word; break;
        case ParamPart::pattern: place.quoting = Quoting::word; break;
        case ParamPart::number: place.quoting = Quoting::number; break;
        case ParamPart::name:
        case ParamPart::after_name:
          r.refused = true;  // the answer would name the parameter
          break;
        case ParamPart::unknown:
          // ${x/pattern/string}: a "/" would end the pattern.
          place.quoting = Quoting::param_operand;
          r.plain_only = true;
          break;
      }
      break;
    case Frame::arith: place.quoting = Quoting::number; break;
    case Frame::ansi:
      place.quoting = Quoting::unknown;
      r.plain_only = true;
      break;
    case Frame::body:
      place.quoting = f.quoted ? Quoting::literal : Quoting::heredoc;
      break;
  }
  if (in_number()) place.quoting = Quoting::number;
  if (f.kind != Frame::code && in_word_ && value_transparent()) {
    word_answers_.push_back(answer);
    pass_on = true;
  }
  return place;
}

}  // namespace kestro::platform
