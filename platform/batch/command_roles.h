// Which words of a simple command another shell reads as commands of its own: the command text
// of `sh -c TEXT`, the arguments of `eval`, what `ssh` sends to the remote shell, the text of
// `su -c`, `trap` or `watch`. Wrappers that run the rest of their words as a command (env, sudo,
// nohup, timeout, xargs, find -exec...) are looked through to that command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::platform {

// A word of the command as the command receives it.
struct CommandWord {
  std::string value;
  bool known = true;  // false when an expansion or a typed answer makes up part of it
  // Made of unquoted expansions alone: it may expand to no word at all, or to several.
  bool may_vanish = false;
};

enum class WordRole : uint8_t {
  data,         // an argument like any other
  code,         // a command text of its own for another shell
  joined_code,  // joined with the command's other such words by blanks into one command text
  option,       // decides where the command's code is (an option, the host of ssh): it must be
                // plain text that does not start like an option
  operand,      // an operand where the program still takes options: it must not start like one
  number,       // read as arithmetic by the shell itself (let, declare -i)
  name,         // names a shell variable (read, unset, printf -v): bash reads an index in it as
                // arithmetic, which can run commands
  uncertain,    // read by another program in a way that cannot be followed
};

struct CommandReading {
  WordRole role = WordRole::data;
  // The command hands some of its words to a shell, so that which word does what depends on
  // their positions: an empty word must still be counted.
  bool runs_code = false;
  // A shell that takes its commands from standard input (sh, ssh host, su): a pipe or a
  // here-document into it is code.
  bool code_from_input = false;
  // A shell reads a script from a file that it names (sh FILE, . FILE): what the batch wrote
  // into a file may be code.
  bool code_from_file = false;
};

// What starts a word, for the reading of its role.
inline constexpr char kStartsWithAnswer = 0;     // a typed answer
inline constexpr char kStartsWithExpansion = 1;  // an expansion nobody can know

// The role of the word that follows words in the same simple command; first is that word's
// first character.
CommandReading read_next_word(const std::vector<CommandWord>& words, char first);

// The command as a whole, once all its words are known (its role is that of no word).
CommandReading read_whole_command(const std::vector<CommandWord>& words);

}  // namespace kestro::platform
