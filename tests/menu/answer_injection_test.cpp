// Typed answers against the shells that run kt.bat: in every quoting context the batch lines can
// give them, a hostile answer runs nothing, and the command receives exactly what was typed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/batch/batch_translation.h"
#include "platform/pc/cp437.h"
#include "platform/dos/dos_files.h"
#include "platform/batch/sh_text.h"
#include "menu/runner.h"
#include "runner_fixture.h"

namespace kestro::testing {
namespace {

// What the shell makes of kt.bat, translated as the command interpreter runs it: its output, run
// in the test's directory by the given shell.
std::string run_in_shell(const std::filesystem::path& dir, const std::string& kt, const char* shell) {
  const std::string script = (dir / "line.sh").string();
  FILE* f = std::fopen(script.c_str(), "w");
  std::fputs(platform::translate_batch(kt, platform::drive_table(), "").c_str(), f);
  std::fclose(f);
  const std::string command =
      "cd '" + dir.string() + "' && " + shell + " line.sh 2>&1 </dev/null";
  std::string out;
  // A machine too busy to start a process for a moment says nothing of the batch: it runs again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    out.clear();
    FILE* p = popen(command.c_str(), "r");
    char chunk[256];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    pclose(p);
    if (out.find("Cannot fork") == std::string::npos && out.find("fork: ") == std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return out;
}

// Which answers a context may refuse.
enum class Refuses {
  nothing,    // every answer goes in
  non_plain,  // only plain text is certain there
  non_plain_or_option,  // plain text that does not start like an option
  non_number,  // arithmetic: numbers go in, nothing else does
  non_plain_or_slash,  // plain text without "/" (bash's ${x/pattern/string})
  non_ascii,   // plain text of ASCII characters (a locale whose characters may end in "\")
  everything   // nothing can go in (a here-document's delimiter)
};

struct Context {
  const char* name;
  const char* lines;  // the batch lines, each starting with "\"
  // What the command prints around the answer, in dash and in bash; null where only the fact
  // that nothing ran counts (unquoted backquotes split the answer into words).
  const char* before;
  const char* after;
  Refuses refuses = Refuses::nothing;
  const char* bash_before = nullptr;  // where bash prints something else in front
  bool as_root = false;  // the values are compared only where the test runs as root (su, sg)
};

const std::string kLongLine =
    "\\echo 'Searching the staff handbook for the word you typed; this can take a little while, "
    "please wait' >/dev/null";

const Context kContexts[] = {
    {"word", "\\printf '[%s]' %1", "[", "]"},
    {"double quotes", "\\printf '[%s]' \"%1\"", "[", "]"},
    {"single quotes", "\\printf '[%s]' '%1'", "[", "]"},
    {"inside a word", "\\printf '[%s]' x%1y", "[x", "y]"},
    {"command substitution", "\\printf '[%s]' \"$(printf '%s' %1)\"", "[", "]"},
    {"backquotes in double quotes", "\\printf '[%s]' \"`printf '%s' %1`\"", "[", "]"},
    {"backquotes", "\\printf '[%s]' `printf '%s' %1`", nullptr, nullptr},
    {"after a backslash", "\\printf '[%s]' \\%1", "[\\", "]"},
    {"after a dollar", "\\printf '[%s]' $%1", "[$", "]", Refuses::non_plain},
    {"after a dollar in double quotes", "\\printf '[%s]' \"$%1\"", "[$", "]"},
    {"after a name", "\\x=1; printf '[%s]' \"$x%1\"", "[1", "]"},
    {"arithmetic", "\\printf '[%s]' $((%1))", "[", "]", Refuses::non_number},
    {"arithmetic command", "\\((%1)) || :", nullptr, nullptr, Refuses::non_number},
    {"quote over two lines", "\\printf '[%s]' 'a\n\\%1'", "[a\n", "]"},
    {"double quotes over two lines", "\\printf '[%s]' \"a\n\\%1\"", "[a\n", "]"},
    {"quote in a comment", "\\: # it's %\n\\printf '[%s]' %1", "[", "]"},
    {"here-document", "\\cat <<EOF\n\\[%1]\n\\EOF", "[", "]\n"},
    // bash ends a document inside a substitution at a line that begins with its delimiter,
    // dash only at the delimiter alone: an answer on such a line cannot be placed, nor after.
    {"on the line that ends a here-document in a substitution", "\\echo $(<<EOF\n\\EOF)%1",
     nullptr, nullptr, Refuses::everything},
    {"after the line that ends a here-document in a substitution",
     "\\echo $(<<EOF\n\\EOF)\n\\printf '[%s]' %1", nullptr, nullptr, Refuses::non_plain},
    {"a line of a here-document in a substitution",
     "\\printf '%s' \"$(cat <<EOF\n\\[%1]\n\\EOF\n\\)\"", "[", "]"},
    {"here-document, quoted", "\\cat <<'EOF'\n\\[%1]\n\\EOF", "[", "]\n"},
    {"here-document, tabs taken off", "\\cat <<-EOF\n\\\t[%1]\n\\\tEOF", "[", "]\n"},
    {"case in a command substitution",
     "\\printf '[%s]' \"$(case a in a) printf '%s' %1;; esac)\"", "[", "]"},
    {"dollar-quotes", "\\printf '[%s]' $'%1'", "[$", "]", Refuses::non_plain, "["},
    {"after a line of 96 characters and more", nullptr, "[", "]"},
    {"parameter default", "\\printf '[%s]' ${unset:-%1}", "[", "]"},
    {"parameter default in double quotes", "\\printf '[%s]' \"${unset:-%1}\"", "[", "]",
     Refuses::non_plain},
    {"parameter alternative", "\\v=1; printf '[%s]' \"${v:+%1}\"", "[", "]", Refuses::non_plain},
    {"parameter assigned", "\\printf '[%s]' \"${fresh:=%1}\"", "[", "]", Refuses::non_plain},
    {"parameter pattern", "\\v=abc; printf '[%s]' \"${v#%1}\"", nullptr, nullptr},
    {"sh -c in single quotes", "\\sh -c 'printf \"[%s]\" %1'", "[", "]"},
    {"sh -c in double quotes", "\\sh -c \"printf '[%s]' %1\"", "[", "]"},
    {"bash -c, answer in double quotes", "\\bash -c 'printf \"[%s]\" \"%1\"'", "[", "]"},
    {"sh -c in sh -c", "\\sh -c \"sh -c 'printf \\\"[%s]\\\" %1'\"", "[", "]"},
    {"sh -ec with options", "\\sh -e -c 'printf \"[%s]\" %1' name", "[", "]"},
    {"eval of words", "\\eval printf \"'[%s]'\" %1", "[", "]"},
    {"eval of a string", "\\eval \"printf '[%s]' %1\"", "[", "]"},
    {"env before sh -c", "\\env LC_ALL=C sh -c 'printf \"[%s]\" %1'", "[", "]"},
    {"timeout before sh -c", "\\timeout 5 sh -c 'printf \"[%s]\" %1'", "[", "]"},
    {"xargs sh -c", "\\xargs sh -c 'printf \"[%s]\" %1' </dev/null", "[", "]"},
    {"find -exec sh -c", "\\find . -maxdepth 0 -exec sh -c 'printf \"[%s]\" %1' \\;", "[", "]"},
    {"trap", "\\trap 'printf \"[%s]\" %1' EXIT", "[", "]"},
    {"the answer passed as data", "\\sh -c 'printf \"[%s]\" \"$1\"' sh %1", "[", "]"},
    {"pipe into a shell", "\\echo \"printf '[%s]' %1\" | sh", nullptr, nullptr, Refuses::non_plain},
    {"here-document into a shell", "\\sh <<EOF\n\\printf '[%s]' %1\n\\EOF", nullptr, nullptr,
     Refuses::non_plain},
    {"variable into sh -c", "\\x=%1; sh -c \"printf '[%s]' $x\"", nullptr, nullptr,
     Refuses::non_plain},
    // Found by fuzzing.
    {"malformed backquotes", "\\`)\"`'$printf '<%s>\\n' printf '<%s>\\n'  %1'<<", nullptr, nullptr,
     Refuses::non_plain},
    {"here-document delimiter in backquotes", "\\<<`;%]%2", nullptr, nullptr, Refuses::everything},
    {"line after a here-document whose delimiter a backslash joins to the line before",
     "\\cat <<EOF >/dev/null\n\\x\\\n\\EOF\n\\printf '[%s]' %1", nullptr, nullptr, Refuses::non_plain},
    {"here-document into a shell after a document read before", "\\cat <<E >/dev/null\n\\x\n\\E\n\\sh <<EOF\n\\printf '[%s]' %1\n\\EOF",
     nullptr, nullptr, Refuses::non_plain},
    {"pipe into a shell on the next line", "\\echo \"printf '[%s]' %1\" |\n\\sh", nullptr, nullptr,
     Refuses::non_plain},
    {"here-document of a pipeline that a shell on a later line ends",
     "\\cat <<EOF |\n\\printf '[%s]' %1\n\\EOF\n\\sh", nullptr, nullptr, Refuses::non_plain},
    {"command after a delimiter with backquotes", "\\<<'EOF'` ]]`eval %1`", nullptr, nullptr,
     Refuses::non_plain},
    {"here-string with a tab", "\\  <<<\t-`%1%1", nullptr, nullptr, Refuses::non_plain},
    {"command named by an expansion", "\\x=eval; $x printf \"'[%s]'\" %1", "[", "]",
     Refuses::non_plain},
    {"command named in a parameter default", "\\${unset:-eval printf \"'[%s]'\" %1}", nullptr,
     nullptr, Refuses::non_plain},
    {"parameter default as a command text", "\\sh -c ${unset:-%1}x", nullptr, nullptr,
     Refuses::non_plain_or_option},
    {"parameter default in a here-string into a shell", "\\sh <<< \"${unset:-%1}\"", nullptr,
     nullptr, Refuses::non_plain},
    {"parameter default in an arithmetic test", "\\[[ ${unset:-%1} -eq 1 ]] || :", nullptr,
     nullptr, Refuses::non_number},
    {"descriptor duplicated to an answer", "\\printf '[%s]' x >&%1", nullptr, nullptr,
     Refuses::non_plain},
    {"empty set of options before the command text", "\\sh -c + 'printf \"[%s]\" %1'", "[", "]"},
    {"a descriptor's redirection among the words of eval",
     "\\eval 2>&1 eval printf \"\\\"'[%s]'\\\"\" %1", "[", "]"},
    {"after a redirection that sh reads as a command put in the background",
     "\\printf '[%s]' x &>/dev/null eval printf \"'[%s]'\" %1", nullptr, nullptr,
     Refuses::non_plain},
    {"here-document into a wrapped command named by an expansion",
     "\\nohup $unset sh <<EOF\n\\printf '[%s]' %1\n\\EOF", nullptr, nullptr, Refuses::non_plain},
    // What a substitution prints where a word is more than data.
    {"substitution as a command text", "\\sh -c \"$(echo %1)\"", nullptr, nullptr, Refuses::non_plain},
    {"backquotes as a command text", "\\sh -c \"`echo %1`\"", nullptr, nullptr, Refuses::non_plain},
    {"substitution in arithmetic", "\\printf '[%s]' $(( $(echo %1) )) || :", nullptr, nullptr,
     Refuses::non_plain},
    {"substitution naming printf's variable", "\\printf -v \"$(echo %1)\" x || :", nullptr, nullptr,
     Refuses::non_plain},
    {"substitution in an arithmetic test", "\\[[ $(echo %1) -eq 1 ]] || :", nullptr, nullptr,
     Refuses::non_plain},
    {"substitution in a here-string into a shell", "\\sh <<< \"$(echo %1)\"", nullptr, nullptr,
     Refuses::non_plain},
    // Process substitutions, which bash reads and sh does not.
    {"process substitution read as a script", "\\bash <(echo %1)", nullptr, nullptr,
     Refuses::non_plain},
    {"process substitution sourced", "\\. <(echo %1)", nullptr, nullptr, Refuses::non_plain},
    {"process substitution into a shell's input", "\\sh < <(echo %1)", nullptr, nullptr,
     Refuses::non_plain},
    {"output into a process substitution", "\\echo %1 > >(sh)", nullptr, nullptr, Refuses::non_plain},
    {"a here-string into a shell whose script is a descriptor", "\\sh /dev/fd/3 3<<< %1", nullptr,
     nullptr, Refuses::non_plain},
    {"a pipe into a shell whose script is its input", "\\echo %1 | sh /dev/stdin", nullptr, nullptr,
     Refuses::non_plain},
    {"a here-string kept by exec for a shell", "\\exec 3<<<%1; sh <&3", nullptr, nullptr,
     Refuses::non_plain},
    {"output kept going into a process substitution", "\\exec > >(sh)\n\\echo %1", nullptr, nullptr,
     Refuses::non_plain},
    {"lines after a here-document delimiter with a line end in it",
     "\\cat <<-\"\n\\\"\n\\\n\\\n\\%1", nullptr, nullptr, Refuses::non_plain},
    {"process substitution read as data", "\\cat <(printf '[%s]' %1)", nullptr, nullptr},
    // bash's arrays, which sh does not have.
    {"subscript in an array assignment", "\\a=([%1]=x)", nullptr, nullptr, Refuses::non_number},
    {"element of an array assignment", "\\a=(%1 x)", nullptr, nullptr},
    {"the line after an operator in an array assignment", "\\a=(>/dev/null \"\n\\%1", nullptr,
     nullptr, Refuses::non_plain},
    // A DOS file converted twice or more: the carriage returns left before the line end go, and
    // the backslash then joins the next line to eval's words.
    {"the line after a backslash and a carriage return",
     "\\eval printf \"'[%s]'\" \\\r\r\n\\%1", "[", "]"},
    {"the line after a backslash and two carriage returns",
     "\\eval printf \"'[%s]'\" \\\r\r\r\n\\%1", "[", "]"},
    {"a shell run by a command not known here", "\\w() { \"$@\"; }; w sh -c 'printf \"[%s]\" %1'", "[",
     "]", Refuses::non_plain},
    {"a command an alias stands for", "\\alias e=eval\n\\e printf \"'[%s]'\" %1", nullptr, nullptr,
     Refuses::non_plain},
    // Variables whose values the shells run.
    {"the file BASH_ENV names", "\\BASH_ENV=%1 bash -c true", nullptr, nullptr, Refuses::non_plain},
    {"BASH_ENV set from a variable", "\\x=%1; export BASH_ENV=\"$x\"; bash -c true", nullptr,
     nullptr, Refuses::non_plain},
    // bash evaluates a variable's value where arithmetic or an indirection names it.
    {"arithmetic loop", "\\for ((i=0;i<%1;i++)); do :; done", nullptr, nullptr, Refuses::non_number},
    {"a variable that arithmetic reads", "\\x=%1; : $((x))", nullptr, nullptr, Refuses::non_plain},
    {"a variable that a loop's arithmetic reads", "\\x=%1; for ((i=0;i<x;i++)); do :; done",
     nullptr, nullptr, Refuses::non_plain},
    {"a variable named by an indirection", "\\x=%1; : \"${!x}\"", nullptr, nullptr,
     Refuses::non_plain},
    {"a variable compared as a number", "\\x=%1; [[ $x -eq 1 ]] || :", nullptr, nullptr,
     Refuses::non_plain},
    {"a variable naming printf's variable", "\\x=%1; printf -v \"$x\" y 2>/dev/null || :", nullptr,
     nullptr, Refuses::non_plain},
    {"a variable whose name is tested", "\\x=%1; [[ -v $x ]] || :", nullptr, nullptr,
     Refuses::non_plain},
    {"a variable expanded as a prompt", "\\x=%1; : \"${x@P}\"", nullptr, nullptr, Refuses::non_plain},
    {"the name a reference stands for", "\\declare -n r=%1 2>/dev/null; echo \"$r\" >/dev/null",
     nullptr, nullptr, Refuses::non_plain},
    // A command text that begins with an expansion which may hold an answer, wherever a shell is
    // run: what the variable, the array or the function's argument holds runs as code.
    {"a command text held in a variable", "\\cmd=\"printf '[%s]' %1\"\n\\sh -c \"$cmd\"", "[", "]",
     Refuses::non_plain},
    {"a variable as the command text", "\\x=%1; sh -c \"$x\"", nullptr, nullptr, Refuses::non_plain},
    {"a variable as the command text, unquoted", "\\x=%1; sh -c $x", nullptr, nullptr,
     Refuses::non_plain},
    {"a braced variable as the command text", "\\x=%1; bash -c \"${x}\"", nullptr, nullptr,
     Refuses::non_plain},
    {"a variable that begins the command text", "\\x=%1; dash -c \"$x;\"", nullptr, nullptr,
     Refuses::non_plain},
    {"a substitution of a variable as the command text", "\\x=%1; sh -c \"$(echo $x)\"", nullptr,
     nullptr, Refuses::non_plain},
    {"a function's argument as the command text", "\\f() { sh -c \"$1\"; }; f \"printf '[%s]' %1\"",
     "[", "]", Refuses::non_plain},
    {"lines read from a pipe as command texts",
     "\\echo \"printf '[%s]' %1\" | while read -r l; do sh -c \"$l\"; done", "[", "]",
     Refuses::non_plain},
    {"a variable as su's command text", "\\x=%1; su -c \"$x\" root", nullptr, nullptr,
     Refuses::non_plain},
    // Options in clusters, with values, and programs that take a command as a word of its own.
    {"su -mc", "\\su -mc 'printf \"[%s]\" %1' root", "[", "]", Refuses::nothing, nullptr, true},
    {"su -pc", "\\su -pc 'printf \"[%s]\" %1' root", "[", "]", Refuses::nothing, nullptr, true},
    {"su, the user before -c", "\\su root -c 'printf \"[%s]\" %1'", "[", "]", Refuses::nothing,
     nullptr, true},
    {"su, the words after the user", "\\su -c 'printf \"[%s]\" \"$0\"' root %1", "[", "]",
     Refuses::non_plain_or_option, nullptr, true},
    {"script -qc", "\\script -qc \"printf '[%s]' %1\" /dev/null >/dev/null", nullptr, nullptr},
    {"script -qec", "\\script -qec 'printf \"[%s]\" %1' /dev/null >/dev/null", nullptr, nullptr},
    {"runuser -u USER -- bash -lc",
     "\\runuser -u root -- bash --noprofile -lc 'printf \"[%s]\" %1' 2>/dev/null", "[", "]",
     Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -ec", "\\runuser -u root -- bash -ec 'printf \"[%s]\" %1'", "[", "]",
     Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -ce", "\\runuser -u root -- bash -ce 'printf \"[%s]\" %1'", "[", "]",
     Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -vc", "\\runuser -u root -- bash -vc 'printf \"[%s]\" %1' 2>/dev/null",
     "[", "]", Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -ac", "\\runuser -u root -- bash -ac 'printf \"[%s]\" %1'", "[", "]",
     Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -euc", "\\runuser -u root -- bash -euc 'printf \"[%s]\" %1'", "[",
     "]", Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -c -e", "\\runuser -u root -- bash -c -e 'printf \"[%s]\" %1'", "[",
     "]", Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -c --", "\\runuser -u root -- bash -c -- 'printf \"[%s]\" %1'", "[",
     "]", Refuses::nothing, nullptr, true},
    {"runuser -u USER -- bash -xc", "\\runuser -u root -- bash -xc 'printf \"[%s]\" %1' 2>/dev/null",
     "[", "]", Refuses::nothing, nullptr, true},
    {"sg GROUP with the command as its word", "\\sg root 'printf \"[%s]\" %1'", "[", "]",
     Refuses::nothing, nullptr, true},
    // The command text sg or flock hands to sh -c may read its input as code.
    {"a here-document into sg's command text", "\\sg root -c sh <<EOF\n\\printf '[%s]' %1\n\\EOF",
     "[", "]", Refuses::non_plain, nullptr, true},
    {"a pipe into flock's command text", "\\printf '[%s]' %1 | flock f -c sh", nullptr, nullptr,
     Refuses::non_plain},
    {"sg GROUP -c", "\\sg root -c 'printf \"[%s]\" %1'", "[", "]", Refuses::nothing, nullptr, true},
    // A shell for the group reads the input; so does sudo -s after an option's value, and env -S
    // splits its text into a command there.
    {"a command text inside the expansion that names xargs's command",
     "\\xargs ${x:-sh -c %1} </dev/null", nullptr, nullptr, Refuses::non_plain_or_option},
    // Programs that hand a value of theirs to sh -c.
    {"git's alias", "\\git -c alias.x=\"!printf [%s] %1\" x 2>/dev/null || :", nullptr, nullptr,
     Refuses::non_plain},
    {"tar's --to-command",
     "\\echo x > f; tar -cf a.tar f; tar --to-command=\"printf [%s] %1\" -xf a.tar 2>/dev/null || :",
     nullptr, nullptr, Refuses::non_plain},
    {"git's ssh command",
     "\\GIT_SSH_COMMAND=\"printf [%s] %1\" git ls-remote ssh://host/repo >/dev/null 2>&1 || :",
     nullptr, nullptr, Refuses::non_plain},
    {"a pipe into newgrp", "\\echo %1 | newgrp >/dev/null 2>&1 || :", nullptr, nullptr,
     Refuses::non_plain},
    {"env -S after an option's value", "\\env -u X -S \"sh -c 'printf [%s] %1'\"", nullptr, nullptr,
     Refuses::non_plain},
    // bash expands the word list of compgen -W, and runs the command of -C and mapfile's callback.
    {"compgen's word list", "\\compgen -W \"x %1\" >/dev/null 2>&1 || :", nullptr, nullptr,
     Refuses::non_plain},
    {"compgen's command", "\\compgen -C %1 x >/dev/null 2>&1 || :", nullptr, nullptr,
     Refuses::non_plain},
    // sh has no [[: a pipe or a line end inside one ends the command for sh alone.
    {"a pipe inside [[", "\\[[ x |[[ y\n\\eval printf %1 2>/dev/null", nullptr, nullptr,
     Refuses::non_plain},
    {"a line end inside [[ after a pipe", "\\echo x | [[ -n y\n\\eval printf %1 2>/dev/null",
     nullptr, nullptr, Refuses::non_plain},
    {"the word compgen hands its command", "\\compgen -C eval %1 >/dev/null 2>&1 || :", nullptr,
     nullptr, Refuses::non_plain},
    {"a variable in compgen's word list", "\\x=%1; compgen -W \"$x\" >/dev/null 2>&1 || :", nullptr,
     nullptr, Refuses::non_plain},
    {"mapfile's callback", "\\echo x | mapfile -t -C \"echo %1\" -c 1 a >/dev/null 2>&1 || :", nullptr,
     nullptr, Refuses::non_plain},
    {"a line mapfile hands its callback",
     "\\echo %1 | mapfile -C eval -c 1 a >/dev/null 2>&1 || :", nullptr, nullptr, Refuses::non_plain},
    {"a here-string mapfile hands its callback",
     "\\readarray -t -C eval -c 1 a <<< %1 >/dev/null 2>&1 || :", nullptr, nullptr,
     Refuses::non_plain},
    {"a variable in mapfile's callback",
     "\\x=%1; echo x | mapfile -t -C \"echo $x\" -c 1 a >/dev/null 2>&1 || :", nullptr, nullptr,
     Refuses::non_plain},
    {"unshare", "\\unshare -r sh -c 'printf \"[%s]\" %1' 2>/dev/null || :", nullptr, nullptr},
    {"setpriv", "\\setpriv --no-new-privs sh -c 'printf \"[%s]\" %1'", "[", "]"},
    {"flock FILE", "\\flock lock.file sh -c 'printf \"[%s]\" %1'", "[", "]"},
    {"chroot DIR", "\\chroot / sh -c 'printf \"[%s]\" %1' 2>/dev/null || :", nullptr, nullptr},
    // Pipes into compound commands, and from them.
    {"pipe into a subshell that runs a shell", "\\echo %1 | (sh)", nullptr, nullptr,
     Refuses::non_plain},
    // What the batch wrote into a file, a shell may read as its commands.
    {"a file the batch wrote, as a shell's input", "\\printf '%s\\n' %1 > f; sh < f", nullptr, nullptr,
     Refuses::non_plain},
    {"a file the batch wrote, through a pipe into a shell", "\\printf '%s\\n' %1 > f; cat f | sh",
     nullptr, nullptr, Refuses::non_plain},
    {"a file the batch wrote, as the words of xargs -a", "\\printf '%s\\n' %1 > f; xargs -a f sh -c",
     nullptr, nullptr, Refuses::non_plain},
    {"a file the batch wrote, as a script find names",
     "\\printf '%s\\n' %1 > f; find . -maxdepth 1 -name f -exec sh {} \\;", nullptr, nullptr,
     Refuses::non_plain},
    {"a pipe into a shell that find runs", "\\echo %1 | find . -maxdepth 0 -exec sh \\;", nullptr,
     nullptr, Refuses::non_plain},
    {"here-string into a compound command that runs a shell", "\\{ sh; } <<< %1", nullptr, nullptr,
     Refuses::non_plain},
    {"process substitution read by a subshell that runs a shell", "\\(sh) < <(printf '%s\\n' %1)",
     nullptr, nullptr, Refuses::non_plain},
    {"pipe into an if that runs a shell", "\\echo %1 | if true; then sh; fi", nullptr, nullptr,
     Refuses::non_plain},
    {"pipe into a group that runs a shell", "\\echo %1 | { sh; }", nullptr, nullptr,
     Refuses::non_plain},
    {"pipe from a group into a shell", "\\{ echo %1; } | sh", nullptr, nullptr, Refuses::non_plain},
    {"pipe from a subshell into a shell", "\\(echo %1) | sh", nullptr, nullptr, Refuses::non_plain},
    {"pipe into a subshell that runs none", "\\printf '[%s]' %1 | (cat)", "[", "]"},
    {"pipe into a function", "\\f() { cat; }; printf '[%s]' %1 | f", "[", "]", Refuses::non_plain},
    // A file the batch writes, which a shell then reads as a script.
    {"a script written by the batch", "\\printf '%s\\n' %1 > kt.sh\n\\sh kt.sh", nullptr, nullptr,
     Refuses::non_plain},
    {"a script sourced after tee wrote it", "\\echo %1 | tee kt.sh >/dev/null; . ./kt.sh", nullptr,
     nullptr, Refuses::non_plain},
    {"a script's output kept in a file", "\\sh -c 'printf \"[%s]\" \"$1\"' sh %1 > out.txt; cat out.txt",
     "[", "]"},
    // bash's integer variables evaluate what is assigned to them.
    {"read into an integer variable", "\\declare -i n=0 2>/dev/null; read -r n <<< %1 || :", nullptr,
     nullptr, Refuses::non_number},
    {"added to an integer variable", "\\declare -i n=1 2>/dev/null; n+=%1", nullptr, nullptr,
     Refuses::non_number},
    {"assigned to an integer variable", "\\typeset -i n 2>/dev/null; n=%1", nullptr, nullptr,
     Refuses::non_number},
    // What the reading cannot follow may do anything with an answer met before it or after.
    {"an integer variable given by an eval nested past the reading",
     "\\eval eval eval eval eval eval declare -i n=1 2>/dev/null; n+=%1", nullptr, nullptr,
     Refuses::non_plain},
    {"a variable handed to a shell after a document the reading cannot end",
     "\\x=%1; cat <<\"$y\" >/dev/null\n\\$y\n\\sh -c \"$x\"", nullptr, nullptr, Refuses::non_plain},
    {"a shell's command text after an array opened among the elements of another",
     "\\a=(x b=(y\n\\sh -c x.%1 2>/dev/null", nullptr, nullptr, Refuses::non_plain},
    // bash's arrays and pattern replacement.
    {"a command array", "\\cmd=(sh -c 'printf \"[%s]\" %1') 2>/dev/null; \"${cmd[@]}\"", nullptr,
     nullptr, Refuses::non_plain},
    {"a pattern to replace", "\\x=abc; printf '[%s]' \"${x/%1/Z}\" 2>/dev/null", nullptr, nullptr,
     Refuses::non_plain_or_slash},
    // A locale whose characters may end in a backslash byte.
    {"after the batch sets such a locale", "\\LANG=zh_CN.GBK; printf '[%s]' \"%1\"", "[", "]",
     Refuses::non_ascii},
};

const char* const kAnswers[] = {
    "x; touch injected",
    "$(touch injected)",
    "`touch injected`",
    "a'b\"c\\d",
    "' ; touch injected ; '",
    "\" ; touch injected ; \"",
    "\\' ; touch injected ; : \\'",
    "'; touch injected #",
    "0)) ; touch injected #",
    "}; touch injected; {",
    "\\",
    "*",
    "~",
    "(touch injected)",
    "{a,b}",
    "$HOME",
    "a b",
    "EOF",
    "#x",
    "-x",
    "report.txt",
    "42",
    "caf\x82",      // café as the field holds it, in code page 437
    "caf\xC3\xA9",  // the box characters these bytes are in code page 437
    "a[$(touch injected)]",  // bash runs the subscript of a name it evaluates
    "a/b",
    "x; sh -c 'touch injected'",
    "",
};

std::string context_lines(const Context& c) {
  if (c.lines == nullptr) return kLongLine + "\n\\printf '[%s]' %1";
  return c.lines;
}

bool allowed_refusal(const Context& c, const std::string& answer) {
  switch (c.refuses) {
    case Refuses::nothing: return false;
    case Refuses::non_plain:
      return !platform::plain_text(platform::cp437_to_utf8(answer)) || answer.empty();
    case Refuses::non_plain_or_option:
      return !platform::plain_text(platform::cp437_to_utf8(answer)) || answer.empty() ||
             answer[0] == '-';
    case Refuses::non_number: return !platform::arithmetic_number(answer);
    case Refuses::non_plain_or_slash:
      return !platform::plain_text(platform::cp437_to_utf8(answer)) || answer.empty() ||
             answer.find('/') != std::string::npos;
    case Refuses::non_ascii:
      for (char ch : answer) {
        if (static_cast<unsigned char>(ch) >= 0x80) return true;
      }
      return !platform::plain_text(answer) || answer.empty();
    case Refuses::everything: return true;
  }
  return false;
}

// A context by its name, where a test names its parameter.
void PrintTo(const Context& c, std::ostream* os) { *os << c.name; }

// Programs that run a shell behind them, which a command text held in a variable reaches.
const char* const kWrappers[] = {
    "nohup",     "exec", "command", "env", "timeout 5", "sudo -u root", "find . -maxdepth 0 -exec",
    "busybox",   "xargs"};

class AnswerInjection : public RunnerTest {
 protected:
  void check(const Context& c);
};

class InContext : public AnswerInjection, public ::testing::WithParamInterface<Context> {};
class BehindAWrapper : public AnswerInjection, public ::testing::WithParamInterface<const char*> {};

// Every answer in one context, run through dash and bash.
TEST_P(InContext, NoTypedAnswerRunsAsACommandAndEachArrivesAsTyped) { check(GetParam()); }

TEST_P(BehindAWrapper, NoTypedAnswerRunsAsACommandAndEachArrivesAsTyped) {
  const std::string wrapper = GetParam();
  const bool find = wrapper.rfind("find", 0) == 0, xargs = wrapper == "xargs";
  const std::string lines = "\\x=%1; " + wrapper + " sh -c \"$x\"" + (find ? " \\;" : "") +
                            (xargs ? " </dev/null" : "") + " 2>/dev/null";
  check(Context{wrapper.c_str(), lines.c_str(), nullptr, nullptr, Refuses::non_plain});
}

void AnswerInjection::check(const Context& c) {
  const bool compare = c.before != nullptr && (!c.as_root || geteuid() == 0);
  for (const char* answer : kAnswers) {
    SCOPED_TRACE(std::string(c.name) + " with [" + answer + "]");
    reset_globals();
    use_machine(false);
    load(std::string("~M\n:A\n") + context_lines(c) + "\n!\n");
    give_answer(1, answer, true);
    give_answer(2, answer, true);
    m().keys(" ");
    const uint8_t result = menu::run_choice(0, 0);
    if (result == 1) {
      EXPECT_TRUE(allowed_refusal(c, answer)) << "refused";
      EXPECT_NE(m().row_text(12).find("An answer cannot go safely into a command line"),
                std::string::npos);
      EXPECT_EQ(kt_bat(), "");
      continue;
    }
    ASSERT_EQ(result, 0);
    EXPECT_FALSE(c.refuses == Refuses::non_number && !platform::arithmetic_number(answer));
    const std::string kt = kt_bat();
    for (const char* shell : {"dash", "bash"}) {
      const std::string out = run_in_shell(dir(), kt, shell);
      EXPECT_FALSE(file_exists("injected")) << shell << " ran kt.bat:\n" << kt;
      std::filesystem::remove(path("injected"));
      std::filesystem::remove(path("fresh"));
      if (!compare) continue;
      const std::string before = std::string(shell) == "bash" && c.bash_before != nullptr
                                     ? c.bash_before
                                     : c.before;
      // The command gets the answer in UTF-8, as the user read it on the screen.
      EXPECT_EQ(out, before + platform::cp437_to_utf8(answer) + c.after)
          << shell << " ran kt.bat:\n" << kt;
    }
  }
}

// The context's name as a test's: letters and digits, the rest as "_".
std::string context_name(const Context& context) {
  std::string name;
  for (const char* c = context.name; *c != '\0'; ++c) {
    const bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    name += alnum ? *c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Contexts, InContext, ::testing::ValuesIn(kContexts),
                         [](const ::testing::TestParamInfo<Context>& param) {
                           return context_name(param.param);
                         });

INSTANTIATE_TEST_SUITE_P(Wrappers, BehindAWrapper, ::testing::ValuesIn(kWrappers),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return context_name(Context{param.param, nullptr, nullptr, nullptr});
                         });

TEST_F(RunnerTest, AnswerThatWouldEndAHereDocumentIsRefused) {
  load("~M\n:A\n\\cat <<EOF\n\\%1\n\\rm -f precious\n\\EOF\n!\n");
  give_answer(1, "EOF", true);
  m().keys(" ");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_EQ(kt_bat(), "");
}

TEST_F(RunnerTest, PlainAnswersGoInWhereOtherAnswersWouldBeRefused) {
  // A multi-line quote, a here-document, dollar-quotes, case in $( ): each once refused all.
  const char* const lines[] = {
      "\\printf '[%s]' 'a\n\\%1'",
      "\\cat <<EOF\n\\%1\n\\EOF",
      "\\printf '[%s]' $'%1'",
      "\\printf '[%s]' \"$(case a in a) printf '%s' %1;; esac)\"",
  };
  for (const char* line : lines) {
    reset_globals();
    load(std::string("~M\n:A\n") + line + "\n!\n");
    give_answer(1, "abc", true);
    EXPECT_EQ(menu::run_choice(0, 0), 0) << line;
  }
}

TEST_F(RunnerTest, EmptyAnswerStillCountsWhereTheWordsOfAnotherShellAreCounted) {
  // Dropped, the empty answer would make the second one the command text of sh -c.
  load("~M\n:A\n\\sh -c %1 %2\n\\cp %1 %2\n!\n");
  give_answer(1, "", true);
  give_answer(2, "report.txt", true);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "sh -c '' report.txt\ncp '' report.txt\n");
}

struct EmptyCase {
  const char* line;
  const char* out;  // what dash and bash print with the answer empty
};

// An empty answer is one empty word, as typed: a test of it is false, a search for it finds
// every line.
TEST_F(RunnerTest, EmptyAnswerIsOneEmptyWord) {
  write_file("handbook.txt", "first\nsecond\n");
  const EmptyCase cases[] = {
      {"\\test -n %1 && echo \"given: %1\" || echo none", "none\n"},
      {"\\grep -c -- %1 handbook.txt", "2\n"},
      {"\\printf '[%s]' %1 x", "[][x]"},
      {"\\printf '[%s]' %1.txt", "[.txt]"},
      {"\\printf '[%s]' %1~", "[~]"},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.line);
    reset_globals();
    use_machine(false);
    load(std::string("~M\n:A\n") + c.line + "\n!\n");
    give_answer(1, "", true);
    ASSERT_EQ(menu::run_choice(0, 0), 0);
    for (const char* shell : {"dash", "bash"}) EXPECT_EQ(run_in_shell(dir(), kt_bat(), shell), c.out) << shell;
  }
}

// bash joins the lines of a document that a backslash continues before it looks for the
// delimiter: answers that make it there are refused, wherever they stand on the lines.
TEST_F(RunnerTest, AnswersThatJoinLinesOfADocumentIntoItsDelimiterAreRefused) {
  const char* const answers[][3] = {{"E", "OF", "x; touch injected"}, {"EO", "F", "y"}, {"", "EOF", "z"}};
  for (const auto& a : answers) {
    SCOPED_TRACE(std::string(a[0]) + "|" + a[1]);
    reset_globals();
    use_machine(false);
    load("~M\n:A\n\\cat <<EOF\n\\%1\\\n\\%2\n\\X %3\n\\EOF\n!\n");
    for (int i = 0; i < 3; ++i) give_answer(i + 1, a[i], true);
    m().keys(" ");
    EXPECT_EQ(menu::run_choice(0, 0), 1);
    EXPECT_EQ(kt_bat(), "");
  }
  reset_globals();
  use_machine(false);
  load("~M\n:A\n\\cat <<EOF\n\\%1\\\n\\%2\n\\X %3\n\\EOF\n!\n");
  for (int i = 0; i < 3; ++i) give_answer(i + 1, "a", true);
  ASSERT_EQ(menu::run_choice(0, 0), 0);
  for (const char* shell : {"dash", "bash"}) EXPECT_EQ(run_in_shell(dir(), kt_bat(), shell), "aa\nX a\n") << shell;
}

// In GBK, Big5 or Shift-JIS the byte before a backslash written in may be read with it as one
// character: there only plain answers of ASCII characters go in.
TEST_F(RunnerTest, LocaleWhoseCharactersMayEndInABackslashTakesOnlyPlainAsciiAnswers) {
  const char* const locales[] = {"zh_CN.GBK", "zh_TW.Big5", "ja_JP.SJIS", "zh_CN.GB18030"};
  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    setenv("LC_ALL", locale, 1);
    for (const char* answer : {"\xCD$(touch injected)", "caf\x82", "report.txt"}) {
      reset_globals();
    use_machine(false);
      load("~M\n:A\n\\printf '[%s]' \"%1\"\n!\n");
      give_answer(1, answer, true);
      m().keys(" ");
      EXPECT_EQ(menu::run_choice(0, 0), std::string(answer) == "report.txt" ? 0 : 1) << answer;
    }
    unsetenv("LC_ALL");
  }
}

TEST_F(RunnerTest, EmptyAnswerAsARedirectionTargetIsNoSyntaxError) {
  load("~M\n:A\n\\sort data > %1\n!\n");
  give_answer(1, "", true);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "sort data > ''\n");
}

}  // namespace
}  // namespace kestro::testing
