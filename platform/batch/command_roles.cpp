#include "platform/batch/command_roles.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/batch/command_reader.h"

namespace kestro::platform {

namespace command_reading {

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
    CommandReading r = with_role(target_after(i, limit) ? WordRole::option : WordRole::data);
    r.code_from_input = true;
    return r;
  }
  if (name == "exec") return wrapper(i, limit, {"a", {}, 0});
  if (name == "command") {
    if (known(i + 1) && one_of(value(i + 1), {"-v", "-V"})) return with_role(WordRole::data, false);
    return wrapper(i, limit, {"", {}, 0});
  }
  if (std::optional<CommandReading> r = namespace_runner(name, i, limit)) return r;
  if (std::optional<CommandReading> r = builtin(name, i, limit)) return r;
  return program(name, i, limit);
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

}  // namespace command_reading

CommandReading read_next_word(const std::vector<CommandWord>& words, char first) {
  command_reading::Reader reader(words, words.size(), first);
  return reader.command(0, words.size() + 1);
}

CommandReading read_whole_command(const std::vector<CommandWord>& words) {
  command_reading::Reader reader(words, kNoWord, 0);
  return reader.command(0, words.size());
}

}  // namespace kestro::platform
