#include "platform/batch/sh_reader.h"

#include <cstring>

namespace kestro::platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool operator_character(char c) { return c != '\0' && std::strchr(";&|<>()", c) != nullptr; }
bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool name_character(char c) { return name_start(c) || (c >= '0' && c <= '9'); }
bool special_parameter(char c) { return c != '\0' && std::strchr("@*#?-$!0123456789", c) != nullptr; }

bool operator_text(const std::string& s) {
  static const char* const kOperators[] = {";",  ";;",  ";&",  ";;&", "&",  "&&", "&>", "&>>",
                                           "|",  "||",  "|&",  "<",   "<<", "<<-", "<<<", "<&",
                                           "<>", "<(",  ">",   ">>",  ">&", ">|", ">(", "(",
                                           ")"};
  for (const char* op : kOperators) {
    if (s == op) return true;
  }
  return false;
}

bool redirection(const std::string& op) {
  return op == "<" || op == ">" || op == ">>" || op == "<>" || op == ">|" || op == "<&" ||
         op == ">&" || op == "&>" || op == "&>>";
}

// The shells run what these hold: bash -c sources the file BASH_ENV names after expanding it,
// sh -i the one ENV names, and interactive shells expand their prompts.
bool sets_code_variable(const std::string& raw) {
  for (const char* name : {"BASH_ENV", "ENV", "PS0", "PS1", "PS2", "PS3", "PS4", "PROMPT_COMMAND"}) {
    const size_t n = std::strlen(name);
    if (raw.compare(0, n, name) != 0) continue;
    if (raw.compare(n, 1, "=") == 0 || raw.compare(n, 2, "+=") == 0) return true;
  }
  return false;
}

// NAME= at the start of a word.
bool assignment(const std::string& raw) {
  if (raw.empty() || !name_start(raw[0])) return false;
  size_t i = 1;
  while (i < raw.size() && name_character(raw[i])) ++i;
  if (i < raw.size() && raw[i] == '[') {
    const size_t close = raw.find(']', i);
    if (close == std::string::npos) return false;
    i = close + 1;
  }
  return i < raw.size() && (raw[i] == '=' || (raw[i] == '+' && i + 1 < raw.size() && raw[i + 1] == '='));
}

bool plain_name(const std::string& raw) {
  if (raw.empty() || !name_start(raw[0])) return false;
  for (char c : raw) {
    if (!name_character(c)) return false;
  }
  return true;
}

bool braced_name(const std::string& raw) {
  if (raw.size() < 3 || raw.front() != '{' || raw.back() != '}' || !name_start(raw[1])) return false;
  for (size_t i = 2; i + 1 < raw.size(); ++i) {
    if (!name_character(raw[i])) return false;
  }
  return true;
}

bool all_digits(const std::string& raw) {
  if (raw.empty()) return false;
  for (char c : raw) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

constexpr int kDeepest = 4;

bool keyword(const std::string& w) {
  static const char* const kKeywords[] = {"if",    "then", "else", "elif",   "fi",     "do",
                                          "done",  "while", "until", "for",   "in",     "case",
                                          "esac",  "select", "function", "{", "}",     "!",
                                          "[[",    "]]",   "time", "coproc"};
  for (const char* k : kKeywords) {
    if (w == k) return true;
  }
  return false;
}

// declare -i and its kind: assigning to the variable evaluates the value as arithmetic.
bool gives_integer_attribute(const std::vector<CommandWord>& words) {
  if (words.empty() || !words[0].known) return false;
  const std::string& name = words[0].value;
  if (name != "declare" && name != "typeset" && name != "local" && name != "export" &&
      name != "readonly") {
    return false;
  }
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& v = words[i].value;
    // An expansion that begins the word may be -i.
    if (!words[i].known && (v.empty() || v[0] == '-' || v[0] == '+')) return true;
    if (v.size() > 1 && (v[0] == '-' || v[0] == '+') && v.find('i') != std::string::npos) return true;
  }
  return false;
}

bool arithmetic_test(const std::string& w) {
  return w == "-eq" || w == "-ne" || w == "-lt" || w == "-le" || w == "-gt" || w == "-ge";
}

void append_all(std::vector<int>& to, const std::vector<int>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

ShReader::ShReader(Reading& reading, Origin origin, int code_word, int depth,
                         bool answers_plain)
    : reading_(reading), origin_(origin), code_word_(code_word), depth_(depth),
      answers_plain_(answers_plain) {
  frames_.push_back(FrameState{Frame::code});
  // Each shell that reads a command text doubles what an answer needs to stand in it.
  if (depth_ > kDeepest) lost_ = true;
}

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
  if (in_array_) {
    // The elements of name=(...), words of data up to ")", on as many lines as they take; an
    // element's [subscript] is arithmetic.
    if (c == ')') {
      finish_word();
      in_array_ = false;
      return;
    }
    if (c == '\n' || blank(c)) {
      finish_word();
      return;
    }
    if (c == '[' && !in_word_) {
      begin_word();
      word_raw_ += c;
      FrameState subscript{Frame::arith, 1};
      subscript.bracket = true;
      frames_.push_back(subscript);
      return;
    }
  }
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

// --- operators, words and commands

void ShReader::finish_operator() {
  if (operator_.empty()) return;
  const std::string op = operator_;
  operator_.clear();
  apply_operator(op);
}

void ShReader::apply_operator(const std::string& op) {
  if (in_array_ && op != "<(" && op != ">(") {
    // An operator among the elements of name=(...) is an error that sh ends on, while bash
    // drops the rest of the line and reads on from the next one as if nothing were open.
    lose();
    return;
  }
  const bool patterns = !cases_.empty() && cases_.back() == CaseStep::patterns;
  if (in_test_ && (op == "(" || op == ")" || op == "&&" || op == "||" || op == "<" || op == ">")) {
    // sh has no [[: there the operator ends the command [[ and what follows is read apart.
    if (op != "<" && op != ">") lose();
    return;
  }
  if (op == "<(" || op == ">(") {
    begin_word();
    value_unknown();
    start_substitution();
    child_process_ = true;
    if (op == ">(") output_to_process_ = true;
    return;
  }
  if (op == "&>" || op == "&>>") {
    // sh reads "&" and ">": a command put in the background, then a command of its own; bash
    // reads a redirection. What follows cannot be placed for both.
    lose();
    return;
  }
  if (redirection(op)) {
    redirect_next_ = true;
    duplicate_next_ = op == ">&" || op == "<&";
    return;
  }
  if (op == "<<" || op == "<<-") {
    delimiter_next_ = true;
    strip_next_ = op == "<<-";
    return;
  }
  if (op == "<<<") {
    redirect_next_ = true;
    herestring_next_ = true;
    return;
  }
  if (op == "((") {
    begin_word();
    value_unknown();
    frames_.push_back(FrameState{Frame::arith, 2});
    return;
  }
  if (op == "(") {
    if (!patterns) open_parenthesis();
    return;
  }
  if (op == ")") {
    close_parenthesis(patterns);
    return;
  }
  if ((op == "|" || op == "|&") && patterns) return;
  end_command(op);
  if ((op == ";;" || op == ";&" || op == ";;&") && !cases_.empty() && cases_.back() == CaseStep::body) {
    cases_.back() = CaseStep::patterns;
  }
}

void ShReader::open_parenthesis() {
  if (!command_start_ && !words_.empty()) {
    ++parens_;  // name() of a function definition
    subshells_.push_back(false);
    reading_.names_commands = true;
    return;
  }
  open_feed();
  end_command("(");
  ++parens_;
  subshells_.push_back(true);
  ++compound_depth_;
}

void ShReader::close_parenthesis(bool patterns) {
  if (patterns) {
    cases_.back() = CaseStep::body;
    command_start_ = true;
    return;
  }
  end_command(")");
  if (parens_ > 0) {
    --parens_;
    const bool subshell = !subshells_.empty() && subshells_.back();
    if (!subshells_.empty()) subshells_.pop_back();
    if (subshell) close_compound();
  } else if (origin_ == Origin::substitution) {
    finished_ = true;
  } else {
    lose();
  }
}

void ShReader::newline() {
  finish_word();
  // After |, && or || the command goes on past the line end.
  const bool goes_on = awaits_command();
  if (!goes_on) end_command("\n");
  if (!heredocs_.empty() && !in_body_) {
    // The documents come before the command that reads them: a shell, perhaps.
    if (goes_on && (last_separator_ == "|" || last_separator_ == "|&")) {
      for (size_t i = pipeline_heredocs_; i < heredocs_.size(); ++i) heredocs_[i].to_shell = true;
    }
    begin_bodies();
  }
}

void ShReader::open_feed() {
  compounds_.push_back(Compound{answers_seen_.size(), expansions_seen_});
  if (!words_.empty() || assigns_ || (last_separator_ != "|" && last_separator_ != "|&")) return;
  feeds_.push_back(Feed{compound_depth_, pipeline_answers_, pipeline_unknown_, pipeline_heredocs_});
}

void ShReader::close_compound() {
  if (compound_depth_ > 0) --compound_depth_;
  while (!feeds_.empty() && feeds_.back().depth >= compound_depth_) feeds_.pop_back();
  if (compounds_.empty()) return;
  // What the compound command writes, a pipe after it carries: the answers in it with it.
  const Compound compound = compounds_.back();
  compounds_.pop_back();
  command_answers_.insert(command_answers_.end(), answers_seen_.begin() + static_cast<std::ptrdiff_t>(compound.answers),
                          answers_seen_.end());
  if (expansions_seen_ != compound.expansions) command_unknown_ = true;
}

bool ShReader::awaits_command() const {
  return words_.empty() && !assigns_ &&
         (last_separator_ == "|" || last_separator_ == "|&" || last_separator_ == "&&" ||
          last_separator_ == "||");
}

void ShReader::begin_word() {
  if (in_word_) return;
  in_word_ = true;
  word_quoted_ = false;
  word_unquoted_expansion_ = false;
  word_expansion_ = false;
  word_raw_.clear();
  word_ = CommandWord{};
  word_answers_.clear();
  role_known_ = false;
  role_ = CommandReading{};
  held_digits_ = 0;
}

void ShReader::finish_word() {
  if (!in_word_) return;
  release_digits();
  if (!role_known_) resolve_role(kStartsWithAnswer);
  in_word_ = false;
  append_all(command_answers_, word_answers_);
  if (sets_code_variable(word_raw_)) {
    for (int a : word_answers_) reading_.answers[a].plain_only = true;
    if (word_expansion_) reading_.expansion_reaches_code = true;
  }
  word_.may_vanish = word_unquoted_expansion_ && !word_quoted_ && word_.value.empty() &&
                     word_answers_.empty();
  const bool unquoted_keyword = !word_quoted_ && word_.known && keyword(word_.value);
  if (in_array_) {
    // An element of an array assignment: data, no word of the command.
  } else if (delimiter_next_) {
    delimiter_next_ = false;
    Heredoc document;
    document.delimiter = word_.value;
    document.quoted = word_quoted_;
    document.strip_tabs = strip_next_;
    // A delimiter with an expansion in it is not expanded, and shells differ on how they
    // read it; one with a line end in it bash never meets, while dash meets it in a run of
    // lines.
    document.known = word_.known && word_raw_.find_first_of("$`") == std::string::npos &&
                     word_.value.find('\n') == std::string::npos;
    for (int a : word_answers_) reading_.answers[a].refused = true;
    heredocs_.push_back(document);
    // Nor do they agree where such a word ends (dash may end it at a backquote): what follows
    // cannot be placed.
    if (!document.known) lose();
  } else if (redirect_next_) {
    redirect_next_ = duplicate_next_ = false;
    if (herestring_next_) {
      herestring_next_ = false;
      append_all(herestring_answers_, word_answers_);
      if (!word_.known) herestring_unknown_ = true;
    }
  } else if (!cases_.empty() && cases_.back() == CaseStep::word) {
    cases_.back() = CaseStep::in;
  } else if (!cases_.empty() && cases_.back() == CaseStep::in) {
    if (unquoted_keyword && word_.value == "in") {
      cases_.back() = CaseStep::patterns;
    } else {
      lose();
    }
  } else if (!cases_.empty() && cases_.back() == CaseStep::patterns) {
    if (unquoted_keyword && word_.value == "esac") {
      cases_.pop_back();
      close_compound();
      command_start_ = false;
    }
  } else if (in_test_) {
    test_word(unquoted_keyword);
  } else if (command_start_) {
    if (assignment(word_raw_)) {
      append_all(reading_.fed_answers, word_answers_);
      assigns_ = true;  // and stays at the start of the command
    } else if (unquoted_keyword) {
      word_keyword(word_.value);
    } else {
      words_.push_back(word_);
      command_start_ = false;
    }
  } else {
    if (role_.role == WordRole::number) note_number_word();
    words_.push_back(word_);
  }
  if (command_text_ != nullptr) {
    command_text_->finish();
    command_text_.reset();
  }
  word_raw_.clear();
  word_answers_.clear();
}

// A word of [[ ... ]]: a number where an arithmetic comparison takes one.
void ShReader::test_word(bool unquoted_keyword) {
  if (unquoted_keyword && word_.value == "]]") {
    in_test_ = false;
  } else if (!word_quoted_ && word_.known && arithmetic_test(word_.value)) {
    for (int a : test_previous_answers_) reading_.answers[a].number_only = true;
    if (test_previous_names_variable_) reading_.arithmetic_reads_variables = true;
    test_number_next_ = true;
  } else {
    if (test_number_next_) note_number_word();
    test_number_next_ = false;
  }
  test_name_next_ = !word_quoted_ && word_.known && word_.value == "-v";
  test_previous_answers_ = word_answers_;
  test_previous_names_variable_ = word_names_variable();
}

void ShReader::word_keyword(const std::string& word) {
  structure_ = true;
  for (const char* opener : {"if", "while", "until", "for", "select", "case", "{"}) {
    if (word != opener) continue;
    open_feed();
    ++compound_depth_;
  }
  for (const char* closer : {"fi", "done", "}"}) {
    if (word == closer) close_compound();
  }
  if (word == "case") {
    cases_.push_back(CaseStep::word);
    command_start_ = false;
  } else if (word == "esac" && !cases_.empty()) {
    cases_.pop_back();
    close_compound();
    command_start_ = false;
  } else if (word == "[[") {
    in_test_ = true;
    test_number_next_ = test_name_next_ = false;
    test_previous_answers_.clear();
    command_start_ = false;
  } else if (word == "for" || word == "select" || word == "function") {
    if (word == "function") reading_.names_commands = true;
    words_.push_back(word_);
    command_start_ = false;
  }
}

void ShReader::end_command(const std::string& separator) {
  finish_word();
  if (!words_.empty() || assigns_) {
    if (++commands_ == 1) {
      first_command_ = words_;
      first_assigns_ = assigns_;
    }
  }
  assigns_ = false;
  if (!separator.empty() && separator != "\n") structure_ = true;
  if (!heredocs_.empty() || in_body_) structure_ = true;
  for (const CommandWord& word : words_) {
    if (word.known && word.value == "alias") reading_.names_commands = reading_.defines_aliases = true;
  }
  if (gives_integer_attribute(words_)) reading_.integer_variables = true;
  CommandReading whole = words_.empty() ? CommandReading{} : read_whole_command(words_);
  // exec with redirections alone keeps them for the rest of the batch, for any shell to read.
  if (words_.size() == 1 && words_[0].known && words_[0].value == "exec") {
    whole.code_from_input = true;
    // exec > >(sh): whatever the batch writes from here on goes to that process.
    if (output_to_process_) reading_.expansion_reaches_code = true;
  }
  // Text on its way into a shell's input is code: an answer in it must be plain. What a command
  // writes into >(...) may go there too, as through a pipe, its own answers with it.
  if (!words_.empty() && whole.code_from_input) {
    // A pipe into the compound command or subshell this one stands in carries code too.
    for (const Feed& feed : feeds_) {
      for (int a : feed.answers) reading_.answers[a].plain_only = true;
      if (feed.unknown) reading_.expansion_reaches_code = true;
      for (size_t i = feed.heredocs; i < heredocs_.size(); ++i) heredocs_[i].to_shell = true;
    }
  }
  // What a command reads from a pipe or a here-string, a function may hand to a shell, and
  // read may store for an integer variable.
  if (last_separator_ == "|" || last_separator_ == "|&") {
    append_all(reading_.fed_answers, pipeline_answers_);
    reading_.fed_unknown |= pipeline_unknown_;
  }
  append_all(reading_.fed_answers, herestring_answers_);
  reading_.fed_unknown |= herestring_unknown_;
  if ((!words_.empty() && whole.code_from_input) || output_to_process_) {
    for (int a : pipeline_answers_) reading_.answers[a].plain_only = true;
    for (int a : herestring_answers_) reading_.answers[a].plain_only = true;
    if (pipeline_unknown_ || herestring_unknown_) reading_.expansion_reaches_code = true;
    for (size_t i = pipeline_heredocs_; i < heredocs_.size(); ++i) heredocs_[i].to_shell = true;
  }
  if (output_to_process_) {
    for (int a : command_answers_) reading_.answers[a].plain_only = true;
    if (command_unknown_) reading_.expansion_reaches_code = true;
  }
  // What <(...) prints, a command that runs code may read as a script (bash <(...), . <(...)).
  if (!words_.empty() && (whole.runs_code || whole.code_from_input)) {
    for (int a : process_answers_) reading_.answers[a].plain_only = true;
  }
  if (joined_text_ != nullptr) {
    joined_text_->finish();
    joined_text_.reset();
  }
  if (separator == "|" || separator == "|&") {
    append_all(pipeline_answers_, command_answers_);
    pipeline_unknown_ |= command_unknown_;
  } else {
    pipeline_answers_.clear();
    pipeline_unknown_ = false;
    pipeline_heredocs_ = heredocs_.size();
  }
  last_separator_ = separator;
  command_answers_.clear();
  herestring_answers_.clear();
  herestring_unknown_ = false;
  process_answers_.clear();
  output_to_process_ = false;
  command_unknown_ = false;
  words_.clear();
  command_start_ = true;
  redirect_next_ = duplicate_next_ = herestring_next_ = delimiter_next_ = false;
  in_test_ = false;
}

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

bool ShReader::between_commands() const {
  return !lost_ && at_bottom() && !in_body_ && !comment_ && pending_ == Pending::none &&
         operator_.empty() && !in_word_ && child_ == nullptr && command_start_ && heredocs_.empty() &&
         !line_continued_ && !redirect_next_ && !delimiter_next_ && !awaits_command();
}

bool ShReader::in_number() const {
  for (const FrameState& f : frames_) {
    if (f.kind == Frame::arith) return true;
    if (f.kind == Frame::param && f.part == ParamPart::number) return true;
  }
  return false;
}

// --- here-documents

void ShReader::begin_bodies() {
  in_body_ = true;
  body_joined_ = false;
  body_joined_text_.clear();
  body_line_.clear();
  body_answer_ = false;
  line_ = HeredocLine{};
  const Heredoc& document = heredocs_.front();
  FrameState f{Frame::body};
  f.quoted = document.quoted;
  frames_.push_back(f);
  if (!document.known) lose();
}

void ShReader::end_body_line() {
  // Lines that a backslash joins are the line bash compares with the delimiter: all of them go
  // to the check once one holds an answer.
  if ((body_answer_ || line_.follows || line_.continued) && !heredocs_.empty()) {
    line_.delimiter = heredocs_.front().delimiter;
    line_.strip_tabs = heredocs_.front().strip_tabs;
    line_.nested = nested_body();
    reading_.heredoc_lines.push_back(line_);
  }
  body_line_.clear();
  body_answer_ = false;
  line_ = HeredocLine{};
}

void ShReader::lose() {
  lost_ = true;
  child_.reset();
  command_text_.reset();
  joined_text_.reset();
}

}  // namespace kestro::platform
