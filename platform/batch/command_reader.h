// The reader behind command_roles: it follows a simple command's words through the programs
// that run others (wrappers, shells, su, find -exec) to the role of one word. Its readings of
// the shells and runners, of bash's builtins and of other programs live in files of their own.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/batch/command_options.h"
#include "platform/batch/command_roles.h"

namespace kestro::platform::command_reading {

inline constexpr int kDeepestWrapper = 16;
// How far after a program not known here a command it may run is looked for.
inline constexpr size_t kFurthestCommandWord = 32;

inline bool one_of(std::string_view v, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (v == n) return true;
  }
  return false;
}

inline std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A file name that stands for a descriptor of the process: reading it reads the input, or what
// a redirection of the command gives (3<<<...).
inline bool descriptor(std::string_view path) {
  return path == "/dev/stdin" || path.rfind("/dev/fd/", 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0;
}

inline CommandReading with_role(WordRole role, bool runs_code = true) {
  CommandReading r;
  r.role = role;
  r.runs_code = runs_code;
  return r;
}

// How a program that runs the rest of its words as a command takes its options.
struct WrapperOptions {
  const char* short_with_argument;  // option letters that take the next word (or the rest of theirs)
  std::initializer_list<const char*> long_with_argument;
  int operands;  // words between the options and the command (timeout's duration, chroot's root)
  bool shell_without_command = false;  // with no command, a shell that reads the input (chroot)
};

class Reader {
 public:
  Reader(const std::vector<CommandWord>& words, size_t target, char first)
      : words_(words), target_(target), first_(first) {}

  CommandReading command(size_t i, size_t limit);

 private:
  CommandReading command_through_vanishing_words(size_t i, size_t limit);
  CommandReading named_command(size_t i, size_t limit);
  CommandReading command_named(std::string_view name, size_t i, size_t limit);
  // The reading of a command known here by name, or nothing: a shell or a runner, a builtin of
  // bash's, another program.
  std::optional<CommandReading> special_command(std::string_view name, size_t i, size_t limit);
  std::optional<CommandReading> builtin(std::string_view name, size_t i, size_t limit);
  std::optional<CommandReading> program(std::string_view name, size_t i, size_t limit);
  CommandReading unknown_program(size_t i, size_t limit);
  bool is_target(size_t j) const { return j == target_; }
  bool known(size_t j) const { return j < words_.size() && words_[j].known; }
  std::string_view value(size_t j) const { return words_[j].value; }
  bool target_option_like() const { return first_ == '-' || first_ == '+'; }
  // The target stands where an option may stand: it decides where the code is.
  bool target_in_options() const {
    return target_option_like() || first_ == kStartsWithAnswer || first_ == kStartsWithExpansion;
  }
  // The target is one of the command's words after its name.
  bool target_after(size_t i, size_t limit) const { return target_ != kNoWord && target_ > i && target_ < limit; }
  size_t end_of(size_t limit) const { return target_ == kNoWord ? words_.size() : limit; }

  // Shells and the programs that run a command.
  CommandReading shell(size_t i, size_t limit);
  CommandReading foreign_shell(size_t i, size_t limit);
  CommandReading eval(size_t i);
  CommandReading trap(size_t i, size_t limit);
  CommandReading switch_user(size_t i, size_t limit, bool runuser);
  CommandReading switch_group(size_t i, size_t limit);
  // The command that begins at the operand first of a program whose options were read: read
  // as a command, unless options the program would still take may stand among its words.
  CommandReading command_operand(const OptionReading& options, size_t first, size_t limit,
                                 bool permutes);
  CommandReading runner(size_t i, size_t limit, const OptionTable& table);
  CommandReading shell_on_input() const;
  std::optional<CommandReading> namespace_runner(std::string_view name, size_t i, size_t limit);
  CommandReading wrapper(size_t i, size_t limit, const WrapperOptions& options);
  CommandReading unfollowed() const;

  // bash's builtins.
  CommandReading names(std::string_view command_name, size_t i, size_t limit,
                       const char* with_argument);
  CommandReading declaration(size_t i, size_t limit);
  CommandReading test(size_t i, size_t limit);
  CommandReading completion(size_t i, size_t limit);

  // Other programs.
  CommandReading ssh(size_t i, size_t limit);
  CommandReading watch(size_t i, size_t limit);
  CommandReading xargs(size_t i, size_t limit);
  CommandReading find(size_t i, size_t limit);
  CommandReading script(size_t i, size_t limit);
  CommandReading env(size_t i, size_t limit);
  CommandReading sudo(size_t i, size_t limit, bool doas);
  CommandReading flock(size_t i, size_t limit);
  CommandReading shell_valued_options(std::string_view name, size_t i, size_t limit);
  CommandReading git(size_t i, size_t limit);

  // The option words from j on (short letters in with_argument and the long names take an
  // argument), up to the first word that is no option or after "--".
  struct GivenOptions {
    size_t end;            // the first word after them
    bool unknown = false;  // a word that may be an option cannot be known
    std::string letters;   // the letters of the clusters, each up to one that takes a value
    std::vector<std::string_view> words;  // the option words, without their values
  };
  GivenOptions given_options(size_t j, size_t limit, const char* with_argument,
                             std::initializer_list<const char*> long_with_argument) const;
  // Skips the option words from j on; j then names the first word that is no option. False
  // when an option word cannot be known.
  bool skip_options(size_t& j, size_t limit, const char* with_argument,
                    std::initializer_list<const char*> long_with_argument) const {
    const GivenOptions given = given_options(j, limit, with_argument, long_with_argument);
    j = given.end;
    return !given.unknown;
  }

  const std::vector<CommandWord>& words_;
  size_t target_;
  char first_;
  int depth_ = 0;  // commands being read inside one another
};

}  // namespace kestro::platform::command_reading
