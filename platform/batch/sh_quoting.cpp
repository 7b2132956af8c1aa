/*
 * Reads one shell's text a character at a time over a stack of frames whose bottom is plain code,
 * and reports what it finds through Events. Each character goes first to a pending backslash or
 * "$", then to the $name being read, then to the handler of the top frame, which may push, pop or
 * leave something pending for the next character. Operators are gathered in operator_ until they
 * can grow no longer. When a typed answer arrives, the placement code takes the pending state and
 * name away and asks quoting() where the answer stands; finish() settles what is left at the end.
 */
#include "platform/batch/sh_quoting.h"

#include <cstring>

#include "platform/batch/sh_words.h"

namespace kestro::platform {

using namespace sh_words;

ShQuoting::ShQuoting(Events& events) : events_(events) { frames_.push_back(FrameState{Frame::code}); }

// The character that ends a $name falls through and is read in the frame as usual; so does one
// that a backslash in double quotes does not escape.
void ShQuoting::take(char c) {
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

void ShQuoting::finish() {
  if (pending_ == Pending::dollar) events_.word_value('$');
  pending_ = Pending::none;
  in_name_ = false;
  finish_operator();
}

// Reading it also clears it, so the character after the answer is not taken as escaped or as
// opening an expansion.
ShQuoting::Pending ShQuoting::take_pending() {
  const Pending pending = pending_;
  pending_ = Pending::none;
  return pending;
}

bool ShQuoting::take_name() {
  const bool name = in_name_;
  in_name_ = false;
  return name;
}

// Depth starts at 1 because the opening bracket has already been read.
void ShQuoting::push_subscript() {
  FrameState subscript{Frame::arith, 1};
  subscript.bracket = true;
  frames_.push_back(subscript);
}

// The whole stack counts, not just the top: quotes inside $((...)) still stand in a number.
bool ShQuoting::in_number() const {
  for (const FrameState& f : frames_) {
    if (f.kind == Frame::arith) return true;
    if (f.kind == Frame::param && f.part == ParamPart::number) return true;
  }
  return false;
}

bool ShQuoting::value_transparent() const {
  for (size_t i = 1; i < frames_.size(); ++i) {
    if (frames_[i].kind != Frame::single && frames_[i].kind != Frame::dquote) return false;
  }
  return true;
}

Quoting ShQuoting::quoting() const {
  if (in_number()) return Quoting::number;
  const FrameState& f = frames_.back();
  switch (f.kind) {
    case Frame::code: return Quoting::word;
    case Frame::single: return Quoting::single;
    case Frame::dquote: return Quoting::dquote;
    case Frame::param:
      switch (f.part) {
        case ParamPart::word: return f.quoted ? Quoting::dquote_param : Quoting::word;
        case ParamPart::unknown: return Quoting::param_operand;  // ${x/pattern/string}
        default: return Quoting::word;  // a pattern; or the name, where nothing may go
      }
    case Frame::arith: return Quoting::number;
    case Frame::ansi: return Quoting::unknown;
    case Frame::body: return f.quoted ? Quoting::literal : Quoting::heredoc;
  }
  return Quoting::unknown;
}

// What a backslash of the author's does to the character after it; false when that character
// is still to be read as itself.
bool ShQuoting::resolve_pending(char c) {
  // Cleared before anything acts on it, since open_dollar may set a new pending state and retake
  // sends a character through the reader again.
  const Pending pending = pending_;
  pending_ = Pending::none;
  if (pending == Pending::dollar_paren) {
    if (c == '(') {
      // Two parentheses are open, so two must close: in $((1+(2))) the depth goes 2, 3, 2, 1, 0
      // and the frame is popped at the last one.
      frames_.push_back(FrameState{Frame::arith, 2});
      return true;
    }
    // The substitution must begin first, because c already belongs to its text.
    events_.substitution_begins();
    events_.retake(c);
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
  // The backslash and the line end both vanish, adding nothing to the word.
  if (c == '\n') {
    line_continued_ = true;
    return true;
  }
  // take_code held the backslash back without beginning a word, so the word begins here. For \a
  // the written text gets both characters, the value only the "a".
  if (f.kind == Frame::code && at_bottom()) {
    events_.word_begins();
    events_.word_text('\\');
    events_.word_text(c);
    events_.word_quoted();
  }
  // In double quotes \a stands for both characters: the backslash goes into the value here, and
  // false lets take read the "a" in its frame.
  if (specials != nullptr && std::strchr(specials, c) == nullptr) {
    events_.word_value('\\');
    return false;
  }
  events_.word_value(c);
  return true;
}

void ShQuoting::open_dollar(char c) {
  const Frame t = top();
  const bool in_quotes = t == Frame::dquote || t == Frame::body ||
                         (t == Frame::param && frames_.back().quoted && frames_.back().part == ParamPart::word);
  if (c == '(') {
    pending_ = Pending::dollar_paren;
    events_.expansion();
    return;
  }
  if (c == '{') {
    FrameState f{Frame::param};
    f.quoted = in_quotes;
    frames_.push_back(f);
    events_.expansion();
    return;
  }
  if (c == '\'' && !in_quotes) {
    frames_.push_back(FrameState{Frame::ansi});
    events_.expansion();
    return;
  }
  if (c == '"' && !in_quotes) {
    frames_.push_back(FrameState{Frame::dquote});
    events_.expansion();
    return;
  }
  if (c == '[') {
    push_subscript();
    events_.expansion();
    return;
  }
  if (name_start(c)) {
    in_name_ = true;
    events_.expansion();
    return;
  }
  if (special_parameter(c)) {
    events_.expansion();
    return;
  }
  // The "$" is only itself, and c keeps its own meaning: in "5$" the closing quote still has to
  // end the frame.
  events_.word_value('$');
  events_.retake(c);
}

void ShQuoting::start_operator(char c, bool at_command_start) {
  operator_start_ = at_command_start;
  operator_ = std::string(1, c);
  // An operator that nothing can make longer acts at once: the ")" that ends a command
  // substitution must not wait for the character after it.
  if (c == ')' || (c == '(' && !operator_start_)) finish_operator();
}

void ShQuoting::finish_operator() {
  if (operator_.empty()) return;
  // Copied and cleared before the event, so that whatever the event sets off sees no operator
  // open, and a second call does nothing.
  const std::string op = operator_;
  operator_.clear();
  events_.operator_ends(op);
}

void ShQuoting::take_code(char c) {
  if (comment_) {
    if (c == '\n') {
      comment_ = false;
      events_.line_ends();
    }
    return;
  }
  if (!operator_.empty()) {
    const std::string longer = operator_ + c;
    if (operator_text(longer) || longer == "<<-" || (longer == "((" && operator_start_)) {
      operator_ = longer;
      return;
    }
    finish_operator();
    // Ending the operator may have handed the reading to someone else or changed the frame; then c
    // must go round through the reader instead of being read as code here.
    if (events_.diverted() || top() != Frame::code) {
      events_.retake(c);
      return;
    }
  }
  // Asked before blanks, line ends and operators are looked at, since inside an array's
  // parentheses or at name=( they do not have their usual meaning.
  if (events_.takes_character(c)) return;
  if (c == '\n') {
    events_.line_ends();
    return;
  }
  if (blank(c)) {
    events_.word_ends();
    return;
  }
  if (operator_character(c)) {
    events_.operator_begins(c);
    return;
  }
  // Only where no word is open: in a#b the "#" is an ordinary character.
  if (c == '#' && !events_.in_word()) {
    comment_ = true;
    return;
  }
  if (c == '\\') {
    // Whether it begins a word shows with the next character: a line end just continues the line.
    pending_ = Pending::backslash;
    return;
  }
  events_.word_begins();
  events_.word_text(c);
  switch (c) {
    case '\'':
      events_.word_quoted();
      frames_.push_back(FrameState{Frame::single});
      return;
    case '"':
      events_.word_quoted();
      frames_.push_back(FrameState{Frame::dquote});
      return;
    case '`':
      // No frame is pushed for backquotes, so top() still tells what they stand in;
      // ShReader::feed_child needs that to decide whether \" loses its backslash.
      events_.expansion();
      events_.backquotes_begin();
      return;
    case '$':
      pending_ = Pending::dollar;
      return;
    default:
      events_.word_value(c);
  }
}

void ShQuoting::take_single(char c) {
  if (c == '\'') {
    frames_.pop_back();
    return;
  }
  events_.word_value(c);
}

void ShQuoting::take_dquote(char c) {
  switch (c) {
    case '"': frames_.pop_back(); return;
    case '\\': pending_ = Pending::backslash; return;
    case '$': pending_ = Pending::dollar; return;
    case '`':
      events_.expansion();
      events_.backquotes_begin();
      return;
    default: events_.word_value(c);
  }
}

// The name of ${...}; false once it has ended before c.
bool ShQuoting::take_param_name(FrameState& f, char c) {
  // The first character may also be "!", "#" or a special parameter; after it only name characters
  // go on. In ${x} the "}" ends the name, and false makes take_param read that same "}" as the end
  // of the expansion.
  if (!f.name_seen) {
    f.name_seen = true;
    if (c == '!') {
      f.part = ParamPart::unknown;  // bash's indirection
      events_.variables_evaluated();
      return true;
    }
    if (c == '#' || special_parameter(c) || name_character(c)) return true;
  } else if (name_character(c)) {
    return true;
  }
  f.part = ParamPart::after_name;
  return false;
}

void ShQuoting::take_param(char c) {
  // A push onto frames_ may move the frames, so f must not be used after one.
  FrameState& f = frames_.back();
  if (f.part == ParamPart::name && take_param_name(f, c)) return;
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
        // The part stays after_name under the index, so in ${a[0]:-x} the ":" after "]" is read as
        // an operator.
        push_subscript();
      } else {
        f.part = ParamPart::unknown;  // bash's own operators: / ^ , @
        // ${x@P} expands the value as a prompt, its substitutions too.
        if (c == '@') events_.variables_evaluated();
      }
      return;
    case ParamPart::number:
      // Here name_seen means that the first character after ":" has been read. In ${x:-1} the "-"
      // comes first and makes a word; in ${x: -1} the blank comes first, so the "-" belongs to the
      // offset.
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
      if (name_start(c) || c == '$' || c == '`') events_.variables_evaluated();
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
        case '`': events_.backquotes_begin(); return;
        default: return;
      }
    }
    case ParamPart::name: return;
  }
}

void ShQuoting::take_arith(char c) {
  FrameState& f = frames_.back();
  const char open = f.bracket ? '[' : '(';
  const char close = f.bracket ? ']' : ')';
  // Two frames mean the bracket stands directly in code. This comes before the pop below, so the
  // closing bracket is written too.
  if (f.bracket && frames_.size() == 2) events_.word_text(c);  // a[i]= is still an assignment
  if (name_start(c) || c == '$' || c == '`') events_.variables_evaluated();
  if (c == open) {
    ++f.depth;
  } else if (c == close) {
    // Only the outermost bracket ends the frame: a[b[1]] goes 1, 2, 1, 0. Brackets inside quotes
    // are not counted, as the quotes have a frame of their own.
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
    events_.backquotes_begin();
  }
}

void ShQuoting::take_ansi(char c) {
  FrameState& f = frames_.back();
  // In this frame depth is no count but a mark that the last character was a backslash, so the
  // character now read cannot end the quotes.
  if (f.depth == 1) {
    f.depth = 0;
    // $'it\'s' ends at its last quote in bash and at the middle one in dash.
    if (c == '\'') events_.lose();
    return;
  }
  if (c == '\\') {
    f.depth = 1;
  } else if (c == '\'') {
    frames_.pop_back();
  }
}

// Quotes open no frame in a body, and no character ends the body here: whoever pushed the frame
// has to pop it.
void ShQuoting::take_body(char c) {
  if (frames_.back().quoted) return;
  if (c == '\\') {
    pending_ = Pending::backslash;
  } else if (c == '$') {
    pending_ = Pending::dollar;
  } else if (c == '`') {
    events_.expansion();
    events_.backquotes_begin();
  }
}

}  // namespace kestro::platform
