#include "platform/batch/sh_reader.h"

#include "platform/batch/sh_words.h"

namespace kestro::platform {

using namespace sh_words;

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
    if (op != "<" && op != "<&") command_writes_ = true;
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
  if (!words_.empty() && words_[0].known && words_[0].value == "tee") command_writes_ = true;
  CommandReading whole = words_.empty() ? CommandReading{} : read_whole_command(words_);
  note_files_written(whole);
  // exec with redirections alone keeps them for the rest of the batch, for any shell to read.
  if (words_.size() == 1 && words_[0].known && words_[0].value == "exec") {
    whole.code_from_input = true;
    // exec > >(sh): whatever the batch writes from here on goes to that process.
    if (output_to_process_) reading_.expansion_reaches_code = true;
  }
  note_code_fed(whole);
  if (joined_text_ != nullptr) {
    joined_text_->finish();
    joined_text_.reset();
  }
  start_next_command(separator);
}

// A command that runs a script and writes its output (sh report.sh %1 >out.txt) reads the script
// before the file is written: only another run of a script, or a loop, may read it.
void ShReader::note_files_written(const CommandReading& whole) {
  if (whole.code_from_file) ++reading_.script_runs;
  if (command_writes_ && whole.code_from_file && compound_depth_ == 0) {
    reading_.script_run_writes = true;
  } else if (command_writes_) {
    reading_.writes_files = true;
  }
  command_writes_ = false;
}

// Text on its way into a shell's input is code: an answer in it must be plain. What a command
// writes into >(...) may go there too, as through a pipe, its own answers with it.
void ShReader::note_code_fed(const CommandReading& whole) {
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
  // A document with no command word of its own goes to a compound command (or to nothing),
  // which may run a shell: only plain answers in it.
  if (words_.empty()) {
    for (size_t i = pipeline_heredocs_; i < heredocs_.size(); ++i) heredocs_[i].to_shell = true;
  }
  // What <(...) prints, a command that runs code may read as a script (bash <(...), . <(...)).
  if (!words_.empty() && (whole.runs_code || whole.code_from_input)) {
    for (int a : process_answers_) reading_.answers[a].plain_only = true;
  }
}

// The command has ended at separator: a pipe carries its answers on into the next one.
void ShReader::start_next_command(const std::string& separator) {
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
