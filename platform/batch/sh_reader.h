// The POSIX shell's reading of a text, character by character: which quotes, substitutions,
// expansions and here-documents each character stands in, and which words a command is made of.
//
// A text is read with the places of typed answers marked in it. For each answer the reading
// gives the place it stands in for every shell that reads it: kt.bat's own shell, and the
// shells that are handed a command text holding it (sh -c '...', eval, ssh host ...). Wherever
// the reading cannot be sure of a place, it says so, and only plain text may go there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/batch/command_roles.h"
#include "platform/batch/sh_text.h"

namespace kestro::platform {

// What the reading found out about one typed answer.
struct AnswerReading {
  std::vector<TextPlace> places;  // kt.bat's shell first, then each shell it is handed to
  bool refused = false;           // nothing may go in (a here-document's delimiter, a name)
  bool plain_only = false;        // only plain text may go in
  bool number_only = false;       // read as arithmetic somewhere: only a number may go in
  bool no_option_start = false;   // the text may not start with "-" or "+"
  bool plain_ascii = false;       // only plain text of ASCII characters may go in
  std::vector<int> code_words;    // the command texts of other shells it stands in
};

// A part of a line of a here-document: text of the author's, or an answer as the shell that
// reads the document sees it (its places from place on, written in from the innermost out).
struct LinePart {
  std::string text;
  int answer = -1;
  size_t place = 0;
};

// A line of a here-document that holds an answer: with the answer in, it must not become the
// line that ends the document.
struct HeredocLine {
  std::string delimiter;
  bool strip_tabs = false;
  // The document stands inside a substitution, where bash also ends it at a line that begins
  // with the delimiter.
  bool nested = false;
  bool continued = false;  // a backslash at its end joins the next line to it
  bool follows = false;    // it is joined to the line before it
  std::vector<LinePart> parts;
};

struct Reading {
  std::vector<AnswerReading> answers;
  std::vector<HeredocLine> heredoc_lines;
  // Command texts of other shells that hold an expansion: what it expands to may carry an
  // answer from anywhere in the text.
  std::vector<int> code_words_with_expansions;
  // A shell reads text from a pipe or here-document that holds an expansion.
  bool expansion_reaches_code = false;
  // bash evaluates a variable's value where arithmetic, a subscript, an indirection or a test's
  // number names it, and runs the command substitutions in its subscripts.
  bool arithmetic_reads_variables = false;
  // The text defines a function or an alias: a name may be a command of its own.
  bool names_commands = false;
  // An alias is defined: any command name after it may stand for eval.
  bool defines_aliases = false;
  // The batch writes a file, and a shell reads a script from a file: what was written may be
  // read as code. (A run of a script that writes a file counts apart.)
  bool writes_files = false;
  bool script_run_writes = false;
  int script_runs = 0;
  // A variable is given the integer attribute: what is assigned to it is evaluated.
  bool integer_variables = false;
  // Answers that a command reads from a pipe or a here-string, or that a variable holds, and
  // whether an expansion goes there too: a function may run them, read may store them.
  std::vector<int> fed_answers;
  bool fed_unknown = false;
  int next_code_word = 0;
};

// One shell's text: kt.bat, a command substitution, the text between backquotes, or the
// command text handed to another shell.
class ShReader {
 public:
  enum class Origin { script, substitution, backquotes, command_text };

  ShReader(Reading& reading, Origin origin, int code_word = -1, int depth = 0,
              bool answers_plain = false);
  ~ShReader();
  ShReader(const ShReader&) = delete;
  ShReader& operator=(const ShReader&) = delete;

  void put(char c);
  // An answer, numbered in reading.answers, whose earlier places the outer shells have filled.
  void put_answer(int answer);
  // Text that nobody can know until the outer shell runs (an expansion in a command text).
  void put_unknown();
  // The text ends here.
  void finish();

  // A command substitution has read its closing ")".
  bool finished() const { return finished_; }
  // The reading has lost track: nothing after this point can be placed with certainty.
  bool lost() const { return lost_; }
  // Between two commands of this text: a line that starts here is read as a command of its own.
  bool between_commands() const;
  // And no compound command, subshell or case is open.
  bool outside_compounds() const { return compound_depth_ == 0 && parens_ == 0 && cases_.empty(); }

  // What the text has been, once finished: one simple command and nothing else (no list,
  // pipeline, compound command, subshell or here-document), and its words.
  bool one_simple_command() const { return commands_ == 1 && !structure_ && !lost_; }
  const std::vector<CommandWord>& first_command() const { return first_command_; }
  bool first_command_assigns() const { return first_assigns_; }

 private:
  enum class Frame : uint8_t { code, single, dquote, param, arith, ansi, body };
  enum class ParamPart : uint8_t { name, after_name, word, pattern, number, unknown };
  struct FrameState {
    Frame kind;
    int depth = 0;            // open parentheses or brackets of arithmetic and indexes
    ParamPart part = ParamPart::name;
    bool quoted = false;      // a parameter expansion inside double quotes or a here-document
    bool bracket = false;     // an index a[...] or arithmetic in $[...]
    bool name_seen = false;   // a parameter's name has begun
  };
  enum class Pending : uint8_t { none, backslash, dollar, dollar_paren };
  enum class CaseStep : uint8_t { word, in, patterns, body };
  struct Heredoc {
    std::string delimiter;
    bool quoted = false;
    bool strip_tabs = false;
    bool to_shell = false;
    bool known = true;
  };
  enum class Child : uint8_t { none, substitution, backquotes };

  void take(char c);
  void take_code(char c);
  bool take_array_character(char c);
  void begin_operator(char c);
  void take_single(char c);
  void take_dquote(char c);
  void take_param(char c);
  void take_arith(char c);
  void take_ansi(char c);
  void take_body(char c);
  bool resolve_pending(char c);
  void open_dollar(char c);
  void start_backquotes();
  void start_substitution();
  // A substitution or a command text inside this one; nothing beyond a depth that no menu needs.
  std::unique_ptr<ShReader> inner(Origin origin, int code_word = -1);
  bool output_becomes_command() const;
  bool names_command_here() const;
  bool output_reaches_code() const;
  // The last command ended with |, && or || and the next has not begun.
  bool awaits_command() const;
  void note_number_word();
  bool word_names_variable() const;
  void feed_child(char c);
  void end_child();

  void finish_operator();
  void apply_operator(const std::string& op);
  void newline();
  void begin_word();
  void finish_word();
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
  bool value_transparent() const;
  void value_char(char c);
  void value_answer(int answer);
  void pass_to_texts(const std::string& text);  // to the command texts the word is part of
  void release_digits();
  void answer_in_expansion(int answer);
  void value_unknown();
  void resolve_role(char first);
  TextPlace place_here(int answer, bool& pass_on);
  // The word that an answer began goes on (or not) with what comes next.
  void check_standalone(bool word_goes_on);
  void begin_bodies();
  void end_body_line();
  // The document being read was opened inside a substitution of this reader's text.
  bool body_inside_substitution() const { return frames_.size() > 2 || child_ != nullptr; }
  // The document stands inside a substitution, here or around this reader's whole text.
  bool nested_body() const { return origin_ != Origin::script || body_inside_substitution(); }
  void lose();

  Frame top() const { return frames_.back().kind; }
  bool in_number() const;
  bool at_bottom() const { return frames_.size() == 1; }

  Reading& reading_;
  Origin origin_;
  int code_word_;  // the number of the command text this reader reads, or -1
  int depth_;      // how many texts this one stands inside
  // What this text puts out may become code (a substitution in a command's place): an answer
  // in it must be plain.
  bool answers_plain_;
  bool lost_ = false;
  bool finished_ = false;
  bool line_continued_ = false;  // the last character read ended a line that a backslash continues

  std::vector<FrameState> frames_;
  Pending pending_ = Pending::none;
  bool in_name_ = false;  // the rest of a $name being read
  bool comment_ = false;
  std::string operator_;
  bool operator_start_ = false;  // the operator began at the start of a command: "((" may follow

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
  // Process substitutions: the child is one, the answers in those of the command, and whether
  // the command writes into one (>(...)), which may be a shell.
  bool child_process_ = false;
  std::vector<int> process_answers_;
  bool output_to_process_ = false;
  int parens_ = 0;
  std::vector<bool> subshells_;  // for each open "(": a subshell, not a function's name()
  int compound_depth_ = 0;
  struct Feed {
    int depth;  // the compound commands open around the one the pipe feeds
    std::vector<int> answers;
    bool unknown;
    size_t heredocs;  // the first of heredocs_ that the pipeline announced
  };
  std::vector<Feed> feeds_;
  // Every answer and expansion met, and where each open compound command began among them.
  std::vector<int> answers_seen_;
  size_t expansions_seen_ = 0;
  struct Compound {
    size_t answers;
    size_t expansions;
  };
  std::vector<Compound> compounds_;
  std::vector<CaseStep> cases_;
  bool in_test_ = false;
  bool in_array_ = false;  // the elements of name=(...)
  std::string last_separator_;  // what ended the last command
  bool test_number_next_ = false;
  bool test_name_next_ = false;
  std::vector<int> test_previous_answers_;
  bool test_previous_names_variable_ = false;

  // An answer that began a word, which must stand as '' when empty unless the word goes on.
  int standalone_answer_ = -1;
  size_t standalone_place_ = 0;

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

  Child child_kind_ = Child::none;
  std::unique_ptr<ShReader> child_;          // a substitution or the text between backquotes
  std::unique_ptr<ShReader> command_text_;   // the command text of the word being read
  std::unique_ptr<ShReader> joined_text_;    // the joined command text of this command
  bool backquote_escape_ = false;
};

}  // namespace kestro::platform
