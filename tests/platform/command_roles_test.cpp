#include "platform/batch/command_roles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kestro::testing {
namespace {

using platform::CommandWord;
using platform::WordRole;

std::vector<CommandWord> words_of(const char* text) {
  std::vector<CommandWord> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) {
    const bool unknown = w == "?" || w == "$";
    words.push_back(CommandWord{unknown ? "" : w, !unknown, w == "$"});
  }
  return words;
}

struct RoleCase {
  // The words before; "?" stands for one that cannot be known, "$" for unquoted expansions alone,
  // which may come to no word at all.
  const char* words;
  char first;         // the next word's first character
  WordRole role;
};

const RoleCase kRoles[] = {
    {"cp", 'x', WordRole::data},
    {"sh -c", 'e', WordRole::code},
    {"sh -c", '-', WordRole::option},
    {"sh -c", platform::kStartsWithAnswer, WordRole::option},
    {"sh -c cmd", 'x', WordRole::data},
    {"sh -ec", 'e', WordRole::code},
    {"bash --norc -o errexit -c", 'e', WordRole::code},
    {"sh -o", 'c', WordRole::data},
    {"sh script.sh", 'x', WordRole::data},
    {"/bin/dash -c", 'e', WordRole::code},
    {"sh ?", 'e', WordRole::uncertain},
    {"fish -c", 'e', WordRole::uncertain},
    {"eval", 'e', WordRole::joined_code},
    {"eval printf", 'x', WordRole::joined_code},
    {"trap", 'e', WordRole::code},
    {"trap cmd", 'E', WordRole::data},
    {"su -c", 'e', WordRole::code},
    {"su root -c", 'e', WordRole::code},
    {"su -s", '/', WordRole::option},
    {"ssh", 'h', WordRole::option},
    {"ssh -p 22", 'h', WordRole::option},
    {"ssh host", 'l', WordRole::joined_code},
    {"watch -n 2", 'd', WordRole::joined_code},
    {"watch -x", 'd', WordRole::data},
    {"env A=1 sh -c", 'e', WordRole::code},
    {"env -S", 'x', WordRole::uncertain},
    {"sudo -u root sh -c", 'e', WordRole::code},
    {"sudo -s", 'e', WordRole::uncertain},
    {"timeout 5 sh -c", 'e', WordRole::code},
    {"nohup nice -n 5 bash -c", 'e', WordRole::code},
    {"xargs -0 sh -c", 'e', WordRole::code},
    {"find . -name x -exec sh -c", 'e', WordRole::code},
    {"find . -exec sh -c x ; -name", 'y', WordRole::data},
    {"command -v", 's', WordRole::data},
    {"let", 'x', WordRole::number},
    {"declare -i", 'x', WordRole::number},
    {"declare -n", 'x', WordRole::uncertain},  // the value is a name, its subscript code
    // A program not known here may run the rest: both readings must hold.
    {"unshare sh -c", 'e', WordRole::code},
    // Options as the programs read them: clusters, values, "--", options among the operands.
    {"su -lc", 'e', WordRole::code},
    {"su -mc", 'e', WordRole::code},
    {"su -pc", 'e', WordRole::code},
    {"su - root -c", 'e', WordRole::code},
    {"su root -- -c", 'e', WordRole::code},
    {"su root", platform::kStartsWithAnswer, WordRole::operand},
    {"su -c x root sh", platform::kStartsWithAnswer, WordRole::operand},
    {"su -c x", platform::kStartsWithAnswer, WordRole::option},
    {"su -Z", 'e', WordRole::uncertain},
    {"script -qc", 'e', WordRole::code},
    {"script -qec", 'e', WordRole::code},
    {"script -q out.txt sh -c", 'e', WordRole::code},
    {"runuser -u user -- bash -lc", 'e', WordRole::code},
    {"runuser -u user -- bash -ce", 'e', WordRole::code},
    {"runuser -u user -- bash -c --", 'e', WordRole::code},
    {"runuser -u user bash -lc", 'e', WordRole::code},  // -lc is runuser's own
    {"runuser -u user -- cat", platform::kStartsWithAnswer, WordRole::data},
    {"runuser -u user cat", platform::kStartsWithAnswer, WordRole::operand},
    {"sg group", 'e', WordRole::code},
    {"sg - group -c", 'e', WordRole::code},
    {"sg", 'g', WordRole::option},
    {"nsenter -t 1 -m sh -c", 'e', WordRole::code},
    {"setpriv --reuid 1 sh -c", 'e', WordRole::code},
    {"unshare --root / sh -c", 'e', WordRole::code},
    {"systemd-run sh -c", 'e', WordRole::uncertain},
    {"strace -f sh -c cmd", 'x', WordRole::data},
    {"mywrap x", 'y', WordRole::data},
    {"read -r", 'x', WordRole::name},
    {"read -p", 'x', WordRole::data},
    {"printf -v", 'x', WordRole::name},
    {"printf", 'x', WordRole::data},
    {"[ -v", 'x', WordRole::name},
    {"alias", 'x', WordRole::uncertain},
    {"tmux new-session -d", 'e', WordRole::uncertain},
    {"tmux send-keys -t kiosk", 'e', WordRole::uncertain},
    {"screen -X stuff", 'e', WordRole::uncertain},
    {"xterm -e", 'e', WordRole::uncertain},
    {"? -c", 'e', WordRole::uncertain},  // eval or a shell, perhaps
    {"? file", 'x', WordRole::uncertain},
    {"$ sh -c", 'e', WordRole::uncertain},
    {"$ $ cp", 'x', WordRole::uncertain},  // unless the expansions come to nothing
    {"find . ? sh -c", 'e', WordRole::uncertain},
    // An option's value is no option: -u sam is no -s, -n 1 no -x.
    {"sudo -u root -s", 'e', WordRole::uncertain},
    {"sudo -u sam sh -c", 'e', WordRole::code},
    {"env -u X -S", 'x', WordRole::uncertain},
    {"watch -n 1 -x", 'd', WordRole::data},
    // bash expands the word list of compgen -W and runs the command of -C and mapfile's -C.
    {"compgen -W", 'x', WordRole::uncertain},
    {"compgen -o default -W", 'x', WordRole::uncertain},
    {"complete -W", 'x', WordRole::uncertain},
    {"compgen -aC", 'x', WordRole::uncertain},
    {"compgen -o", 'x', WordRole::data},
    {"compgen -W words", 'x', WordRole::data},
    // compgen hands the word to complete to the command of -C or the function of -F at once.
    {"compgen -C eval", 'x', WordRole::uncertain},
    {"compgen -C eval x", 'y', WordRole::uncertain},
    {"compgen -aF f", 'x', WordRole::uncertain},
    {"complete -C eval", 'x', WordRole::data},
    {"compgen", platform::kStartsWithAnswer, WordRole::operand},  // the answer may be -W
    {"compgen", '-', WordRole::uncertain},
    {"compgen -- ", platform::kStartsWithAnswer, WordRole::data},
    {"mapfile -t -C", 'e', WordRole::uncertain},
    {"readarray -C", 'e', WordRole::uncertain},
    {"newgrp", 'g', WordRole::option},
    {"run0 sh -c", 'e', WordRole::uncertain},
    {"crontab", 'x', WordRole::uncertain},
    // An expansion that names the command behind another may give its words too.
    {"find . -exec", platform::kStartsWithExpansion, WordRole::uncertain},
    {"xargs", platform::kStartsWithExpansion, WordRole::option},
    {"find . -exec", platform::kStartsWithAnswer, WordRole::data},
    // Programs that hand the values of some options to sh -c: man's pager, tar's
    // --to-command, rsync's remote shell, ssh's options for scp, git's -c and some commands.
    {"man -P", 'l', WordRole::uncertain},
    {"man -aP", 'l', WordRole::uncertain},
    {"man", '-', WordRole::uncertain},  // --pager=...
    {"man -k", 'x', WordRole::data},
    {"man -- ", '-', WordRole::data},
    {"tar --to-command", 'c', WordRole::uncertain},
    {"tar -xI", 'g', WordRole::uncertain},
    {"tar -xf", 'x', WordRole::data},
    {"scp -o", 'P', WordRole::uncertain},
    {"sftp -qo", 'P', WordRole::uncertain},
    {"scp -P 22", 'x', WordRole::data},
    {"rsync -e", 's', WordRole::uncertain},
    {"rsync --rsync-path", 's', WordRole::uncertain},
    {"rsync -av", 'x', WordRole::data},
    {"git -c", 'a', WordRole::uncertain},
    {"git", '-', WordRole::uncertain},
    {"git", platform::kStartsWithAnswer, WordRole::option},
    {"git -C dir log", '-', WordRole::data},
    {"git commit -m", 'x', WordRole::data},
    {"git rebase --exec", 'm', WordRole::uncertain},
    {"git config alias.x", '!', WordRole::uncertain},
};

TEST(CommandRoles, WordsOtherShellsReadAsCodeAreFound) {
  for (const RoleCase& c : kRoles) {
    EXPECT_EQ(platform::read_next_word(words_of(c.words), c.first).role, c.role)
        << c.words << " then '" << c.first << "'";
  }
}

TEST(CommandRoles, WrappersNestedPastAnyMenuAreNotFollowed) {
  std::string words;
  for (int i = 0; i < 12; ++i) words += "nohup ";
  EXPECT_EQ(platform::read_next_word(words_of((words + "sh -c").c_str()), 'e').role, WordRole::code);
  for (int i = 0; i < 100; ++i) words += "find . -exec ";
  EXPECT_EQ(platform::read_next_word(words_of((words + "sh -c").c_str()), 'e').role,
            WordRole::uncertain);
}

struct InputCase {
  const char* words;
  bool code_from_input;
};

// A shell given a command text may run a shell on its input too (sh -c sh, eval sh), and a
// command nobody can name may be a shell.
const InputCase kInputs[] = {
    {"sh", true},          {"bash -s x", true},     {"sh -c x", true},    {"sh script", false},
    {"ssh host", true},    {"ssh host ls", true},   {"su", true},         {"su -c x", true},
    {"eval sh", true},     {"cat", false},          {"xargs -I{} sh -c {}", true},
    {". /dev/stdin", true}, {"env sh", true},       {"sudo -s", true},    {"?", true},
    {"$ $ sh", true},      {"$ cat", true},         {"grep -n x", false},
    // Without a command these start a shell; script's command reads what script reads.
    {"unshare -r", true},  {"nsenter -t 1 -m", true}, {"chroot /", true}, {"chroot / cat", false},
    {"script -q f", true}, {"script -qc cat f", true}, {"runuser -u u", true}, {"sg g", true},
    {"unshare -r cat", false},
    // A word nobody can know among a command's options may be the shell or an option that
    // makes one.
    {"nohup ?", true},     {"nohup nohup ?", true}, {"env ? sh", true},   {"sudo ? sh", true},
    {"su ?", true},        {"ssh ? host", true},    {"xargs ? sh", true}, {"timeout ? 5 sh", true},
    {"nohup cat", false},
    // Shells for a group or a user that read the input, and tables of commands cron runs.
    {"newgrp", true},      {"newgrp - users", true}, {"sudo -u root -s", true}, {"sudo -u root -i", true},
    {"sudo -u root cat", false}, {"pkexec", true},  {"pkexec --user root", true}, {"pkexec cat", false},
    {"crontab -", true},   {"machinectl shell", true}, {"run0", true},
    {"xargs -n 1 -I{} sh -c {}", true},
    {"git -c alias.x=!sh x", true}, {"git log", false},
    {"find . -exec sh ;", true}, {"find . -exec cat ;", false}, {"find . -exec sh ; -name x", true},
    // Shells of other quoting read their input unless a script is named.
    {"csh", true},         {"csh -s", true},        {"tcsh -f", true},    {"fish -c x", true},
    {"csh ?", true},       {"csh script", false},   {"fish -l script", false},
    // mapfile hands each line it reads to its callback, which eval or a function may run.
    {"mapfile -C eval -c 1 a", true}, {"readarray -tC f a", true}, {"mapfile ? a", true},
    {"mapfile -t a", false},
    // A script that is a descriptor of the process is what a redirection gives it.
    {"sh /dev/stdin", true}, {"bash /dev/fd/3", true}, {"sh /proc/self/fd/0", true},
    {". /dev/fd/4", true}, {"csh /dev/stdin", true}, {"sh /dev/null", false},
};

TEST(CommandRoles, ShellsThatReadCommandsFromTheirInputAreKnown) {
  for (const InputCase& c : kInputs) {
    EXPECT_EQ(platform::read_whole_command(words_of(c.words)).code_from_input, c.code_from_input)
        << c.words;
  }
}

}  // namespace
}  // namespace kestro::testing
