#include "platform/batch/sh_reader.h"

#include <cstring>

#include "platform/batch/sh_words.h"

namespace kestro::platform {

using namespace sh_words;


ShReader::ShReader(Reading& reading, Origin origin, int code_word, int depth,
                         bool answers_plain)
    : reading_(reading), origin_(origin), code_word_(code_word), depth_(depth),
      answers_plain_(answers_plain) {
  frames_.push_back(FrameState{Frame::code});
  // Each shell that reads a command text doubles what an answer needs to stand in it.
  if (depth_ > kDeepest) lost_ = true;
}

// --- what comes in

void ShReader::put(char c) {
  if (lost_ || finished_) return;
  // What goes on with the word after an empty answer: a blank, a line end or an operator ends
  // it, "#" or "~" would begin a comment or a home directory, and an expansion, a backslash
  // (a line end after it) may leave nothing.
  check_standalone(!blank(c) && c != '\n' && !operator_character(c) &&
                   std::strchr("#~$`\\", c) == nullptr);
  if (in_body_) {
    // A backslash that ends a line of an unquoted document joins the next line to it, which
    // the shells then do not read as the delimiter (nor agree on when the two together are).
    bool continues = false;
    if (c == '\n') {
      const Heredoc& document = heredocs_.front();
      continues = !document.quoted && pending_ == Pending::backslash;
      if (body_joined_) {
        std::string line = body_line_;
        if (document.strip_tabs) line.erase(0, line.find_first_not_of('\t'));
        if (line == document.delimiter || body_joined_text_ + body_line_ == document.delimiter) {
          lose();
          return;
        }
      }
    }
    if (c == '\n' && !body_answer_ && !body_joined_) {
      const Heredoc& document = heredocs_.front();
      std::string line = body_line_;
      if (document.strip_tabs) line.erase(0, line.find_first_not_of('\t'));
      // Inside a substitution bash ends a document at a line that begins with its delimiter
      // ("EOF)" ends both), dash only at the delimiter alone.
      if (nested_body() && line != document.delimiter && line.rfind(document.delimiter, 0) == 0) {
        lose();
        return;
      }
      if (line == document.delimiter) {
        if (body_inside_substitution() || pending_ != Pending::none) {
          lose();
          return;
        }
        frames_.pop_back();
        heredocs_.erase(heredocs_.begin());
        // The documents the current pipeline announced keep their place in the list.
        if (pipeline_heredocs_ > 0) --pipeline_heredocs_;
        for (Feed& feed : feeds_) {
          if (feed.heredocs > 0) --feed.heredocs;
        }
        body_line_.clear();
        line_ = HeredocLine{};
        in_body_ = false;
        if (!heredocs_.empty()) begin_bodies();
        return;
      }
    }
    if (c != '\n') {
      body_line_ += c;
      if (line_.parts.empty() || line_.parts.back().answer >= 0) line_.parts.push_back(LinePart{});
      line_.parts.back().text += c;
    }
    if (c == '\n') {
      line_.follows = body_joined_;
      line_.continued = continues;
      body_joined_text_ = continues ? body_line_.substr(0, body_line_.size() - 1) : std::string();
      body_joined_ = continues;
    }
    take(c);
    if (c == '\n' && in_body_) end_body_line();
    return;
  }
  take(c);
}

void ShReader::put_answer(int answer) {
  if (finished_) return;
  check_standalone(true);
  answers_seen_.push_back(answer);
  AnswerReading& r = reading_.answers[answer];
  line_continued_ = false;
  if (answers_plain_) r.plain_only = true;
  if (lost_) {
    r.places.push_back(TextPlace{Quoting::unknown});
    r.plain_only = true;
    return;
  }
  if (in_body_) {
    body_answer_ = true;
    line_.parts.push_back(LinePart{"", answer, r.places.size()});
    if (heredocs_.front().to_shell) r.plain_only = true;
  }
  // Wherever it stands in a here-document's delimiter, the answer would decide where the
  // document ends.
  if (delimiter_next_) r.refused = true;
  if (pending_ == Pending::none && child_ == nullptr && !operator_.empty()) finish_operator();
  // bash expands the word after >& once more when it is not a descriptor's number.
  if (duplicate_next_) r.plain_only = true;
  if (pending_ == Pending::dollar_paren) {
    pending_ = Pending::none;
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
    if (child_process_) process_answers_.push_back(answer);
    child_->put_answer(answer);
    if (child_kind_ == Child::substitution && child_->lost()) lose();
    return;
  }
  bool pass_on = false;
  const TextPlace place = place_here(answer, pass_on);
  reading_.answers[answer].places.push_back(place);
  if (pass_on) {
    value_answer(answer);
  } else if (in_word_ && !in_body_) {
    answer_in_expansion(answer);
  }
}

void ShReader::put_unknown() {
  if (lost_) return;
  check_standalone(false);
  lose();
}

void ShReader::finish() {
  if (lost_ || finished_) return;
  check_standalone(false);
  if (child_ != nullptr) {
    end_child();
  }
  if (pending_ == Pending::dollar) value_char('$');
  pending_ = Pending::none;
  in_name_ = false;
  finish_operator();
  if (in_body_) end_body_line();
  end_command("");
}

void ShReader::check_standalone(bool word_goes_on) {
  if (standalone_answer_ < 0) return;
  if (!word_goes_on) reading_.answers[standalone_answer_].places[standalone_place_].keep_empty = true;
  standalone_answer_ = -1;
}

// --- the characters

void ShReader::take(char c) {
  line_continued_ = false;
  if (child_ != nullptr) {
    feed_child(c);
    return;
  }
  if (pending_ != Pending::none && resolve_pending(c)) return;
  if (in_name_) {
    if (name_character(c)) return;
    in_name_ = false;
  }
  switch (top()) {
    case Frame::code: take_code(c); break;
    case Frame::single: take_single(c); break;
    case Frame::dquote: take_dquote(c); break;
    case Frame::param: take_param(c); break;
    case Frame::arith: take_arith(c); break;
    case Frame::ansi: take_ansi(c); break;
    case Frame::body: take_body(c); break;
  }
}

// What a backslash of the author's does to the character after it; false when that character
// is still to be read as itself.
bool ShReader::resolve_pending(char c) {
  const Pending pending = pending_;
  pending_ = Pending::none;
  if (pending == Pending::dollar_paren) {
    if (c == '(') {
      frames_.push_back(FrameState{Frame::arith, 2});
      return true;
    }
    start_substitution();
    feed_child(c);
    return true;
  }
  if (pending == Pending::dollar) {
    open_dollar(c);
    return true;
  }
  const FrameState& f = frames_.back();
  const char* specials = nullptr;  // what a backslash escapes where it does not take everything
  if (f.kind == Frame::dquote) specials = "$`\"\\";
  if (f.kind == Frame::body) specials = "$`\\";
  if (f.kind == Frame::param && f.part == ParamPart::word && f.quoted) specials = "$`\"\\}";
  if (c == '\n') {
    line_continued_ = true;
    return true;
  }
  if (f.kind == Frame::code && at_bottom()) {
    begin_word();
    word_raw_ += '\\';
    word_raw_ += c;
    word_quoted_ = true;
  }
  if (specials != nullptr && std::strchr(specials, c) == nullptr) {
    value_char('\\');
    return false;
  }
  value_char(c);
  return true;
}

void ShReader::open_dollar(char c) {
  const Frame t = top();
  const bool in_quotes = t == Frame::dquote || t == Frame::body ||
                         (t == Frame::param && frames_.back().quoted && frames_.back().part == ParamPart::word);
  if (c == '(') {
    pending_ = Pending::dollar_paren;
    value_unknown();
    return;
  }
  if (c == '{') {
    FrameState f{Frame::param};
    f.quoted = in_quotes;
    frames_.push_back(f);
    value_unknown();
    return;
  }
  if (c == '\'' && !in_quotes) {
    frames_.push_back(FrameState{Frame::ansi});
    value_unknown();
    return;
  }
  if (c == '"' && !in_quotes) {
    frames_.push_back(FrameState{Frame::dquote});
    value_unknown();
    return;
  }
  if (c == '[') {
    FrameState f{Frame::arith, 1};
    f.bracket = true;
    frames_.push_back(f);
    value_unknown();
    return;
  }
  if (name_start(c)) {
    in_name_ = true;
    value_unknown();
    return;
  }
  if (special_parameter(c)) {
    value_unknown();
    return;
  }
  value_char('$');
  take(c);
}

void ShReader::take_code(char c) {
  if (comment_) {
    if (c == '\n') {
      comment_ = false;
      newline();
    }
    return;
  }
  if (!operator_.empty()) {
    const std::string longer = operator_ + c;
    if (operator_text(longer) || longer == "<<-" ||
        (longer == "((" && operator_start_)) {
      operator_ = longer;
      return;
    }
    finish_operator();
    if (child_ != nullptr || top() != Frame::code || lost_ || finished_) {
      take(c);
      return;
    }
  }
  if (in_array_ && take_array_character(c)) return;
  // name=( begins bash's array assignment, not a subshell.
  if (c == '(' && in_word_ && !word_quoted_ && at_bottom() && !word_raw_.empty() &&
      word_raw_.back() == '=' && assignment(word_raw_)) {
    finish_word();
    in_array_ = true;
    return;
  }
  if (c == '\n') {
    newline();
    return;
  }
  if (blank(c)) {
    finish_word();
    return;
  }
  if (operator_character(c)) {
    begin_operator(c);
    return;
  }
  if (c == '#' && !in_word_) {
    comment_ = true;
    return;
  }
  if (c == '\\') {
    // Whether it begins a word shows with the next character: a line end just continues the line.
    pending_ = Pending::backslash;
    return;
  }
  begin_word();
  if (c == '[' && command_start_ && !word_quoted_ && plain_name(word_raw_)) {
    word_raw_ += c;
    FrameState subscript{Frame::arith, 1};
    subscript.bracket = true;
    frames_.push_back(subscript);
    return;
  }
  word_raw_ += c;
  switch (c) {
    case '\'':
      word_quoted_ = true;
      frames_.push_back(FrameState{Frame::single});
      return;
    case '"':
      word_quoted_ = true;
      frames_.push_back(FrameState{Frame::dquote});
      return;
    case '`':
      value_unknown();
      start_backquotes();
      return;
    case '$':
      pending_ = Pending::dollar;
      return;
    default:
      value_char(c);
  }
}

// The elements of name=(...), words of data up to ")", on as many lines as they take; an
// element's [subscript] is arithmetic. False for a character read as elsewhere.
bool ShReader::take_array_character(char c) {
  if (c == ')') {
    finish_word();
    in_array_ = false;
    return true;
  }
  if (c == '\n' || blank(c)) {
    finish_word();
    return true;
  }
  if (c == '[' && !in_word_) {
    begin_word();
    word_raw_ += c;
    FrameState subscript{Frame::arith, 1};
    subscript.bracket = true;
    frames_.push_back(subscript);
    return true;
  }
  return false;
}

void ShReader::begin_operator(char c) {
  if ((c == '<' || c == '>') && in_word_ && !word_quoted_ && all_digits(word_raw_) &&
      word_answers_.empty() && word_.known) {
    // The digits before a redirection name a descriptor; they are no word.
    in_word_ = false;
    word_raw_.clear();
    word_ = CommandWord{};
    role_known_ = false;
    held_digits_ = 0;
  } else if ((c == '<' || c == '>') && in_word_ && !word_quoted_ && braced_name(word_raw_)) {
    // bash reads {name}> as a redirection to a descriptor it names, sh as a word and a
    // redirection: what follows cannot be placed for both.
    lose();
    return;
  } else {
    finish_word();
  }
  // for ((...)) is bash's arithmetic loop, as (( starts an arithmetic command.
  const bool after_for = words_.size() == 1 && words_[0].known && words_[0].value == "for";
  operator_start_ = (command_start_ || after_for) && !in_word_;
  operator_ = std::string(1, c);
  // An operator that nothing can make longer acts at once: the ")" that ends a command
  // substitution must not wait for the character after it.
  if (c == ')' || (c == '(' && !operator_start_)) finish_operator();
}

void ShReader::take_single(char c) {
  if (c == '\'') {
    frames_.pop_back();
    return;
  }
  value_char(c);
}

void ShReader::take_dquote(char c) {
  switch (c) {
    case '"': frames_.pop_back(); return;
    case '\\': pending_ = Pending::backslash; return;
    case '$': pending_ = Pending::dollar; return;
    case '`':
      value_unknown();
      start_backquotes();
      return;
    default: value_char(c);
  }
}

void ShReader::take_param(char c) {
  FrameState& f = frames_.back();
  if (f.part == ParamPart::name) {
    if (!f.name_seen) {
      f.name_seen = true;
      if (c == '!') {
        f.part = ParamPart::unknown;  // bash's indirection
        reading_.arithmetic_reads_variables = true;
        return;
      }
      if (c == '#' || special_parameter(c) || name_character(c)) return;
    } else if (name_character(c)) {
      return;
    }
    f.part = ParamPart::after_name;
  }
  switch (f.part) {
    case ParamPart::after_name:
      if (c == '}') {
        frames_.pop_back();
      } else if (c == ':') {
        f.part = ParamPart::number;  // ${name:offset} unless an operator follows
        f.name_seen = false;
      } else if (std::strchr("-=?+", c) != nullptr) {
        f.part = ParamPart::word;
      } else if (c == '#' || c == '%') {
        f.part = ParamPart::pattern;
      } else if (c == '[') {
        FrameState subscript{Frame::arith, 1};
        subscript.bracket = true;
        frames_.push_back(subscript);
      } else {
        f.part = ParamPart::unknown;  // bash's own operators: / ^ , @
        // ${x@P} expands the value as a prompt, its substitutions too.
        if (c == '@') reading_.arithmetic_reads_variables = true;
      }
      return;
    case ParamPart::number:
      if (!f.name_seen) {
        f.name_seen = true;
        if (std::strchr("-=?+", c) != nullptr) {
          f.part = ParamPart::word;
          return;
        }
      }
      if (c == '}') {
        frames_.pop_back();
        return;
      }
      if (name_start(c) || c == '$' || c == '`') reading_.arithmetic_reads_variables = true;
      if (c == '$') pending_ = Pending::dollar;
      return;
    case ParamPart::word:
    case ParamPart::pattern:
    case ParamPart::unknown: {
      // A pattern quotes as a word does, inside double quotes too; a quoted word does not
      // take single quotes.
      const bool quoted_word = f.part == ParamPart::word && f.quoted;
      switch (c) {
        case '}': frames_.pop_back(); return;
        case '\\': pending_ = Pending::backslash; return;
        case '$': pending_ = Pending::dollar; return;
        case '\'':
          if (!quoted_word) frames_.push_back(FrameState{Frame::single});
          return;
        case '"': frames_.push_back(FrameState{Frame::dquote}); return;
        case '`': start_backquotes(); return;
        default: return;
      }
    }
    case ParamPart::name: return;
  }
}

void ShReader::take_arith(char c) {
  FrameState& f = frames_.back();
  const char open = f.bracket ? '[' : '(';
  const char close = f.bracket ? ']' : ')';
  if (f.bracket && frames_.size() == 2) word_raw_ += c;  // a[i]= is still an assignment
  if (name_start(c) || c == '$' || c == '`') reading_.arithmetic_reads_variables = true;
  if (c == open) {
    ++f.depth;
  } else if (c == close) {
    if (--f.depth == 0) frames_.pop_back();
  } else if (c == '$') {
    pending_ = Pending::dollar;
  } else if (c == '\\') {
    pending_ = Pending::backslash;
  } else if (c == '\'') {
    frames_.push_back(FrameState{Frame::single});
  } else if (c == '"') {
    frames_.push_back(FrameState{Frame::dquote});
  } else if (c == '`') {
    start_backquotes();
  }
}

void ShReader::take_ansi(char c) {
  FrameState& f = frames_.back();
  if (f.depth == 1) {
    f.depth = 0;
    // $'it\'s' ends at its last quote in bash and at the middle one in dash.
    if (c == '\'') lose();
    return;
  }
  if (c == '\\') {
    f.depth = 1;
  } else if (c == '\'') {
    frames_.pop_back();
  }
}

void ShReader::take_body(char c) {
  if (frames_.back().quoted) return;
  if (c == '\\') {
    pending_ = Pending::backslash;
  } else if (c == '$') {
    pending_ = Pending::dollar;
  } else if (c == '`') {
    value_unknown();
    start_backquotes();
  }
}

// --- the text of substitutions

void ShReader::start_backquotes() {
  child_kind_ = Child::backquotes;
  child_ = inner(Origin::backquotes);
}

void ShReader::start_substitution() {
  child_kind_ = Child::substitution;
  child_ = inner(Origin::substitution);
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
    const bool in_dquotes = top() == Frame::dquote;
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

}  // namespace kestro::platform
