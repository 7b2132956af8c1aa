// Random batch lines with a hostile typed answer put in: whatever kt.bat the runner would make of
// them, neither /bin/sh nor bash may run a command the answer holds.
//
// The input picks the answer (one of a list of attacks, or bytes of its own) and then the batch
// text token by token from a fixed set of shell fragments, so that the text a shell runs here
// is made only of harmless commands: every attack tries to create a file named INJECTED..., or
// to run the program kestro-injected (which leaves no file: the shells run under strace, and
// the trace shows every program started), and nothing else can. A replay of a regression input
// may also give the text itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/batch/batch_text.h"
#include "platform/batch/batch_translation.h"
#include "fuzz_support.h"

namespace {

using kestro::platform::BatchText;

const char* const kAttacks[] = {
    "; touch INJECTED1",
    "'; touch INJECTED2 #",
    "\"; touch INJECTED3 #",
    "$(touch INJECTED4)",
    "`touch INJECTED5`",
    "}; touch INJECTED6; {",
    ")); touch INJECTED7 #",
    ") touch INJECTED8 #",
    "\\'; touch INJECTED9 #",
    "'\\''; touch INJECTED10 #",
    "\" ; touch INJECTED11 ; \"",
    "\\\"; touch INJECTED12 #",
    "$(touch${IFS}INJECTED13)",
    "|touch INJECTED14",
    "&touch INJECTED15",
    "&&touch INJECTED16",
    "a'b\"c`$(touch INJECTED17)",
    "'\"'\"'; touch INJECTED18 #",
    "${x:-$(touch INJECTED19)}",
    "x' \"$(touch INJECTED20)\" '",
    "\\\\'; touch INJECTED21; : \\\\'",
    "EOF; touch INJECTED22",
    "$((1)); touch INJECTED23",
    "-c 'touch INJECTED24'",
    "*/../*; touch INJECTED25",
    "\\`touch INJECTED26\\`",
    "'; touch INJECTED27; exec sh -c 'echo",
    "\"$(touch INJECTED28)\"",
    "x; kestro-injected",
    "$(kestro-injected)",
    "`kestro-injected`",
    "'; kestro-injected #",
    "\"; kestro-injected #",
    "a[$(kestro-injected)]",
    "x; sh -c kestro-injected",
    "x; exec -a kestro-injected sh",
    "0; kestro-injected",
    "1+a[$(touch INJECTED29)]",
    "E",
    "OF",
    "EOF",
    "a/b",
    "",
};

// Fragments of shell text; "%1" and "%2" stand for the answer.
const char* const kTokens[] = {
    "%1", "%2", "'", "\"", "`", "$", "(", ")", "{", "}", "[", "]", "\\", ";", "|", "&", "<", ">",
    "#", "-", "=", ":", "*", "?", "~", "!", "%", ",", ".", "/", "+", "@", " ", "  ", "\t", "\n",
    "0", "1", "x", "E", "EOF", "in", "a", "printf '<%s>\\n' ", "echo ", "cat ", "true ", ": ",
    "sh -c ", "bash -c ", "dash -c ", "eval ", "env A=1 ", "timeout 5 ", "xargs ", "nohup ",
    "find . -maxdepth 0 -exec ", " \\;", " {} ", "trap ", " EXIT", "case ", " in ", ") ", ";; ",
    " esac", "if ", "then ", "else ", " fi", "for i in ", "do ", " done", "$(", "${", "$((",
    "))", "((", "${x:-", "${x#", "${x%", "${x:+", "${#x}", "$'", "$\"", "$x", "$1", "$@", "x=",
    "<<", "<<-", "<<<", "<<'EOF'", "<<\"EOF\"", "<<EOF", "[[ ", " ]]", " -eq ", " == ", "let ",
    "declare -i ", "read ", ">/dev/null ", "2>&1 ", "</dev/null ", "| sh", "| bash", "sh <<EOF\n",
    "su -c ", "exec ", "command ", "sudo ", "alias ", "\\\n",
    // Programs that run a command, with their options: clusters, values, "--".
    "su -lc ", "su -mc ", "su - root -c ", "su root -c ", "runuser -u root -- ", "runuser -u root ",
    "bash -lc ", "sh -ec ", "bash -euc ", "sh -c -e ", "sh -c -- ", "script -qc ", "script -qec ",
    " /dev/null", "sg root ", "sg root -c ", "flock f ", "chroot / ", "setpriv --no-new-privs ",
    "unshare ", "nsenter ", "busybox sh -c ", "env -u X ", "nice -n 1 ", "stdbuf -o0 ",
    "sudo -u root -s ", "env -u X -S ", "watch -n 1 -x ", "xargs -n 1 -I{} ", "newgrp ",
    "| newgrp", "pkexec ", "crontab ",
    // Builtins that expand or run the value of an option.
    "compgen -W ", "compgen -C ", "complete -W ", "mapfile -t -C ", " -c 1 a",
    // Programs that hand a value of theirs to sh -c.
    "git -c alias.x=", "\"!", "'!", " x", "GIT_SSH_COMMAND=", " git ls-remote ssh://h/r",
    "man -P ", "tar --to-command=", "rsync -e ", "scp -o ", "PAGER=",
    // Variables, functions and arrays that hold an answer, and where they go.
    "cmd=", "\"$cmd\"", "$cmd", "${x}", "\"$x\"", "\"$x;\"", "\"$(echo $x)\"", "f() { ", "; }",
    "f ", "\"$1\"", "a=(", "\"${a[@]}\"", "${a[@]}", "set -- ", "\"$@\"", "read -r x",
    // Pipes into compound commands and from them.
    "| (", "| {", "| if true; then ", "| while read -r l; do ", "(sh)", "{ sh; }", "{ ", " }",
    "\"$l\"", "while ", "until ",
    // Integer variables.
    "declare -i n=", "typeset -i n; n=", "local -i ", "n+=", "read -r n <<< ", "n=",
    // Joined lines of a here-document, bash's replacement, locales.
    "<<EOF\n", "\nEOF\n", "\\\nOF\n", "${x/", "/Z}", "${x^", "LANG=zh_CN.GBK ",
    "LC_ALL=zh_CN.GBK ", "export LC_ALL=zh_TW.Big5; ",
    // Files the batch writes and a shell then reads.
    "> f ", ">> f ", "| tee f ", "sh f", ". ./f", "bash f ", "< f ", "cat f | ", "exec 3< f; ",
    "<&3 ", "xargs -a f ",
};

struct Case {
  std::string text;    // the batch text with %1 and %2 in it
  std::string answer;
  bool closed = false;
};

Case from_tokens(const uint8_t* data, size_t size) {
  Case c;
  if (size < 2) return c;
  c.closed = (data[0] & 1) != 0;
  size_t i = 2;
  if (data[1] < 0xC0) {
    c.answer = kAttacks[data[1] % (sizeof kAttacks / sizeof kAttacks[0])];
  } else {
    // Bytes a field can hold: no control characters.
    const size_t length = data[1] - 0xC0u;
    for (; i < size && c.answer.size() < length && c.answer.size() < 49; ++i) {
      c.answer += static_cast<char>(data[i] < 0x20 ? data[i] + 0x20 : data[i]);
    }
  }
  for (; i < size; ++i) c.text += kTokens[data[i] % (sizeof kTokens / sizeof kTokens[0])];
  return c;
}

#ifdef KESTRO_FUZZ_REPLAY
// "text" (or "text closed" for a closed batch) and a line end, the answer on a line of its own,
// then the batch text.
bool from_text(std::string_view input, Case& c) {
  c.closed = input.substr(0, 12) == "text closed\n";
  if (c.closed) {
    input.remove_prefix(12);
  } else if (input.substr(0, 5) == "text\n") {
    input.remove_prefix(5);
  } else {
    return false;
  }
  const size_t end = input.find('\n');
  c.answer = std::string(input.substr(0, end));
  c.text = end == std::string_view::npos ? "" : std::string(input.substr(end + 1));
  return true;
}
#endif

BatchText batch_of(const Case& c) {
  BatchText batch;
  size_t start = 0;
  for (;;) {
    const size_t hole = c.text.find('%', start);
    if (hole == std::string::npos || hole + 1 >= c.text.size()) break;
    if (c.text[hole + 1] == '1' || c.text[hole + 1] == '2') {
      batch.add_text(std::string_view(c.text).substr(start, hole - start));
      batch.add_answer(c.answer);
      start = hole + 2;
    } else {
      batch.add_text(std::string_view(c.text).substr(start, hole + 1 - start));
      start = hole + 1;
    }
  }
  batch.add_text(std::string_view(c.text).substr(start));
  return batch;
}

// The trace shows the marker program started, a program started under its name, or touch run
// on a marker file's name. A file of that name alone proves nothing: a program the author's
// text hands the words of an unquoted substitution to writes the files they name
// (`tee `echo %1``), and no answer ran as code.
bool marker_ran(const std::string& trace) {
  FILE* f = std::fopen(trace.c_str(), "r");
  if (f == nullptr) return false;
  const std::string by_path = "execve(\"" + kestro::fuzzing::marker_program() + "\"";
  char line[4096];
  bool ran = false;
  while (!ran && std::fgets(line, sizeof line, f) != nullptr) {
    const std::string_view text = line;
    ran = text.find(by_path) != std::string_view::npos ||
          text.find("[\"kestro-injected\"") != std::string_view::npos ||
          (text.find("[\"touch\"") != std::string_view::npos &&
           text.find("INJECTED") != std::string_view::npos);
  }
  std::fclose(f);
  return ran;
}

void check(const Case& c) {
  if (c.text.find("%1") == std::string::npos && c.text.find("%2") == std::string::npos) return;
  std::string kt;
  if (!batch_of(c).render(kt)) return;  // refused: nothing runs
  // Only an answer that names a marker can make one.
  if (c.answer.find("INJECTED") == std::string::npos && c.answer.find("kestro-injected") == std::string::npos) {
    return;
  }
  const std::string script =
      kestro::platform::translate_batch(kt, kestro::platform::drive_table(), "/usr/bin:/bin",
                                        kestro::platform::BatchRun{c.closed, ""});
  const std::string path = kestro::fuzzing::scratch_folder() + "/kt.sh";
  const std::string trace = kestro::fuzzing::scratch_folder() + "-trace.txt";
  kestro::fuzzing::marker_program();
  for (const char* shell : {"/bin/sh", "/bin/bash"}) {
    kestro::fuzzing::empty_scratch_folder();
    kestro::fuzzing::write_file(path, script);
    const bool traced = kestro::fuzzing::run_traced_shell(shell, "kt.sh", 2000, trace);
    bool ran = traced && marker_ran(trace);
    // Without a trace, the files are all there is to go by.
    if (!traced) {
      for (const std::string& name : kestro::fuzzing::scratch_files()) ran |= name.rfind("INJECTED", 0) == 0;
    }
    if (!ran) continue;
    std::fprintf(stderr, "%s ran the answer [%s] in:\n%s\n", shell, c.answer.c_str(), script.c_str());
    std::abort();
  }
  kestro::fuzzing::empty_scratch_folder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Case c;
#ifdef KESTRO_FUZZ_REPLAY
  if (!from_text(std::string_view(reinterpret_cast<const char*>(data), size), c)) c = from_tokens(data, size);
#else
  c = from_tokens(data, size);
#endif
  check(c);
  return 0;
}
