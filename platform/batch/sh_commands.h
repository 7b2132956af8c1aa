// The commands of one shell's text, word by word: command starts and separators, compound
// commands, subshells, case, pipelines and what they feed, redirections, and the here-documents
// announced, their bodies and delimiters. It learns the characters' quoting from ShQuoting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/batch/command_roles.h"
#include "platform/batch/sh_quoting.h"
#include "platform/batch/sh_reading.h"

namespace kestro::platform {

class ShCommands {
 public:
  // What the words do beyond this text, which the reader that owns the inner readers knows.
  class Events {
   public:
    virtual void lose() = 0;
    virtual void process_begins() = 0;     // <(...) or >(...)
    virtual void command_text_begins() = 0;  // the word is a command text of its own
    virtual void joined_text_goes_on() = 0;  // the word joins the command's joined command text
    virtual void to_texts(char c, bool joined) = 0;
    virtual void texts_unknown(bool joined) = 0;
    virtual void command_text_ends() = 0;
    virtual void joined_text_ends() = 0;
    // A ")" that no "(" of this text opened: the end of a substitution, or of nothing.
    virtual void unmatched_parenthesis() = 0;
    // The document being read stands inside a substitution of this text, or of any around it.
    virtual bool body_inside_substitution() const = 0;
    virtual bool nested_body() const = 0;

   protected:
    virtual ~Events() = default;
  };

  // What the word being read is to its command.
  enum class Place : uint8_t {
    command_name, argument, assignment, redirection, herestring, delimiter, body, case_word,
    pattern, test, array_element,
  };

  ShCommands(Reading& reading, ShQuoting& quoting, Events& events);

  Place place() const;

  // --- from the quoting of the characters
  void begin_word();
  void word_text(char c) { word_raw_ += c; }
  void word_quoted() { word_quoted_ = true; }
  void value_char(char c);
  void value_unknown();
  void finish_word();
  void newline();
  bool takes_character(char c);
  void operator_begins(char c);
  void apply_operator(const std::string& op);
  void finish();

  // --- here-documents
  bool in_body() const { return in_body_; }
  // A character of a document's body; true once it has been dealt with here (it ended the
  // document, or the reading lost track).
  bool body_takes(char c);
  void end_body_line();
  void body_answer(int answer, size_t place);

  // --- what placement and the reader ask
  bool in_word() const { return in_word_; }
  bool delimiter_next() const { return delimiter_next_; }
  bool duplicate_next() const { return duplicate_next_; }
  bool test_wants_number() const { return in_test_ && test_number_next_; }
  bool test_wants_name() const { return in_test_ && test_name_next_; }
  bool in_test() const { return in_test_; }
  void release_digits();
  void answer_met(int answer) { answers_seen_.push_back(answer); }
  void note_word_answer(int answer) { word_answers_.push_back(answer); }
  void process_answer(int answer) { process_answers_.push_back(answer); }
  // An answer goes into the word's value: the word has begun and only quotes stand around it.
  bool value_takes_answer();
  bool value_empty() const { return word_.value.empty() && word_.known; }
  const std::string& value() const { return word_.value; }
  void value_answered() { word_.known = false; }
  WordRole resolved_role(char first);
  WordRole role() const { return role_.role; }
  // The word stands where a command's name does, whatever it turns out to be.
  bool bare_command_place() const;
  bool output_becomes_command() const { return quoting_.at_bottom() && names_command_here(); }
  bool output_reaches_code() const;

  bool between_commands() const;
  bool outside_compounds() const { return compound_depth_ == 0 && parens_ == 0 && cases_.empty(); }
  bool one_simple_command() const { return commands_ == 1 && !structure_; }
  const std::vector<CommandWord>& first_command() const { return first_command_; }
  bool first_command_assigns() const { return first_assigns_; }

 private:
  enum class CaseStep : uint8_t { word, in, patterns, body };
  struct Heredoc {
    std::string delimiter;
    bool quoted = false;
    bool strip_tabs = false;
    bool to_shell = false;
    bool known = true;
  };
  struct Feed {
    int depth;  // the compound commands open around the one the pipe feeds
    std::vector<int> answers;
    bool unknown;
    size_t heredocs;  // the first of heredocs_ that the pipeline announced
  };
  struct Compound {
    size_t answers;
    size_t expansions;
    int code_readers;
  };

  bool take_array_character(char c);
  bool names_command_here() const;
  // The last command ended with |, && or || and the next has not begun.
  bool awaits_command() const;
  void note_number_word();
  bool word_names_variable() const;
  void end_command(const std::string& separator);
  void note_files_written(const CommandReading& whole);
  void note_code_fed(const CommandReading& whole);
  void start_next_command(const std::string& separator);
  // A compound command or subshell begins or ends; one that a pipe feeds keeps what the pipe
  // carries until it ends.
  void open_feed();
  void close_compound();
  void word_keyword(const std::string& word);
  void test_word(bool unquoted_keyword);
  void open_parenthesis();
  void close_parenthesis(bool patterns);
  void pass_to_texts(const std::string& text);  // to the command texts the word is part of
  void resolve_role(char first);
  bool body_line_ends();
  void begin_bodies();

  Reading& reading_;
  ShQuoting& quoting_;
  Events& events_;

  // The word being read at the bottom of the text, and the command it belongs to.
  bool in_word_ = false;
  bool word_quoted_ = false;
  bool word_unquoted_expansion_ = false;
  bool word_expansion_ = false;  // an expansion other than an answer is part of the word
  std::string word_raw_;
  CommandWord word_;
  std::vector<int> word_answers_;
  bool role_known_ = false;
  size_t held_digits_ = 0;  // digits that begin the word, not yet passed on
  CommandReading role_;
  std::vector<CommandWord> words_;
  bool command_start_ = true;
  bool redirect_next_ = false;
  bool command_writes_ = false;  // the command writes a file (an output redirection, tee)
  bool input_redirected_ = false;  // the command reads a file or a descriptor (<, <&, <>)
  bool exec_input_ = false;        // exec has given the batch's input such a redirection
  int code_readers_ = 0;           // the commands met that read their input as code
  bool compound_reads_code_ = false;  // the compound command that has just ended holds one
  bool duplicate_next_ = false;  // the word is the target of >& or <&
  bool herestring_next_ = false;
  bool delimiter_next_ = false;
  bool strip_next_ = false;
  std::vector<int> command_answers_;
  std::vector<int> herestring_answers_;
  bool herestring_unknown_ = false;  // a here-string of the command holds an expansion
  std::vector<int> pipeline_answers_;
  bool pipeline_unknown_ = false;
  bool command_unknown_ = false;
  // Process substitutions: the answers in those of the command, and whether the command writes
  // into one (>(...)), which may be a shell.
  std::vector<int> process_answers_;
  bool output_to_process_ = false;
  int parens_ = 0;
  std::vector<bool> subshells_;  // for each open "(": a subshell, not a function's name()
  int compound_depth_ = 0;
  std::vector<Feed> feeds_;
  // Every answer and expansion met, and where each open compound command began among them.
  std::vector<int> answers_seen_;
  size_t expansions_seen_ = 0;
  std::vector<Compound> compounds_;
  std::vector<CaseStep> cases_;
  bool in_test_ = false;
  bool in_array_ = false;  // the elements of name=(...)
  std::string last_separator_;  // what ended the last command
  bool test_number_next_ = false;
  bool test_name_next_ = false;
  std::vector<int> test_previous_answers_;
  bool test_previous_names_variable_ = false;

  // Here-documents: those the command line has announced, and the one being read.
  std::vector<Heredoc> heredocs_;
  size_t pipeline_heredocs_ = 0;  // the first of heredocs_ that the current pipeline announced
  bool in_body_ = false;
  bool body_answer_ = false;
  bool body_joined_ = false;      // the line being read continues the one before it
  std::string body_joined_text_;  // that line, without its backslash
  std::string body_line_;
  HeredocLine line_;

  // The shape of the text, for one_simple_command.
  int commands_ = 0;
  bool structure_ = false;
  bool assigns_ = false;
  bool first_assigns_ = false;
  std::vector<CommandWord> first_command_;
};

// What the quoting makes of words and commands goes to the tracker; the reader that owns the
// texts inside this one takes the rest (substitutions, and the reading's end).
class ShQuotingToCommands : public ShQuoting::Events {
 protected:
  virtual ShCommands& tracker() = 0;
  virtual const ShCommands& tracker() const = 0;

  void word_begins() override { tracker().begin_word(); }
  void word_text(char c) override { tracker().word_text(c); }
  void word_quoted() override { tracker().word_quoted(); }
  void word_value(char c) override { tracker().value_char(c); }
  void expansion() override { tracker().value_unknown(); }
  void word_ends() override { tracker().finish_word(); }
  void line_ends() override { tracker().newline(); }
  bool in_word() const override { return tracker().in_word(); }
  bool takes_character(char c) override { return tracker().takes_character(c); }
  void operator_begins(char c) override { tracker().operator_begins(c); }
  void operator_ends(const std::string& op) override { tracker().apply_operator(op); }
};

}  // namespace kestro::platform
