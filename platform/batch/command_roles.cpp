#include "platform/batch/command_roles.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/batch/command_options.h"

namespace kestro::platform {

namespace {

constexpr int kDeepestWrapper = 16;
// How far after a program not known here a command it may run is looked for.
constexpr size_t kFurthestCommandWord = 32;

bool one_of(std::string_view v, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (v == n) return true;
  }
  return false;
}

std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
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
  // The reading of a command this file knows by name, or nothing.
  std::optional<CommandReading> special_command(std::string_view name, size_t i, size_t limit);
  CommandReading unknown_program(size_t i, size_t limit);
  bool is_target(size_t j) const { return j == target_; }
  bool known(size_t j) const { return j < words_.size() && words_[j].known; }
  std::string_view value(size_t j) const { return words_[j].value; }
  bool target_option_like() const { return first_ == '-' || first_ == '+'; }
  // The target stands where an option may stand: it decides where the code is.
  bool target_in_options() const {
    return target_option_like() || first_ == kStartsWithAnswer || first_ == kStartsWithExpansion;
  }
  size_t end_of(size_t limit) const { return target_ == kNoWord ? words_.size() : limit; }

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
  CommandReading ssh(size_t i, size_t limit);
  CommandReading watch(size_t i, size_t limit);
  CommandReading xargs(size_t i, size_t limit);
  CommandReading find(size_t i, size_t limit);
  CommandReading script(size_t i, size_t limit);
  CommandReading names(std::string_view command_name, size_t i, size_t limit,
                       const char* with_argument);
  CommandReading declaration(size_t i, size_t limit);
  CommandReading test(size_t i, size_t limit);
  CommandReading completion(size_t i, size_t limit);
  CommandReading wrapper(size_t i, size_t limit, const WrapperOptions& options);
  CommandReading unfollowed() const;
  CommandReading env(size_t i, size_t limit);
  CommandReading sudo(size_t i, size_t limit, bool doas);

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

// A file name that stands for a descriptor of the process: reading it reads the input, or what
// a redirection of the command gives (3<<<...).
bool descriptor(std::string_view path) {
  return path == "/dev/stdin" || path.rfind("/dev/fd/", 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0;
}

CommandReading with_role(WordRole role, bool runs_code = true) {
  CommandReading r;
  r.role = role;
  r.runs_code = runs_code;
  return r;
}

// Where a word that nobody can know stands among a command's options, what the command does
// with the words after it and with its input is not followed: they may be code.
CommandReading Reader::unfollowed() const {
  CommandReading r = with_role(target_ == kNoWord ? WordRole::data : WordRole::uncertain);
  r.code_from_input = true;
  return r;
}

Reader::GivenOptions Reader::given_options(size_t j, size_t limit, const char* with_argument,
                                           std::initializer_list<const char*> long_with_argument) const {
  GivenOptions given{j, false, {}, {}};
  size_t& k = given.end;
  while (k < end_of(limit) && !is_target(k)) {
    if (!known(k)) {
      given.unknown = true;
      break;
    }
    const std::string_view v = value(k);
    if (v == "--") {
      ++k;
      break;
    }
    if (v.size() < 2 || v[0] != '-') break;
    given.words.push_back(v);
    ++k;
    if (v[1] == '-') {
      if (v.find('=') == std::string_view::npos && one_of(v, long_with_argument)) ++k;
      continue;
    }
    for (size_t c = 1; c < v.size(); ++c) {
      given.letters += v[c];
      if (std::strchr(with_argument, v[c]) == nullptr) continue;
      if (c + 1 == v.size()) ++k;  // the argument is the next word
      break;                       // else it is the rest of this one
    }
  }
  return given;
}

// sh, bash and their kind: [options] -c TEXT [name [arguments]], or a script and its arguments,
// or commands from standard input.
CommandReading Reader::shell(size_t i, size_t limit) {
  CommandReading r = with_role(WordRole::data);
  bool c_flag = false, s_flag = false;
  size_t j = i + 1;
  for (; j < end_of(limit); ++j) {
    if (is_target(j)) {
      if (target_in_options()) {
        r.role = WordRole::option;
      } else {
        r.role = c_flag ? WordRole::code : WordRole::data;
      }
      return r;
    }
    if (!known(j)) {
      r.role = target_ == kNoWord ? WordRole::data : WordRole::uncertain;
      r.code_from_input = true;
      return r;
    }
    const std::string_view v = value(j);
    if (v == "--" || v == "-") {
      ++j;
      break;
    }
    if (v == "+") continue;  // an empty set of options: the shells read on for more
    if (v.size() < 2 || (v[0] != '-' && v[0] != '+')) break;
    if (v[1] == '-') {
      if (one_of(v, {"--rcfile", "--init-file"})) ++j;
      continue;
    }
    for (size_t k = 1; k < v.size(); ++k) {
      c_flag |= v[k] == 'c';
      s_flag |= v[k] == 's';
    }
    if (v.back() == 'o' || v.back() == 'O') ++j;
  }
  // j: the command text with -c, else the script (or nothing: standard input)
  if (target_ != kNoWord && target_ >= j && target_ < limit) {
    r.role = target_ == j && c_flag ? WordRole::code : WordRole::data;
  }
  // With -c the command text may itself run a shell on the input (sh -c sh); a script that is
  // a descriptor (sh /dev/stdin) is the input.
  r.code_from_input = c_flag || s_flag || j >= words_.size() || (known(j) && descriptor(value(j)));
  r.code_from_file = !c_flag && !s_flag && j < words_.size();
  return r;
}

// Shells whose quoting is not the POSIX shell's (fish, csh): what they run cannot be followed.
CommandReading Reader::foreign_shell(size_t i, size_t limit) {
  CommandReading r = with_role(WordRole::uncertain);
  if (target_ == kNoWord || target_ <= i || target_ >= limit) r.role = WordRole::data;
  // Their input is code unless a script is named: with no operand, with -s, or with a command
  // text that may itself read the input.
  r.code_from_input = true;
  for (size_t j = i + 1; j < words_.size() && j < end_of(limit) && known(j); ++j) {
    const std::string_view v = value(j);
    if (v.size() >= 2 && v[0] == '-') {
      if (v[1] != '-' && v.find_first_of("cs") != std::string_view::npos) break;
      continue;
    }
    r.code_from_input = descriptor(v);
    break;
  }
  return r;
}

CommandReading Reader::eval(size_t i) {
  CommandReading r = with_role(target_ != kNoWord && target_ > i ? WordRole::joined_code : WordRole::data);
  r.code_from_input = true;  // eval sh
  return r;
}

// trap [--] TEXT SIGNAL...
CommandReading Reader::trap(size_t i, size_t limit) {
  size_t j = i + 1;
  if (known(j) && value(j) == "--") ++j;
  if (known(j) && one_of(value(j), {"-p", "-l"})) return with_role(WordRole::data);
  if (is_target(j)) {
    return with_role(first_ == '-' || first_ == kStartsWithAnswer ? WordRole::option : WordRole::code);
  }
  if (target_ == kNoWord || target_ < j || target_ >= limit) return with_role(WordRole::data);
  return with_role(known(j) ? WordRole::data : WordRole::uncertain);
}

// su [options] [-] [USER [ARGUMENT...]], and runuser the same way or as runuser -u USER [--]
// COMMAND...: the value of -c is a command text for the user's shell, and the words after the
// user are that shell's own words.
CommandReading Reader::switch_user(size_t i, size_t limit, bool runuser) {
  const OptionTable table{"flmpPhV", runuser ? "sgGwu" : "sgGw", "", 'c',
                          {"--login", "--preserve-environment", "--pty", "--fast", "--help",
                           "--version"},
                          {"--shell", "--group", "--supp-group", "--whitelist-environment",
                           "--user"},
                          "--command", true, true};
  const OptionReading options = read_options(words_, i, limit, target_, first_, table);
  // Given twice, the last command wins, and the first one's text is no command at all: su
  // hands the user's shell -c and the last, and an option there may make a word after it the
  // command text.
  if (options.unfollowed || std::count(options.letters.begin(), options.letters.end(), 'c') > 1) {
    return unfollowed();
  }
  if (options.target_found) return with_role(options.role);
  if (options.letters.find('u') != std::string::npos) {
    if (options.operands.empty()) return shell_on_input();
    return command_operand(options, options.operands[0], limit, table.permutes);
  }
  CommandReading r = with_role(WordRole::data);
  r.code_from_input = true;  // the user's shell, or the command text it runs, reads the input
  if (options.operands.empty() || !is_target(options.operands.back())) return r;
  if (options.operands.size() == 1) return with_role(WordRole::option);  // the user
  if (options.letters.find('c') != std::string::npos) {
    r.role = options.role;  // the command text's $0, $1..., where su still takes options
    return r;
  }
  // The user's shell is started with these words: sh's reading of them, from after the user
  // (or after a "--" that follows it).
  const size_t user = options.operands[0];
  const size_t from = options.double_dash != kNoWord && options.double_dash > user ? options.double_dash : user;
  CommandReading shell_words = shell(from, limit);
  shell_words.code_from_input = true;
  return shell_words;
}

// sg [-] GROUP [-c] COMMAND: the command is a text for sh -c.
CommandReading Reader::switch_group(size_t i, size_t limit) {
  size_t j = i + 1;
  if (known(j) && value(j) == "-") ++j;
  if (is_target(j)) return with_role(WordRole::option);  // the group
  if (!known(j)) return j < end_of(limit) ? unfollowed() : with_role(WordRole::data);
  ++j;
  if (known(j) && value(j) == "-c") ++j;
  if (is_target(j)) return with_role(first_ == kStartsWithAnswer ? WordRole::option : WordRole::code);
  if (target_ != kNoWord && target_ > j && target_ < limit) return with_role(WordRole::uncertain);
  CommandReading r = with_role(WordRole::data);
  // A shell for the group reads the input, and so may the command text sh -c runs for it.
  r.code_from_input = true;
  return r;
}

CommandReading Reader::command_operand(const OptionReading& options, size_t first, size_t limit,
                                       bool permutes) {
  if (target_ != kNoWord && target_ < first) return with_role(WordRole::data);
  const bool ended = !permutes || (options.double_dash != kNoWord && options.double_dash < first);
  for (size_t k = first + 1; !ended && k < words_.size() && k < end_of(limit); ++k) {
    if (!known(k) || (value(k).size() > 1 && value(k)[0] == '-')) return unfollowed();
  }
  if (!ended && is_target(first) && target_option_like()) return with_role(WordRole::option);
  CommandReading r = command(first, limit);
  r.runs_code = true;
  // The program would take an answer that starts like an option for one of its own.
  if (!ended && target_ != kNoWord && r.role == WordRole::data) r.role = WordRole::operand;
  return r;
}

// A program that runs its first operand as a command with the rest as its words.
CommandReading Reader::runner(size_t i, size_t limit, const OptionTable& table) {
  const OptionReading options = read_options(words_, i, limit, target_, first_, table);
  if (options.unfollowed) return unfollowed();
  if (options.target_found) return with_role(options.role);
  // Without a command unshare and nsenter start the user's shell, which reads the input.
  if (options.operands.empty()) return shell_on_input();
  return command_operand(options, options.operands[0], limit, table.permutes);
}

CommandReading Reader::shell_on_input() const {
  CommandReading r = with_role(WordRole::data);
  r.code_from_input = true;
  return r;
}

// ssh [options] destination [command [argument...]]: the remote shell reads the command words
// joined by blanks.
CommandReading Reader::ssh(size_t i, size_t limit) {
  CommandReading r = with_role(WordRole::data);
  size_t j = i + 1;
  const size_t before = j;
  if (!skip_options(j, limit, "BbcDEeFIiJLlmOoPpQRSWw", {})) return unfollowed();
  if (target_ != kNoWord && target_ >= before && target_ <= j) {
    r.role = WordRole::option;  // an option, its argument or the destination
    return r;
  }
  if (target_ != kNoWord && target_ > j && target_ < limit) r.role = WordRole::joined_code;
  r.code_from_input = true;  // the remote shell, or the command it runs
  return r;
}

// watch [options] command...: run by sh -c with the words joined, unless -x.
CommandReading Reader::watch(size_t i, size_t limit) {
  size_t j = i + 1;
  const GivenOptions given = given_options(j, limit, "nq", {"--interval", "--equexit"});
  const bool exec = given.letters.find('x') != std::string::npos ||
                    std::find(given.words.begin(), given.words.end(), "--exec") != given.words.end();
  const size_t before = j;
  if (given.unknown) return unfollowed();
  j = given.end;
  if (target_ != kNoWord && target_ >= before && target_ < j) return with_role(WordRole::option);
  if (exec) return command(j, limit);
  if (is_target(j) && first_ == '-') return with_role(WordRole::option);
  return with_role(target_ != kNoWord && target_ >= j && target_ < limit ? WordRole::joined_code
                                                                       : WordRole::data);
}

// xargs [options] command...; with -I the input goes into the command's words.
CommandReading Reader::xargs(size_t i, size_t limit) {
  size_t j = i + 1;
  const GivenOptions given =
      given_options(j, limit, "adEILnPs",
                    {"--arg-file", "--delimiter", "--eof", "--max-lines", "--max-args",
                     "--max-procs", "--max-chars", "--process-slot-var"});
  bool replaces = given.letters.find_first_of("Ii") != std::string::npos;
  for (const std::string_view v : given.words) replaces |= v.rfind("--replace", 0) == 0;
  const size_t before = j;
  if (given.unknown) return unfollowed();
  j = given.end;
  if (target_ != kNoWord && target_ >= before && target_ < j) return with_role(WordRole::option);
  if (is_target(j) && target_in_options()) return with_role(WordRole::option);
  CommandReading r = command(j, limit);
  r.runs_code = true;
  r.code_from_input |= replaces;
  return r;
}

// find: the words after -exec (or -execdir, -ok, -okdir) up to ";" or "{} +" are a command.
CommandReading Reader::find(size_t i, size_t limit) {
  for (size_t j = i + 1; j < end_of(limit) && j < words_.size(); ++j) {
    if (!known(j)) {
      // It may be -exec and a command.
      if (target_ != kNoWord && target_ > j && target_ < limit) return with_role(WordRole::uncertain);
      CommandReading r = with_role(WordRole::data);
      r.code_from_input = true;
      return r;
    }
    if (!one_of(value(j), {"-exec", "-execdir", "-ok", "-okdir"})) continue;
    size_t end = j + 1;
    while (end < words_.size() && end < end_of(limit) &&
           !(known(end) && (value(end) == ";" || (value(end) == "+" && known(end - 1) &&
                                                 value(end - 1) == "{}")))) {
      ++end;
    }
    if (target_ != kNoWord && target_ > j && target_ <= end && end >= words_.size()) {
      CommandReading r = command(j + 1, limit);
      r.runs_code = true;
      return r;
    }
    if (target_ != kNoWord && target_ > j && target_ < end) {
      CommandReading r = command(j + 1, end);
      r.runs_code = true;
      return r;
    }
    j = end;
  }
  return with_role(WordRole::data);
}

// script [options] [-c TEXT] [FILE [COMMAND...]]
CommandReading Reader::script(size_t i, size_t limit) {
  const OptionTable table{"aefqhVk", "EIOBTmo", "t", 'c',
                          {"--append", "--return", "--flush", "--force", "--quiet", "--help",
                           "--version", "--timing"},
                          {"--echo", "--log-in", "--log-out", "--log-io", "--log-timing",
                           "--logging-format", "--output-limit"},
                          "--command", true};
  const OptionReading options = read_options(words_, i, limit, target_, first_, table);
  if (options.unfollowed) return unfollowed();
  if (options.target_found) return with_role(options.role);
  // The shell or the command that script starts reads what script reads.
  if (options.operands.size() < 2) return shell_on_input();  // the file
  CommandReading r = command_operand(options, options.operands[1], limit, table.permutes);
  r.code_from_input = true;
  return r;
}

// read, unset, mapfile, getopts and printf -v take names of variables.
CommandReading Reader::names(std::string_view command_name, size_t i, size_t limit,
                             const char* with_argument) {
  for (size_t j = i + 1; j < end_of(limit); ++j) {
    if (is_target(j)) {
      const bool after_v = j > i + 1 && known(j - 1) && value(j - 1) == "-v";
      const bool after_a = j > i + 1 && known(j - 1) && value(j - 1) == "-a";
      if (command_name == "printf") return with_role(after_v ? WordRole::name : WordRole::data, false);
      // mapfile runs the callback of -C as a command.
      if (one_of(command_name, {"mapfile", "readarray"}) && known(j - 1) && value(j - 1) == "-C") {
        return with_role(WordRole::uncertain);
      }
      if (after_a || target_in_options()) return with_role(WordRole::name, false);
      const bool after_argument_option =
          j > i + 1 && known(j - 1) && value(j - 1).size() == 2 && value(j - 1)[0] == '-' &&
          std::strchr(with_argument, value(j - 1)[1]) != nullptr;
      return with_role(after_argument_option ? WordRole::data : WordRole::name, false);
    }
  }
  return with_role(WordRole::data, false);
}

// declare and its kind: names and name=value words; -i makes the values arithmetic, -n the
// values names.
CommandReading Reader::declaration(size_t i, size_t limit) {
  bool arithmetic = false, reference = false;
  for (size_t j = i + 1; j < end_of(limit) && j < words_.size(); ++j) {
    if (!known(j)) continue;
    const std::string_view v = value(j);
    if (v.size() < 2 || (v[0] != '-' && v[0] != '+')) continue;
    arithmetic |= v.find('i') != std::string_view::npos;
    reference |= v.find('n') != std::string_view::npos;
  }
  if (target_ == kNoWord || target_ >= limit) return with_role(WordRole::data, false);
  if (arithmetic) return with_role(WordRole::number, false);
  // A reference's value is a name too, whose subscript bash evaluates.
  if (reference) return with_role(WordRole::uncertain);
  return with_role(WordRole::name, false);
}

// test -v NAME
CommandReading Reader::test(size_t i, size_t limit) {
  if (target_ != kNoWord && target_ > i + 1 && target_ < limit && known(target_ - 1) &&
      value(target_ - 1) == "-v") {
    return with_role(WordRole::name, false);
  }
  return with_role(WordRole::data, false);
}

// compgen and complete [options] [NAME...]: bash expands the word list of -W as it expands a
// command's words, and runs the command of -C.
CommandReading Reader::completion(size_t i, size_t limit) {
  if (target_ == kNoWord || target_ <= i || target_ >= limit) return with_role(WordRole::data, false);
  enum class Value { none, plain, text } next = Value::none;
  for (size_t j = i + 1; j < target_; ++j) {
    if (next != Value::none) {
      next = Value::none;
      continue;
    }
    if (!known(j)) return unfollowed();
    const std::string_view v = value(j);
    // Past the options come the names or the word to complete.
    if (v == "--" || v.size() < 2 || v[0] != '-') return with_role(WordRole::data, false);
    for (size_t c = 1; c < v.size(); ++c) {
      if (std::strchr("oAGWFCXPSV", v[c]) == nullptr) continue;
      if (c + 1 == v.size()) next = v[c] == 'W' || v[c] == 'C' ? Value::text : Value::plain;
      break;
    }
  }
  if (next == Value::text) return with_role(WordRole::uncertain);
  if (next == Value::plain) return with_role(WordRole::data, false);
  // Where an option may stand, a word that starts like one may be -W.
  if (first_ == '-' || first_ == kStartsWithExpansion) return with_role(WordRole::uncertain);
  return with_role(first_ == kStartsWithAnswer ? WordRole::operand : WordRole::data, false);
}

CommandReading Reader::wrapper(size_t i, size_t limit, const WrapperOptions& options) {
  size_t j = i + 1;
  const size_t before = j;
  if (!skip_options(j, limit, options.short_with_argument, options.long_with_argument)) {
    return unfollowed();
  }
  if (target_ != kNoWord && target_ >= before && target_ < j) return with_role(WordRole::option);
  for (int k = 0; k < options.operands && j < end_of(limit); ++k, ++j) {
    if (is_target(j)) return with_role(target_option_like() ? WordRole::option : WordRole::data);
  }
  if (is_target(j) && target_in_options()) return with_role(WordRole::option);
  CommandReading r = command(j, limit);
  r.runs_code = true;
  r.code_from_input |= options.shell_without_command && j >= words_.size();
  return r;
}

// env [options] [NAME=VALUE...] command...; -S splits a word of its own into several.
CommandReading Reader::env(size_t i, size_t limit) {
  size_t j = i + 1;
  const GivenOptions given = given_options(j, limit, "uC", {"--unset", "--chdir"});
  bool splits = given.letters.find('S') != std::string::npos;
  for (const std::string_view v : given.words) {
    splits |= v == "--split-string" || v.rfind("--split-string=", 0) == 0;
  }
  if (splits) return with_role(target_ == kNoWord || target_ <= i ? WordRole::data : WordRole::uncertain);
  const size_t before = j;
  if (given.unknown) return unfollowed();
  j = given.end;
  if (target_ != kNoWord && target_ >= before && target_ < j) return with_role(WordRole::option);
  while (j < end_of(limit) && !is_target(j) && known(j) && value(j).find('=') != std::string_view::npos) {
    ++j;
  }
  if (is_target(j) && target_in_options()) return with_role(WordRole::option);
  CommandReading r = command(j, limit);
  r.runs_code = true;
  return r;
}

// sudo and doas: -s and -i hand the command to a shell in a quoting of their own.
CommandReading Reader::sudo(size_t i, size_t limit, bool doas) {
  size_t j = i + 1;
  const GivenOptions given =
      doas ? given_options(j, limit, "uC", {})
           : given_options(j, limit, "ughpCDrtUTR",
                           {"--user", "--group", "--host", "--prompt", "--close-from", "--chdir",
                            "--role", "--type", "--other-user", "--command-timeout", "--chroot"});
  // The values of options are no options: -u sam is no -s.
  bool through_shell = given.letters.find_first_of(doas ? "s" : "si") != std::string::npos;
  for (const std::string_view v : given.words) {
    through_shell |= one_of(v, {"--shell", "--login"});
    if (one_of(v, {"-e", "--edit", "-l", "--list", "-v", "--validate", "-V", "-k", "-K", "-L"})) {
      return with_role(WordRole::data);
    }
  }
  const size_t before = j;
  if (given.unknown) return unfollowed();
  j = given.end;
  if (target_ != kNoWord && target_ >= before && target_ < j) return with_role(WordRole::option);
  if (through_shell) {
    CommandReading r = with_role(target_ != kNoWord && target_ >= j && target_ < limit
                                     ? WordRole::uncertain
                                     : WordRole::data);
    r.code_from_input = j >= words_.size();
    return r;
  }
  if (is_target(j) && target_in_options()) return with_role(WordRole::option);
  CommandReading r = command(j, limit);
  r.runs_code = true;
  return r;
}

CommandReading Reader::command(size_t i, size_t limit) {
  // No menu runs commands through wrappers this deep; past that what the words do is not
  // followed, which also keeps the reading of a long line quick.
  if (depth_ >= kDeepestWrapper) {
    CommandReading r = with_role(target_ != kNoWord && target_ >= i && target_ < limit
                                     ? WordRole::uncertain
                                     : WordRole::data);
    r.code_from_input = true;
    return r;
  }
  ++depth_;
  const CommandReading r = command_through_vanishing_words(i, limit);
  --depth_;
  return r;
}

CommandReading Reader::command_through_vanishing_words(size_t i, size_t limit) {
  // A word of expansions alone in the command's place may come to nothing, and the words after
  // it are then the command: both readings must hold.
  size_t first_word = i;
  while (first_word < words_.size() && first_word < end_of(limit) && !is_target(first_word) &&
         words_[first_word].may_vanish) {
    ++first_word;
  }
  if (first_word == i) return named_command(i, limit);
  CommandReading as_written = named_command(i, limit);
  const CommandReading without = named_command(first_word, limit);
  if (without.role != as_written.role) as_written.role = WordRole::uncertain;
  as_written.runs_code |= without.runs_code;
  as_written.code_from_input |= without.code_from_input;
  as_written.code_from_file |= without.code_from_file;
  return as_written;
}

CommandReading Reader::named_command(size_t i, size_t limit) {
  if (i >= end_of(limit)) return with_role(WordRole::data, false);
  // An expansion that names the command may give its words too (${x:-sh -c ...}).
  if (is_target(i)) {
    return with_role(first_ == kStartsWithExpansion ? WordRole::uncertain : WordRole::data, false);
  }
  if (known(i)) return command_named(base_name(value(i)), i, limit);
  // Anything may be named here, eval or a shell too: any word after it and its input may be
  // code.
  const bool argument = target_ != kNoWord && target_ > i && target_ < limit;
  CommandReading r = with_role(argument ? WordRole::uncertain : WordRole::data);
  r.code_from_input = true;
  if (value(i).empty()) return r;
  const CommandReading rest = command_named(base_name(value(i)), i, limit);
  if (rest.role != r.role) r.role = WordRole::uncertain;
  r.runs_code |= rest.runs_code;
  return r;
}

CommandReading Reader::command_named(std::string_view name, size_t i, size_t limit) {
  if (std::optional<CommandReading> r = special_command(name, i, limit)) return *r;
  return unknown_program(i, limit);
}

// A program not known here may run the rest of its words as a command (unshare, strace,
// fakeroot): from the first later word that names a command known here, both readings hold.
CommandReading Reader::unknown_program(size_t i, size_t limit) {
  CommandReading r = with_role(WordRole::data, false);
  if (depth_ >= kDeepestWrapper) return r;
  // A program's own options before the command it runs are few; looking further would make
  // the reading of a long line slow.
  for (size_t k = i + 1; k < words_.size() && k < end_of(limit) && k <= i + kFurthestCommandWord; ++k) {
    if (is_target(k) || !known(k)) continue;
    ++depth_;
    const std::optional<CommandReading> rest = special_command(base_name(value(k)), k, limit);
    --depth_;
    if (!rest) continue;
    if (rest->role != r.role) r.role = WordRole::uncertain;
    r.runs_code |= rest->runs_code;
    r.code_from_input |= rest->code_from_input;
    r.code_from_file |= rest->code_from_file;
    break;
  }
  return r;
}

// Programs that run their first operand as a command in namespaces or with privileges of its
// own; they read no option after it.
std::optional<CommandReading> Reader::namespace_runner(std::string_view name, size_t i, size_t limit) {
  if (name == "unshare") {
    return runner(i, limit,
                  {"frchVk", "RwSG", "muinpUCT", '\0',
                   {"--fork", "--mount-proc", "--map-root-user", "--map-current-user",
                    "--kill-child", "--keep-caps", "--mount", "--uts", "--ipc", "--net", "--pid",
                    "--user", "--cgroup", "--time", "--help", "--version", "--map-auto"},
                   {"--propagation", "--setgroups", "--root", "--wd", "--setuid", "--setgid",
                    "--map-user", "--map-group", "--map-users", "--map-groups", "--monotonic",
                    "--boottime"}});
  }
  if (name == "nsenter") {
    return runner(i, limit,
                  {"FZahVe", "tSG", "muinpUCTrw", '\0',
                   {"--all", "--mount", "--uts", "--ipc", "--net", "--pid", "--user",
                    "--cgroup", "--time", "--root", "--wd", "--no-fork", "--preserve-credentials",
                    "--follow-context", "--help", "--version", "--keep-caps", "--user-parent",
                    "--env"},
                   {"--target", "--setuid", "--setgid", "--wdns"}});
  }
  if (name == "setpriv") {
    return runner(i, limit,
                  {"dhV", "", "", '\0',
                   {"--dump", "--no-new-privs", "--keep-groups", "--clear-groups",
                    "--init-groups", "--reset-env", "--help", "--version"},
                   {"--inh-caps", "--ambient-caps", "--bounding-set", "--groups", "--ruid",
                    "--euid", "--rgid", "--egid", "--reuid", "--regid", "--securebits",
                    "--pdeathsig", "--selinux-label", "--apparmor-profile", "--landlock-access",
                    "--landlock-rule"}});
  }
  if (one_of(name, {"systemd-run", "run0"})) {
    // The service manager expands $NAME and %x in the command's words as it starts them: an
    // answer there would not arrive as typed.
    CommandReading r = with_role(target_ != kNoWord && target_ > i ? WordRole::uncertain : WordRole::data);
    r.code_from_input = true;
    return r;
  }
  return std::nullopt;
}

std::optional<CommandReading> Reader::special_command(std::string_view name, size_t i, size_t limit) {
  if (one_of(name, {"sh", "bash", "dash", "ash", "ksh", "ksh93", "mksh", "lksh", "pdksh", "zsh",
                    "yash", "posh", "rbash", "oksh", "loksh"})) {
    return shell(i, limit);
  }
  if (one_of(name, {"fish", "csh", "tcsh", "rc", "es", "elvish", "nu", "xonsh"})) {
    return foreign_shell(i, limit);
  }
  if (name == "eval") return eval(i);
  if (name == "trap") return trap(i, limit);
  if (name == "su") return switch_user(i, limit, false);
  if (name == "runuser") return switch_user(i, limit, true);
  if (name == "sg") return switch_group(i, limit);
  if (name == "newgrp") {
    // newgrp [-] [GROUP] starts a shell for the group, which reads the input.
    CommandReading r = with_role(target_ != kNoWord && target_ > i ? WordRole::option : WordRole::data);
    r.code_from_input = true;
    return r;
  }
  if (std::optional<CommandReading> r = namespace_runner(name, i, limit)) return r;
  if (one_of(name, {"ssh", "slogin"})) return ssh(i, limit);
  if (name == "watch") return watch(i, limit);
  if (name == "xargs") return xargs(i, limit);
  if (name == "find") return find(i, limit);
  if (name == "script") return script(i, limit);
  // Any word after these may be code, in a form not followed here: an alias's value, what
  // parallel, at, batch and cron run (their input too), what machinectl's shell reads, and what
  // terminal multiplexers and emulators hand to sh -c (tmux new-window "cmd", xterm -e "cmd")
  // or type into a shell (send-keys).
  const bool reads_input = one_of(name, {"parallel", "at", "batch", "crontab", "machinectl"});
  if (reads_input ||
      one_of(name, {"alias", "tmux", "screen", "byobu", "xterm", "x-terminal-emulator",
                    "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "lxterminal",
                    "terminator", "tilix", "urxvt", "rxvt", "uxterm", "sakura"})) {
    CommandReading r = with_role(target_ != kNoWord && target_ > i ? WordRole::uncertain : WordRole::data);
    r.code_from_input = reads_input;
    return r;
  }
  if (one_of(name, {"source", "."})) {
    CommandReading r = with_role(WordRole::data);
    r.code_from_input = i + 1 < words_.size() && known(i + 1) && descriptor(value(i + 1));
    r.code_from_file = i + 1 < words_.size();
    return r;
  }
  if (name == "let") return with_role(target_ != kNoWord && target_ > i ? WordRole::number : WordRole::data, false);
  if (one_of(name, {"read", "unset", "mapfile", "readarray", "getopts", "printf"})) {
    return names(name, i, limit, "dnNptuCc");
  }
  if (one_of(name, {"declare", "typeset", "local", "export", "readonly"})) return declaration(i, limit);
  if (one_of(name, {"test", "["})) return test(i, limit);
  if (one_of(name, {"compgen", "complete"})) return completion(i, limit);
  if (name == "env") return env(i, limit);
  if (name == "sudo") return sudo(i, limit, false);
  if (name == "doas") return sudo(i, limit, true);
  if (name == "exec") return wrapper(i, limit, {"a", {}, 0});
  if (name == "command") {
    if (known(i + 1) && one_of(value(i + 1), {"-v", "-V"})) return with_role(WordRole::data, false);
    return wrapper(i, limit, {"", {}, 0});
  }
  if (one_of(name, {"builtin", "nohup", "setsid", "busybox", "unbuffer"})) {
    return wrapper(i, limit, {"", {}, 0});
  }
  if (name == "pkexec") return wrapper(i, limit, {"", {"--user"}, 0, true});
  if (name == "nice") return wrapper(i, limit, {"n", {"--adjustment"}, 0});
  if (name == "timeout") return wrapper(i, limit, {"sk", {"--signal", "--kill-after"}, 1});
  if (name == "time") return wrapper(i, limit, {"fo", {"--format", "--output"}, 0});
  if (name == "stdbuf") return wrapper(i, limit, {"ioe", {"--input", "--output", "--error"}, 0});
  if (name == "ionice") {
    if (known(i + 1) && one_of(value(i + 1), {"-p", "-P", "-u"})) return with_role(WordRole::data, false);
    return wrapper(i, limit, {"cn", {"--class", "--classdata"}, 0});
  }
  if (name == "chroot") return wrapper(i, limit, {"", {"--userspec", "--groups"}, 1, true});
  if (name == "taskset") return wrapper(i, limit, {"", {}, 1});
  if (name == "flock") {
    size_t j = i + 1;
    if (!skip_options(j, limit, "wE", {"--timeout", "--conflict-exit-code"})) {
      return unfollowed();
    }
    if (target_ != kNoWord && target_ > i && target_ <= j) return with_role(WordRole::option);
    ++j;  // the file to lock
    if (known(j) && one_of(value(j), {"-c", "--command"})) {
      if (is_target(j + 1)) return with_role(first_ == kStartsWithAnswer ? WordRole::option : WordRole::code);
      // The command text sh -c runs may read the input as code.
      CommandReading r = with_role(WordRole::data);
      r.code_from_input = true;
      return r;
    }
    return command(j, limit);
  }
  return std::nullopt;
}

}  // namespace

CommandReading read_next_word(const std::vector<CommandWord>& words, char first) {
  Reader reader(words, words.size(), first);
  return reader.command(0, words.size() + 1);
}

CommandReading read_whole_command(const std::vector<CommandWord>& words) {
  Reader reader(words, kNoWord, 0);
  return reader.command(0, words.size());
}

}  // namespace kestro::platform
