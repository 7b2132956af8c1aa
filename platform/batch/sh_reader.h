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
#include "platform/batch/sh_commands.h"
#include "platform/batch/sh_placement.h"
#include "platform/batch/sh_quoting.h"
#include "platform/batch/sh_reading.h"
#include "platform/batch/sh_text.h"

namespace kestro::platform {

// One shell's text: kt.bat, a command substitution, the text between backquotes, or the
// command text handed to another shell. It is its quoting, its commands and the placement of
// answers in them, and owns the readers of the texts inside it.
class ShReader : private ShQuotingToCommands, private ShCommands::Events {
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
  bool outside_compounds() const { return commands_.outside_compounds(); }

  // What the text has been, once finished: one simple command and nothing else (no list,
  // pipeline, compound command, subshell or here-document), and its words.
  bool one_simple_command() const { return commands_.one_simple_command() && !lost_; }
  const std::vector<CommandWord>& first_command() const { return commands_.first_command(); }
  bool first_command_assigns() const { return commands_.first_command_assigns(); }

 private:
  enum class Child : uint8_t { none, substitution, backquotes };

  void take(char c);
  void take_body_character(char c);
  void value_answer(int answer);
  void start_backquotes();
  void start_substitution();
  // A substitution or a command text inside this one; nothing beyond a depth that no menu needs.
  std::unique_ptr<ShReader> inner(Origin origin, int code_word = -1);
  void feed_child(char c);
  void end_child();

  // What the quoting of the characters makes beyond words and commands: substitutions.
  ShCommands& tracker() override { return commands_; }
  const ShCommands& tracker() const override { return commands_; }
  void backquotes_begin() override { start_backquotes(); }
  void substitution_begins() override { start_substitution(); }
  void retake(char c) override { take(c); }
  bool diverted() const override { return child_ != nullptr || lost_ || finished_; }
  void variables_evaluated() override { reading_.arithmetic_reads_variables = true; }
  void lose() override;
  // Nothing more of this text is read; the rest takes plain answers.
  void stop_reading();

  // What the commands make: the readers of substitutions and command texts.
  void process_begins() override;
  void command_text_begins() override;
  void joined_text_goes_on() override;
  void to_texts(char c, bool joined) override;
  void texts_unknown(bool joined) override;
  void command_text_ends() override;
  void joined_text_ends() override;
  void unmatched_parenthesis() override;
  bool body_inside_substitution() const override { return quoting_.depth() > 2 || child_ != nullptr; }
  bool nested_body() const override { return origin_ != Origin::script || body_inside_substitution(); }

  Reading& reading_;
  Origin origin_;
  int code_word_;  // the number of the command text this reader reads, or -1
  int depth_;      // how many texts this one stands inside
  // What this text puts out may become code (a substitution in a command's place): an answer
  // in it must be plain.
  bool answers_plain_;
  bool lost_ = false;
  bool finished_ = false;

  ShQuoting quoting_;
  ShCommands commands_;
  ShPlacement placement_;

  Child child_kind_ = Child::none;
  std::unique_ptr<ShReader> child_;          // a substitution or the text between backquotes
  std::unique_ptr<ShReader> command_text_;   // the command text of the word being read
  std::unique_ptr<ShReader> joined_text_;    // the joined command text of this command
  bool backquote_escape_ = false;
  bool child_process_ = false;  // the child is a process substitution
};

}  // namespace kestro::platform
