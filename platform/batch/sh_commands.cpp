#include "platform/batch/sh_commands.h"

#include "platform/batch/sh_words.h"

namespace kestro::platform {

using namespace sh_words;

ShCommands::ShCommands(Reading& reading, ShQuoting& quoting, Events& events)
    : reading_(reading), quoting_(quoting), events_(events) {}

ShCommands::Place ShCommands::place() const {
  if (in_body_) return Place::body;
  if (delimiter_next_) return Place::delimiter;
  if (herestring_next_) return Place::herestring;
  if (redirect_next_) return Place::redirection;
  if (in_array_) return Place::array_element;
  if (!cases_.empty() && (cases_.back() == CaseStep::word || cases_.back() == CaseStep::in)) {
    return Place::case_word;
  }
  if (!cases_.empty() && cases_.back() == CaseStep::patterns) return Place::pattern;
  if (in_test_) return Place::test;
  if (command_start_) return assignment(word_raw_) ? Place::assignment : Place::command_name;
  return Place::argument;
}

void ShCommands::finish() {
  if (in_body_) end_body_line();
  end_command("");
}

bool ShCommands::between_commands() const {
  // The elements of name=(...) go on past a line end.
  return !in_body_ && !in_word_ && !in_array_ && command_start_ && heredocs_.empty() &&
         !redirect_next_ && !delimiter_next_ && !awaits_command();
}

// --- characters that the words take themselves

bool ShCommands::takes_character(char c) {
  if (in_array_ && take_array_character(c)) return true;
  // name=( begins bash's array assignment, not a subshell.
  if (c == '(' && in_word_ && !word_quoted_ && quoting_.at_bottom() && !word_raw_.empty() &&
      word_raw_.back() == '=' && assignment(word_raw_)) {
    // Among the elements of another, bash reads it as an error that drops the rest of the
    // line and reads on from the next as if nothing were open; sh ends there.
    if (in_array_) {
      events_.lose();
      return true;
    }
    finish_word();
    in_array_ = true;
    return true;
  }
  if (c != '[') return false;
  begin_word();
  if (!command_start_ || word_quoted_ || !plain_name(word_raw_)) return false;
  word_raw_ += c;
  quoting_.push_subscript();
  return true;
}

// The elements of name=(...), words of data up to ")", on as many lines as they take; an
// element's [subscript] is arithmetic. False for a character read as elsewhere.
bool ShCommands::take_array_character(char c) {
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
    quoting_.push_subscript();
    return true;
  }
  return false;
}

void ShCommands::operator_begins(char c) {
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
    events_.lose();
    return;
  } else {
    finish_word();
  }
  // for ((...)) is bash's arithmetic loop, as (( starts an arithmetic command.
  const bool after_for = words_.size() == 1 && words_[0].known && words_[0].value == "for";
  quoting_.start_operator(c, (command_start_ || after_for) && !in_word_);
}

// --- operators, words and commands


void ShCommands::apply_operator(const std::string& op) {
  if (in_array_ && op != "<(" && op != ">(") {
    // An operator among the elements of name=(...) is an error that sh ends on, while bash
    // drops the rest of the line and reads on from the next one as if nothing were open.
    events_.lose();
    return;
  }
  const bool patterns = !cases_.empty() && cases_.back() == CaseStep::patterns;
  if (in_test_) {
    // sh has no [[: there an operator ends the command [[ and what follows is read apart, where
    // bash reads a test ((, ), &&, ||) or stops at an error (|, ;, &). Only < and > are words
    // of both: a comparison for bash, a redirection's for sh.
    if (op != "<" && op != ">") events_.lose();
    return;
  }
  if (op == "<(" || op == ">(") {
    begin_word();
    value_unknown();
    events_.process_begins();
    if (op == ">(") output_to_process_ = true;
    return;
  }
  if (op == "&>" || op == "&>>") {
    // sh reads "&" and ">": a command put in the background, then a command of its own; bash
    // reads a redirection. What follows cannot be placed for both.
    events_.lose();
    return;
  }
  if (redirection(op)) {
    if (op != "<" && op != "<&") command_writes_ = true;
    if (op == "<" || op == "<&" || op == "<>") input_redirected_ = true;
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
    quoting_.push(ShQuoting::FrameState{ShQuoting::Frame::arith, 2});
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

void ShCommands::open_parenthesis() {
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

void ShCommands::close_parenthesis(bool patterns) {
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
  } else {
    events_.unmatched_parenthesis();
  }
}

void ShCommands::newline() {
  finish_word();
  // bash's [[ goes on past a line end; sh ends the command [[ there and reads the next line as
  // commands.
  if (in_test_) events_.lose();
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

void ShCommands::open_feed() {
  compounds_.push_back(Compound{answers_seen_.size(), expansions_seen_, code_readers_});
  if (!words_.empty() || assigns_ || (last_separator_ != "|" && last_separator_ != "|&")) return;
  feeds_.push_back(Feed{compound_depth_, pipeline_answers_, pipeline_unknown_, pipeline_heredocs_});
}

void ShCommands::close_compound() {
  if (compound_depth_ > 0) --compound_depth_;
  while (!feeds_.empty() && feeds_.back().depth >= compound_depth_) feeds_.pop_back();
  compound_reads_code_ = false;
  if (compounds_.empty()) return;
  // What the compound command writes, a pipe after it carries: the answers in it with it.
  const Compound compound = compounds_.back();
  compounds_.pop_back();
  compound_reads_code_ = code_readers_ != compound.code_readers;
  command_answers_.insert(command_answers_.end(), answers_seen_.begin() + static_cast<std::ptrdiff_t>(compound.answers),
                          answers_seen_.end());
  if (expansions_seen_ != compound.expansions) command_unknown_ = true;
}

bool ShCommands::awaits_command() const {
  return words_.empty() && !assigns_ &&
         (last_separator_ == "|" || last_separator_ == "|&" || last_separator_ == "&&" ||
          last_separator_ == "||");
}

void ShCommands::begin_word() {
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

void ShCommands::finish_word() {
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
    if (!document.known) events_.lose();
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
      events_.lose();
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
  events_.command_text_ends();
  word_raw_.clear();
  word_answers_.clear();
}

// A word of [[ ... ]]: a number where an arithmetic comparison takes one.
void ShCommands::test_word(bool unquoted_keyword) {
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

void ShCommands::word_keyword(const std::string& word) {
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

void ShCommands::end_command(const std::string& separator) {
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
  if (!words_.empty() && words_[0].known && words_[0].value == "tee") command_writes_ = true;
  CommandReading whole = words_.empty() ? CommandReading{} : read_whole_command(words_);
  note_files_written(whole);
  // exec with redirections alone keeps them for the rest of the batch, for any shell to read.
  if (words_.size() == 1 && words_[0].known && words_[0].value == "exec") {
    whole.code_from_input = true;
    exec_input_ |= input_redirected_;
    // exec > >(sh): whatever the batch writes from here on goes to that process.
    if (output_to_process_) reading_.expansion_reaches_code = true;
  }
  note_code_fed(whole);
  events_.joined_text_ends();
  start_next_command(separator);
}

// A command that runs a script and writes its output (sh report.sh %1 >out.txt) reads the script
// before the file is written: only another run of a script, or a loop, may read it.
void ShCommands::note_files_written(const CommandReading& whole) {
  // A shell that reads its commands from the input may be given a file there: sh < f,
  // cat f | sh, exec 3<f, a loop over a file that evals its lines.
  const bool reads_code = !words_.empty() && whole.code_from_input;
  if (reads_code) ++code_readers_;
  const bool input_may_be_a_file = input_redirected_ || exec_input_ || last_separator_ == "|" ||
                                   last_separator_ == "|&" || !feeds_.empty();
  const bool runs_script = whole.code_from_file || (reads_code && input_may_be_a_file) ||
                           (words_.empty() && input_redirected_ && compound_reads_code_);
  if (runs_script) ++reading_.script_runs;
  if (command_writes_ && runs_script && compound_depth_ == 0) {
    reading_.script_run_writes = true;
  } else if (command_writes_) {
    reading_.writes_files = true;
  }
  command_writes_ = false;
}

// Text on its way into a shell's input is code: an answer in it must be plain. What a command
// writes into >(...) may go there too, as through a pipe, its own answers with it.
void ShCommands::note_code_fed(const CommandReading& whole) {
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
  // A document, a here-string or a <(...) with no command word of its own goes to a compound
  // command (or to nothing), which may run a shell: only plain answers in it.
  if (words_.empty()) {
    for (size_t i = pipeline_heredocs_; i < heredocs_.size(); ++i) heredocs_[i].to_shell = true;
    for (int a : herestring_answers_) reading_.answers[a].plain_only = true;
    for (int a : process_answers_) reading_.answers[a].plain_only = true;
    if (herestring_unknown_) reading_.expansion_reaches_code = true;
  }
  // What <(...) prints, a command that runs code may read as a script (bash <(...), . <(...)).
  if (!words_.empty() && (whole.runs_code || whole.code_from_input)) {
    for (int a : process_answers_) reading_.answers[a].plain_only = true;
  }
}

// The command has ended at separator: a pipe carries its answers on into the next one.
void ShCommands::start_next_command(const std::string& separator) {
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
  input_redirected_ = compound_reads_code_ = false;
  command_unknown_ = false;
  words_.clear();
  command_start_ = true;
  redirect_next_ = duplicate_next_ = herestring_next_ = delimiter_next_ = false;
  in_test_ = false;
}



// --- here-documents

bool ShCommands::body_takes(char c) {
  if (c != '\n') {
    body_line_ += c;
    if (line_.parts.empty() || line_.parts.back().answer >= 0) line_.parts.push_back(LinePart{});
    line_.parts.back().text += c;
    return false;
  }
  // A backslash that ends a line of an unquoted document joins the next line to it, which
  // the shells then do not read as the delimiter (nor agree on when the two together are).
  const Heredoc& document = heredocs_.front();
  const bool continues = !document.quoted && quoting_.pending() == ShQuoting::Pending::backslash;
  if (body_joined_) {
    std::string line = body_line_;
    if (document.strip_tabs) line.erase(0, line.find_first_not_of('\t'));
    if (line == document.delimiter || body_joined_text_ + body_line_ == document.delimiter) {
      events_.lose();
      return true;
    }
  }
  if (!body_answer_ && !body_joined_ && body_line_ends()) return true;
  line_.follows = body_joined_;
  line_.continued = continues;
  body_joined_text_ = continues ? body_line_.substr(0, body_line_.size() - 1) : std::string();
  body_joined_ = continues;
  return false;
}

// A line of the document without answers has ended: true when it ends the document, or the
// reading loses track there.
bool ShCommands::body_line_ends() {
  const Heredoc& document = heredocs_.front();
  std::string line = body_line_;
  if (document.strip_tabs) line.erase(0, line.find_first_not_of('\t'));
  // Inside a substitution bash ends a document at a line that begins with its delimiter
  // ("EOF)" ends both), dash only at the delimiter alone.
  if (events_.nested_body() && line != document.delimiter && line.rfind(document.delimiter, 0) == 0) {
    events_.lose();
    return true;
  }
  if (line != document.delimiter) return false;
  if (events_.body_inside_substitution() || quoting_.pending() != ShQuoting::Pending::none) {
    events_.lose();
    return true;
  }
  quoting_.pop();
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
  return true;
}

void ShCommands::body_answer(int answer, size_t place) {
  body_answer_ = true;
  line_.parts.push_back(LinePart{"", answer, place});
  if (heredocs_.front().to_shell) reading_.answers[answer].plain_only = true;
}

void ShCommands::begin_bodies() {
  in_body_ = true;
  body_joined_ = false;
  body_joined_text_.clear();
  body_line_.clear();
  body_answer_ = false;
  line_ = HeredocLine{};
  const Heredoc& document = heredocs_.front();
  ShQuoting::FrameState f{ShQuoting::Frame::body};
  f.quoted = document.quoted;
  quoting_.push(f);
  if (!document.known) events_.lose();
}

void ShCommands::end_body_line() {
  // Lines that a backslash joins are the line bash compares with the delimiter: all of them go
  // to the check once one holds an answer.
  if ((body_answer_ || line_.follows || line_.continued) && !heredocs_.empty()) {
    line_.delimiter = heredocs_.front().delimiter;
    line_.strip_tabs = heredocs_.front().strip_tabs;
    line_.nested = events_.nested_body();
    reading_.heredoc_lines.push_back(line_);
  }
  body_line_.clear();
  body_answer_ = false;
  line_ = HeredocLine{};
}


// --- values of words, and the command texts they make

// A word read as arithmetic (let's, declare -i's, a test's number): a name or an expansion in
// it is a variable whose value bash evaluates.
void ShCommands::note_number_word() {
  if (word_names_variable()) reading_.arithmetic_reads_variables = true;
}

// The word holds an expansion, or a name after its first "=" (let x=y): of the author's text
// only, as typed answers are numbers there.
bool ShCommands::word_names_variable() const {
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
bool ShCommands::output_reaches_code() const {
  if (!in_word_) return false;
  if (in_test_ || quoting_.in_number()) return true;
  return role_known_ && role_.role != WordRole::data;
}

// The word being read names the command, in quotes or not.
bool ShCommands::names_command_here() const {
  return in_word_ && command_start_ && !redirect_next_ && !delimiter_next_ && cases_.empty() &&
         !in_test_ && !in_array_ && !assignment(word_raw_);
}

void ShCommands::resolve_role(char first) {
  role_known_ = true;
  role_ = CommandReading{};
  const bool in_case = !cases_.empty() && cases_.back() != CaseStep::body;
  if (delimiter_next_ || redirect_next_ || command_start_ || in_case || in_test_ || in_array_) return;
  role_ = read_next_word(words_, first);
  if (role_.role == WordRole::code) {
    events_.command_text_begins();
  } else if (role_.role == WordRole::joined_code) {
    events_.joined_text_goes_on();
  }
}

void ShCommands::value_char(char c) {
  if (in_body_ || !in_word_ || !quoting_.value_transparent()) return;
  // Digits that begin a word may name a redirection's descriptor (2>&1), no word at all: what
  // reads the word waits for what follows them.
  if (!role_known_ && quoting_.at_bottom() && !word_quoted_ && word_.known && c >= '0' && c <= '9' &&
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

void ShCommands::pass_to_texts(const std::string& text) {
  for (char c : text) {
    events_.to_texts(c, role_.role == WordRole::joined_code);
  }
}

void ShCommands::release_digits() {
  if (held_digits_ == 0) return;
  const std::string digits = word_.value.substr(0, held_digits_);
  held_digits_ = 0;
  if (!role_known_) resolve_role(digits[0]);
  pass_to_texts(digits);
}

void ShCommands::value_unknown() {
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
  if (quoting_.at_bottom()) word_unquoted_expansion_ = true;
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
  events_.texts_unknown(role_.role == WordRole::joined_code);
}

bool ShCommands::value_takes_answer() {
  release_digits();
  return !in_body_ && in_word_ && quoting_.value_transparent();
}

WordRole ShCommands::resolved_role(char first) {
  if (!role_known_) resolve_role(first);
  return role_.role;
}

bool ShCommands::bare_command_place() const {
  return command_start_ && !assignment(word_raw_) && !redirect_next_ && !delimiter_next_ &&
         cases_.empty();
}

}  // namespace kestro::platform
