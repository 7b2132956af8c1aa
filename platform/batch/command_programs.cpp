// How the command reader reads programs that run commands or hand text to a shell: ssh, watch,
// xargs, find, script, env, sudo, flock, and those whose options hold shell text.
#include "platform/batch/command_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace kestro::platform::command_reading {

std::optional<CommandReading> Reader::program(std::string_view name, size_t i, size_t limit) {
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
  if (name == "env") return env(i, limit);
  if (name == "sudo") return sudo(i, limit, false);
  if (name == "doas") return sudo(i, limit, true);
  if (one_of(name, {"nohup", "setsid", "busybox", "unbuffer"})) return wrapper(i, limit, {"", {}, 0});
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
  if (name == "flock") return flock(i, limit);
  if (one_of(name, {"man", "tar", "scp", "sftp", "rsync"})) return shell_valued_options(name, i, limit);
  if (name == "git") return git(i, limit);
  return std::nullopt;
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
  // With -a the words come from a file instead: what reads them as code reads that file.
  const bool from_file = given.letters.find('a') != std::string::npos ||
                         std::find_if(given.words.begin(), given.words.end(), [](std::string_view v) {
                           return v.rfind("--arg-file", 0) == 0;
                         }) != given.words.end();
  r.code_from_file |= from_file && r.code_from_input;
  return r;
}

// find: the words after -exec (or -execdir, -ok, -okdir) up to ";" or "{} +" are a command.
CommandReading Reader::find(size_t i, size_t limit) {
  CommandReading whole = with_role(WordRole::data);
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
    if (target_ == kNoWord) {
      // What each command does with its input and the files it is given, find does. The
      // command ends at its ";": read on its own, its words are no more than those.
      const std::vector<CommandWord> run_words(words_.begin() + static_cast<std::ptrdiff_t>(j + 1),
                                               words_.begin() + static_cast<std::ptrdiff_t>(end));
      Reader run(run_words, kNoWord, 0);
      run.depth_ = depth_ + 1;
      const CommandReading read = run.command(0, run_words.size());
      whole.code_from_input |= read.code_from_input;
      whole.code_from_file |= read.code_from_file;
    }
    j = end;
  }
  return whole;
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

// flock [options] FILE -c TEXT, or flock [options] FILE COMMAND...
CommandReading Reader::flock(size_t i, size_t limit) {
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

// Programs that hand the values of some options to sh -c themselves: man's pager, tar's
// --to-command and compressor, rsync's remote shell, and for scp and sftp the options of ssh
// (ProxyCommand). An answer in such a value, or in an option word of theirs (--pager=...,
// -oProxyCommand=...), goes to a shell that the reading does not follow.
CommandReading Reader::shell_valued_options(std::string_view name, size_t i, size_t limit) {
  if (!target_after(i, limit)) return unknown_program(i, limit);
  bool options_ended = false;
  for (size_t k = i + 1; k < target_; ++k) options_ended |= known(k) && value(k) == "--";
  if (options_ended) return unknown_program(i, limit);
  // The word before may be an option whose value it is.
  if (first_ == '-' || first_ == kStartsWithExpansion || !known(target_ - 1)) {
    return with_role(WordRole::uncertain);
  }
  const std::string_view before = value(target_ - 1);
  const bool cluster = before.size() >= 2 && before[0] == '-' && before[1] != '-';
  const auto ends_in = [&](const char* letters) {
    return cluster && std::strchr(letters, before.back()) != nullptr;
  };
  bool shell_value = ends_in("oJ");  // scp and sftp
  if (name == "man") shell_value = ends_in("P") || before == "--pager";
  if (name == "tar") {
    shell_value = ends_in("IF") || one_of(before, {"--to-command", "--use-compress-program",
                                                   "--rsh-command", "--info-script",
                                                   "--new-volume-script"});
  }
  if (name == "rsync") shell_value = ends_in("e") || one_of(before, {"--rsh", "--rsync-path"});
  if (shell_value) return with_role(WordRole::uncertain);
  return unknown_program(i, limit);
}

// git [global options] COMMAND [ARGUMENT...]: a value of -c may be a command (an alias of
// "!...", core.pager, core.sshCommand), and some commands run shell text of their own
// (rebase --exec, submodule foreach, bisect run, filter-branch, difftool --extcmd) or keep it
// for later (config).
CommandReading Reader::git(size_t i, size_t limit) {
  size_t j = i + 1;
  bool configured = false;  // an alias given here may be a shell that reads the input
  while (j < end_of(limit) && !is_target(j) && known(j) && value(j).size() >= 2 && value(j)[0] == '-') {
    configured |= value(j) == "-c" || value(j).rfind("--config-env", 0) == 0;
    const bool takes_next = one_of(value(j), {"-C", "-c", "--git-dir", "--work-tree", "--namespace",
                                              "--config-env", "--super-prefix", "--attr-source"});
    j += takes_next ? 2 : 1;
  }
  if (!target_after(i, limit)) {
    CommandReading r = unknown_program(i, limit);
    r.code_from_input |= configured;
    return r;
  }
  // The target is a global option or its value, or names git's command.
  if (j > target_ || (j < target_ && !known(j))) return with_role(WordRole::uncertain);
  if (j == target_) {
    return with_role(first_ == '-' || first_ == kStartsWithExpansion ? WordRole::uncertain
                     : first_ == kStartsWithAnswer                   ? WordRole::option
                                                                     : WordRole::data);
  }
  if (one_of(value(j), {"rebase", "submodule", "bisect", "filter-branch", "difftool", "mergetool",
                        "config", "send-email"})) {
    return with_role(WordRole::uncertain);
  }
  return unknown_program(i, limit);
}

}  // namespace kestro::platform::command_reading
