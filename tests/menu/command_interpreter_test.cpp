#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/batch/batch_translation.h"
#include "platform/batch/sh_text.h"
#include "platform/batch/command_interpreter.h"
#include "platform/batch/stopped_programs.h"
#include "platform/dos/dos_files.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using platform::DriveTable;

DriveTable drives() {
  DriveTable t;
  t.drive_root[2] = "/";
  t.drive_root[3] = "/media/data";
  t.current_drive = 2;
  t.working_directory = "/home/user";  // relative batch paths must not be taken from here
  return t;
}

struct LineCase {
  const char* line;
  const char* shell;
};

const LineCase kLines[] = {
    {"echo off", ":"},
    {"@ECHO  Off", ":"},
    {"echo offline", "echo offline"},
    {"cls", "printf '\\033[H\\033[2J'"},
    {"CLS  ", "printf '\\033[H\\033[2J'"},
    {"C:", "cd '/'"},
    {"d:", "cd '/media/data'"},
    {"Q:", "echo 'Invalid drive' >&2"},
    {"cd\\", "cd '/'"},
    {"cd\\WP51", "cd '/WP51'"},
    {"CD \\wp51\\docs", "cd '/wp51/docs'"},
    {"cd D:\\games", "cd '/media/data/games'"},
    {"cd wp\\docs", "cd 'wp/docs'"},
    {"cd 'C:\\my dir'", "cd '/my dir'"},
    {"cd 'x; touch injected'", "cd 'x; touch injected'"},
    {"cd 'C:\\x'\\'' y'", "cd '/x'\\'' y'"},
    {"cd /tmp", "cd /tmp"},
    {"cd ..", "cd .."},
    {"cd \\$(reboot)", "cd \\$(reboot)"},
    {"cd Q:\\x", "echo 'Invalid directory' >&2"},
    {"chdir \\dos", "cd '/dos'"},
    {"PATH=/usr/local/bin:$PATH", "PATH=/usr/local/bin:$PATH"},
    {"path=", "path="},
    {"copy a b", "copy a b"},
    {"kestro demo.mnu", "kestro demo.mnu"},
    {"", ""},
};

TEST(BatchTranslation, DosFormsBecomeShellCommandsAndOtherLinesStand) {
  for (const LineCase& c : kLines) {
    std::string search_path = "/usr/bin:/bin";
    EXPECT_EQ(platform::translate_batch_line(c.line, drives(), search_path), c.shell) << c.line;
    EXPECT_EQ(search_path, "/usr/bin:/bin") << c.line;
  }
}

struct PathCase {
  const char* line;
  const char* before;
  const char* after;
};

const PathCase kPaths[] = {
    {"path=C:\\;C:\\MENU;C:\\DOS", "/usr/bin:/bin", "/:/MENU:/DOS:/usr/bin:/bin"},
    {"PATH=D:\\bin", "/usr/bin", "/media/data/bin:/usr/bin"},
    {"path=C:\\usr\\bin;Q:\\x;;", "/usr/bin:/bin", "/usr/bin:/bin"},
    {"path=C:\\MENU", "/MENU:/usr/bin", "/MENU:/usr/bin"},
    {"path=C:\\MENU", "", "/MENU"},
};

TEST(BatchTranslation, PathLinePutsItsDirectoriesInFrontEachOnce) {
  for (const PathCase& c : kPaths) {
    std::string search_path = c.before;
    EXPECT_EQ(platform::translate_batch_line(c.line, drives(), search_path),
              "PATH=" + platform::sh_word(c.after) + "; export PATH")
        << c.line;
    EXPECT_EQ(search_path, c.after) << c.line;
  }
}

TEST(BatchTranslation, WholeFileReadsCrLfAndStopsAtCtrlZ) {
  EXPECT_EQ(platform::translate_batch("echo off\r\ncd\\dos\r\nwp\x1A" "junk\n", drives(), "/bin"),
            ":\ncd '/dos'\nexec wp\n");
  EXPECT_EQ(platform::translate_batch("", drives(), "/bin"), "");
  EXPECT_EQ(platform::sh_word("it's"), "'it'\\''s'");
}

// The way back of a closed batch stands on its first line: dash and bash give its lines back
// whole, quotes, backslashes, percent signs and expansions as text.
TEST(BatchTranslation, OneLineTextGivesBackEveryLine) {
  const std::string text = "cat <<'EOF'\n100% it's \\n $HOME `x`\nEOF\nexit";
  const std::string one_line = platform::sh_one_line_text(text);
  EXPECT_EQ(one_line.find('\n'), std::string::npos);
  for (const char* shell : {"dash", "bash"}) {
    const std::string command = std::string(shell) + " -c " +
                                platform::sh_word("printf '%s' \"" + one_line + "\"");
    std::FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string got;
    for (int c; (c = std::fgetc(out)) != EOF;) got += static_cast<char>(c);
    EXPECT_EQ(pclose(out), 0) << shell;
    EXPECT_EQ(got, text) << shell;
  }
}

TEST(BatchTranslation, OnlyALineThatStartsACommandIsTranslated) {
  // Inside quotes, a here-document or after a continued line, "cls" is text.
  EXPECT_EQ(platform::translate_batch("echo 'a\ncls\n'\ncls\n", drives(), "/bin"),
            "echo 'a\ncls\n'\nprintf '\\033[H\\033[2J'\n");
  EXPECT_EQ(platform::translate_batch("cat <<EOF\ncd\\dos\nEOF\ncd\\dos\n", drives(), "/bin"),
            "cat <<EOF\ncd\\dos\nEOF\ncd '/dos'\n");
  EXPECT_EQ(platform::translate_batch("echo \\\necho off\n", drives(), "/bin"), "echo \\\necho off\n");
}

// The line that brings a closed batch's menu back starts with the keys ignored and the terminal
// as it was.
constexpr const char* kClosedLast = "trap '' INT QUIT; stty \"$kestro_terminal\" 2>/dev/null </dev/tty; ";

// What a closed batch begins with: Ctrl-C and Ctrl-\ lead to the way back (its last command).
std::string closed_start(const std::string& way_back) {
  return "trap \"" + platform::sh_one_line_text(kClosedLast + way_back + "exit") + "\"" +
         " INT QUIT; trap '' TSTP; stty isig 2>/dev/null </dev/tty; "
         "kestro_terminal=$(stty -g 2>/dev/null </dev/tty); "
         "stty susp undef 2>/dev/null </dev/tty; stty dsusp undef 2>/dev/null </dev/tty; ";
}

TEST(BatchTranslation, ClosedBatchCatchesTheKeysAndIgnoresThemForItsLastCommand) {
  const platform::BatchRun closed{true, ""};
  EXPECT_EQ(platform::translate_batch("cls\nsleep 4\nexec kestro m.mnu\n", drives(), "/bin", closed),
            closed_start("exec kestro m.mnu\n") + "printf '\\033[H\\033[2J'\nsleep 4\n" + kClosedLast +
                "exec kestro m.mnu\n");
  // The last command is the last line that starts one, not a here-document's last line.
  EXPECT_EQ(platform::translate_batch("cat <<EOF\nx\nEOF\n", drives(), "/bin", closed),
            closed_start("cat <<EOF\nx\nEOF\n") + kClosedLast + "cat <<EOF\nx\nEOF\n");
  // Nor a line that a backslash joins to the line before, where a line put in would change
  // what the line before says.
  EXPECT_EQ(platform::translate_batch("</dev/null <<-\\\nEOF\n", drives(), "/bin", closed),
            closed_start("</dev/null <<-\\\nEOF\n") + kClosedLast + "</dev/null <<-\\\nEOF\n");
  EXPECT_EQ(platform::translate_batch(">\\\nout.txt\n", drives(), "/bin", closed),
            closed_start(">\\\nout.txt\n") + kClosedLast + ">\\\nout.txt\n");
  // A last line inside a compound command is no way back of its own: the keys end the batch.
  EXPECT_EQ(platform::translate_batch("while true\ndo kestro m.mnu\ndone\n", drives(), "/bin", closed),
            closed_start("") + "while true\ndo kestro m.mnu\n" + kClosedLast + "done\n");
  // Nor a line among the elements of an array, where what is put in would end the array.
  EXPECT_EQ(platform::translate_batch("a=(x\ny)\n", drives(), "/bin", closed),
            closed_start("a=(x\ny)\n") + kClosedLast + "a=(x\ny)\n");
}

struct LastLineCase {
  const char* last;
  const char* written;
};

// kt.bat's last line runs in the shell's place when it starts a program and nothing else.
const LastLineCase kLastLines[] = {
    {"kestro run.mnu", "exec kestro run.mnu"},
    {"  /usr/bin/kestro2 'my menu.mnu' >/dev/null", "exec /usr/bin/kestro2 'my menu.mnu' >/dev/null"},
    {"exec kestro run.mnu", "exec kestro run.mnu"},
    {"echo done", "echo done"},
    {"cd /tmp", "cd /tmp"},
    {"kestro a.mnu; echo x", "kestro a.mnu; echo x"},
    {"kestro a.mnu && echo x", "kestro a.mnu && echo x"},
    {"ls | more", "ls | more"},
    {"if true; then kestro a.mnu; fi", "if true; then kestro a.mnu; fi"},
    {"A=1 kestro a.mnu", "A=1 kestro a.mnu"},
    {"kestro a.mnu &", "kestro a.mnu &"},
    {"$PAGER notes", "$PAGER notes"},
    // exec would read these as its own options.
    {">log -c sh -c x", ">log -c sh -c x"},
    {"-- kestro a.mnu", "-- kestro a.mnu"},
};

TEST(BatchTranslation, LastLineThatStartsAProgramRunsInTheShellsPlace) {
  for (const LastLineCase& c : kLastLines) {
    EXPECT_EQ(platform::translate_batch(std::string("cls\n") + c.last + "\n", drives(), "/bin"),
              std::string("printf '\\033[H\\033[2J'\n") + c.written + "\n")
        << c.last;
  }
}

TEST(BatchTranslation, LastLineNamingAFunctionOrAnAliasStaysAsItIs) {
  // exec finds programs only.
  for (const char* batch : {"back() { kestro a.mnu; }\nback\n", "function back { kestro a.mnu; }\nback\n",
                            "alias back='kestro a.mnu'\nback\n"}) {
    EXPECT_EQ(platform::translate_batch(batch, drives(), "/bin"), batch);
  }
}

TEST(BatchTranslation, LineNamingABatchFileHandsOverToItForGood) {
  const platform::BatchRun run{false, "/usr/bin/kestro"};
  EXPECT_EQ(platform::translate_batch("cd\\wp51\nwp.exe\nmenu.bat\necho never\n", drives(), "/bin", run),
            "cd '/wp51'\nwp.exe\nKESTRO_CHAINED_BATCH='menu.bat' exec '/usr/bin/kestro'\necho never\n");
  EXPECT_EQ(platform::translate_batch("C:\\MENU\\Other.BAT one 'two words'\n", drives(), "/bin", run),
            "KESTRO_CHAINED_BATCH='C:\\MENU\\Other.BAT' exec '/usr/bin/kestro' one 'two words'\n");
  const std::string chain = "KESTRO_CHAINED_BATCH='menu.bat' KESTRO_CLOSED_BATCH=1 exec '/k'\n";
  EXPECT_EQ(platform::translate_batch("menu.bat\n", drives(), "/bin", platform::BatchRun{true, "/k"}),
            closed_start(chain) + kClosedLast + chain);
}

// The stand-in replaces the process: run it in a child and look at what the batch did.
class CommandInterpreter : public MachineTest {
 protected:
  int run(const std::string& typed) {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir().c_str()) != 0) _exit(99);
      platform::run_command_interpreter(typed, 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(CommandInterpreter, RunsKtBatWithTheShellInPlaceOfTheProgram) {
  platform::DriveTable t = platform::drive_table();
  t.drive_root[3] = dir().string();
  t.working_directory.clear();
  platform::set_drive_table(t);
  std::filesystem::create_directory(path("sub"));
  write_file("kt.bat",
             "echo off\ncd\\\nd:\ncd sub\nprintf '%s' \"$PWD\" > out.txt\n"
             "echo $$ > pid.txt\nexec sh -c 'exit 7'\n");
  EXPECT_EQ(run("KT"), 7);
  EXPECT_EQ(read_file("sub/out.txt"), (dir() / "sub").string());
}

// The shell's messages name kt.bat's own line numbers, in a closed batch too.
TEST_F(CommandInterpreter, ErrorsNameTheLinesOfKtBat) {
  write_file("kt.bat", "true\nkestro-no-such-command\ntrue\nexit 0\n");
  for (const bool closed : {false, true}) {
    platform::set_closed_batch(closed);
    const pid_t child = fork();
    if (child == 0) {
      const int err = open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0 || chdir(dir().c_str()) != 0) _exit(99);
      platform::run_command_interpreter("KT", 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << closed;
    EXPECT_NE(read_file("err.txt").find(": 2: kestro-no-such-command: not found"), std::string::npos)
        << (closed ? "closed: " : "open: ") << read_file("err.txt");
  }
}

TEST_F(CommandInterpreter, MissingBatchFileIsReportedAndEndsWithCode1) {
  EXPECT_EQ(run("KT\r"), 1);
}

// Keys typed while the menu handed over wait in the terminal for whoever reads it next: the
// batch's commands start with none of them, and with no descriptor of the program open.
TEST_F(CommandInterpreter, BatchStartsWithNothingTypedAheadAndNoDescriptorOfTheProgram) {
  write_file("kt.bat",
             "stty -icanon min 0 time 0 </dev/tty\n"
             "dd bs=256 count=1 of=left.txt </dev/tty 2>/dev/null\n"
             "if [ -e /proc/$$/fd/600 ]; then echo open; else echo closed; fi > fd600.txt\n");
  // The terminal the menu ran on; the test holds its other side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  const pid_t child = fork();
  if (child == 0) {
    if (setsid() < 0) _exit(90);
    const int tty = open(terminal.c_str(), O_RDWR);  // the session's controlling terminal
    pollfd typed{tty, POLLIN, 0};
    if (tty < 0 || poll(&typed, 1, 20'000) != 1) _exit(91);  // the line is in its input
    if (dup2(tty, 600) != 600 || chdir(dir().c_str()) != 0) _exit(92);  // 600 not closed on exec
    platform::run_command_interpreter("KT", 0);
  }
  ASSERT_EQ(write(master, "typed ahead\r", 12), 12);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file("left.txt"), "");
  EXPECT_EQ(read_file("fd600.txt"), "closed\n");
}

struct InterruptCase {
  bool closed;
  const char* left;  // what the batch's last line wrote, "" when it did not run
};

// Ctrl-C, as the terminal sends it to the batch's process group while its command runs.
TEST_F(CommandInterpreter, InterruptedClosedBatchGoesStraightToItsLastLine) {
  const InterruptCase cases[] = {{true, "back\n"}, {false, ""}};
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.closed ? "closed" : "Esc allowed");
    std::filesystem::remove(path("ACTED"));
    std::filesystem::remove(path("back.txt"));
    write_file("kt.bat",
               "sh -c 'sleep 0.2; kill -INT 0' & sleep 30\ntouch ACTED\necho back > back.txt\n");
    const pid_t child = fork();
    if (child == 0) {
      if (setpgid(0, 0) != 0 || chdir(dir().c_str()) != 0) _exit(99);
      platform::set_closed_batch(c.closed);
      platform::run_command_interpreter("KT", 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(file_exists("ACTED"));
    EXPECT_EQ(file_exists("back.txt") ? read_file("back.txt") : "", c.left);
  }
}

TEST(StoppedPrograms, AStoppedProcessOfTheGroupIsContinued) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    raise(SIGSTOP);
    _exit(5);
  }
  setpgid(child, child);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(platform::continue_stopped_processes(child), 1);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5);
  EXPECT_EQ(platform::continue_stopped_processes(child), 0);
}

// In one call where the kernel has it, else by the list of open descriptors, else one by one.
TEST(ClosingDescriptors, EveryWayClosesFromTheLowestUpAndNothingBelow) {
  for (const platform::ClosingWay way :
       {platform::ClosingWay::best, platform::ClosingWay::listing, platform::ClosingWay::each}) {
    SCOPED_TRACE(static_cast<int>(way));
    const pid_t child = fork();
    if (child == 0) {
      for (int fd : {40, 41, 700}) {
        if (dup2(STDERR_FILENO, fd) != fd) _exit(90);
      }
      platform::close_descriptors_from(41, way);
      const bool kept = fcntl(STDERR_FILENO, F_GETFD) >= 0 && fcntl(40, F_GETFD) >= 0;
      const bool closed = fcntl(41, F_GETFD) < 0 && fcntl(700, F_GETFD) < 0;
      _exit(kept && closed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace
}  // namespace kestro::testing
