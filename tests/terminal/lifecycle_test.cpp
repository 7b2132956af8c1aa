// The terminal's life cycle in a pseudo-terminal: whatever way the program leaves, the
// terminal's modes are as they were, and the alternate screen, mouse reporting and the hidden
// cursor are gone.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/terminal_facts.h"
#include "terminal/vterm_screen.h"

namespace kestro::testing {
namespace {

// A generous bound so that a hung program fails the test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(20);

class ProbeRun {
 public:
  // extra: NAME=VALUE settings for the program's environment, after the defaults below;
  // in_child runs in the program's process just before it starts.
  explicit ProbeRun(const char* term = "xterm-256color", const char* no_color = nullptr,
                    const char* locale = nullptr, std::vector<std::string> extra = {},
                    const std::function<void()>& in_child = {}) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // The modes are read before the program can change them: after a fork the child may
    // already have set its own.
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    tcgetattr(master_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(127);
      setenv("TERM", term, 1);
      if (no_color != nullptr) {
        setenv("NO_COLOR", no_color, 1);
      } else {
        unsetenv("NO_COLOR");
      }
      unsetenv("KESTRO_MOUSE");
      unsetenv("STY");
      for (std::string& setting : extra) putenv(setting.data());
      if (locale != nullptr) setenv("LC_ALL", locale, 1);
      setenv("ESCDELAY", "50", 1);
      unsetenv(platform::terminal::kTerminalFactsVariable);
      if (in_child) in_child();
      execl(KESTRO_TERMINAL_PROBE, KESTRO_TERMINAL_PROBE, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
  }
  ~ProbeRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  // Reads what the program wrote for up to ms; false once it has closed the terminal.
  bool pump(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char bytes[8192];
    const ssize_t n = read(master_, bytes, sizeof bytes);
    if (n <= 0) return false;
    const std::string chunk(bytes, static_cast<size_t>(n));
    output_ += chunk;
    term_.feed(chunk);
    const std::string replies = term_.take_replies();
    if (answering_) send(replies);
    return true;
  }

  // From now on the terminal answers no question: the test sends what it wants, when it wants.
  void stay_silent() { answering_ = false; }

  // Reads until the program has written text at or after from.
  bool wait_for_output(const std::string& text, size_t from = 0) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < give_up) {
      if (output_.find(text, from) != std::string::npos) return true;
      if (!pump(50)) return output_.find(text, from) != std::string::npos;
    }
    return false;
  }

  bool wait_for_text(int row, const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < give_up) {
      if (term_.row_text(row).find(text) != std::string::npos) return true;
      if (!pump(50)) return false;
    }
    return false;
  }

  void send(const std::string& bytes) {
    if (bytes.empty()) return;
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // Reads until the program is gone and returns its wait status.
  int finish() {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (std::chrono::steady_clock::now() < give_up) {
      const bool open = pump(50);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && pump(0)) {
          if (output_.size() > (1u << 24)) break;
        }
        return status;
      }
      if (!open) usleep(10'000);
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    term_.resize(rows, columns);
  }

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  EmulatedTerminal& term() { return term_; }
  const termios& before() const { return before_; }
  int master() const { return master_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  bool answering_ = true;
  termios before_{};
  EmulatedTerminal term_{25, 80};
  std::string output_;
};

// Where the last "set" of a private mode stands against its last "reset" in what was written.
bool mode_left_set(const std::string& out, int mode) {
  const std::string set = "\x1b[?" + std::to_string(mode) + "h";
  const std::string reset = "\x1b[?" + std::to_string(mode) + "l";
  const size_t last_set = out.rfind(set), last_reset = out.rfind(reset);
  if (last_set == std::string::npos) return false;
  return last_reset == std::string::npos || last_reset < last_set;
}

void expect_terminal_put_back(ProbeRun& run) {
  termios after{};
  ASSERT_EQ(tcgetattr(run.master(), &after), 0);
  const termios& before = run.before();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  EXPECT_FALSE(run.term().alternate_screen());
  EXPECT_EQ(run.term().mouse_mode(), 0);
  EXPECT_TRUE(run.term().cursor_visible());
  for (int mode : {1049, 1000, 1002, 1006, 1015, 1004, 2004, 2026}) {
    EXPECT_FALSE(mode_left_set(run.output(), mode)) << "mode " << mode << " left on";
  }
  EXPECT_TRUE(mode_left_set(run.output(), 7)) << "auto-wrap left off";
  EXPECT_TRUE(mode_left_set(run.output(), 25)) << "cursor left hidden";
}

struct Ending {
  const char* name;
  const char* keys;  // typed, or empty
  int signal;        // sent, or 0
  bool by_signal;
  int code;          // exit code, or the signal that ended it
  const char* printed;
};

TEST(TerminalLifeCycle, EveryWayOutPutsTheTerminalBack) {
  const Ending endings[] = {
      {"Esc", "\x1b", 0, false, 0, ""},
      {"SIGTERM", "", SIGTERM, true, SIGTERM, ""},
      {"SIGHUP", "", SIGHUP, true, SIGHUP, ""},
      {"SIGQUIT", "", SIGQUIT, true, SIGQUIT, ""},
      {"SIGUSR1, which nothing uses", "", SIGUSR1, true, SIGUSR1, ""},
      {"SIGXCPU, the processor time limit", "", SIGXCPU, true, SIGXCPU, ""},
      {"crash", "c", 0, true, SIGSEGV, ""},
      {"stack overflow", "s", 0, true, SIGSEGV, ""},
      {"fatal message", "f", 0, false, 1, "Probe: fatal message"},
      {"hand-off", "k", 0, false, 0, "HANDOVER KT 0"},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    ProbeRun run;
    ASSERT_TRUE(run.wait_for_text(0, "READY"));
    EXPECT_TRUE(run.term().alternate_screen());
    EXPECT_NE(run.term().mouse_mode(), 0);
    EXPECT_FALSE(run.term().cursor_visible());
    if (e.signal != 0) kill(run.pid(), e.signal);
    run.send(e.keys);
    const int status = run.finish();
    if (e.by_signal) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), e.code);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), e.code);
    }
    expect_terminal_put_back(run);
    if (e.printed[0] != '\0') {
      const size_t message = run.output().find(e.printed);
      ASSERT_NE(message, std::string::npos);
      EXPECT_LT(run.output().rfind("\x1b[?1049l"), message) << "printed before the restore";
    }
  }
}

// What the terminal sent that the program never read (a late mouse report, keys typed ahead)
// must not reach the user's shell when a signal ends the program.
TEST(TerminalLifeCycle, UnreadInputGoesWithTheProgram) {
  ProbeRun run;
  ASSERT_TRUE(run.wait_for_text(0, "READY"));
  // The test's own hold on the terminal, to read what is left in it afterwards.
  const int slave = open(ptsname(run.master()), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(slave, 0);
  kill(run.pid(), SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(run.pid(), &status, WUNTRACED), run.pid());
  run.send("left over\r");
  kill(run.pid(), SIGTERM);
  kill(run.pid(), SIGCONT);
  status = run.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  char left[64];
  const ssize_t n = read(slave, left, sizeof left);
  EXPECT_LE(n, 0) << std::string(left, n > 0 ? static_cast<size_t>(n) : 0);
  close(slave);
}

TEST(TerminalLifeCycle, ControlKeysAreKeysNotSignals) {
  struct Typed {
    const char* name;
    const char* bytes;
    const char* shown;
  };
  const Typed typed[] = {
      {"ctrl-c", "\x03", "KEY 2E03"},
      {"ctrl-z", "\x1a", "KEY 2C1A"},
      {"ctrl-backslash", "\x1c", "KEY 2B1C"},
      {"up arrow", "\x1b[A", "KEY 4800"},
      {"alt-n", "\x1bn", "KEY 3100"},
  };
  ProbeRun run;
  ASSERT_TRUE(run.wait_for_text(0, "READY"));
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.name);
    run.send(t.bytes);
    EXPECT_TRUE(run.wait_for_text(1, t.shown)) << run.term().row_text(1);
  }
  run.send("\x1b");
  const int status = run.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expect_terminal_put_back(run);
}

// A paste arrives in one read, more keys than the BIOS ring holds; every one of them is read.
TEST(TerminalLifeCycle, KeysBeyondTheRingInOneReadAreKept) {
  ProbeRun run;
  ASSERT_TRUE(run.wait_for_text(0, "READY"));
  run.send(std::string(40, 'x'));
  EXPECT_TRUE(run.wait_for_text(3, "KEYS READ 40")) << run.term().row_text(3);
  run.send("\x1b");
  run.finish();
  expect_terminal_put_back(run);
}

// Mouse reporting is on unless the user switches it off, or the program runs in GNU screen,
// which would hold back a lone Esc while it is on (there it takes KESTRO_MOUSE=1).
TEST(TerminalLifeCycle, MouseReportingFollowsTheEnvironment) {
  struct Case {
    std::vector<std::string> env;
    bool mouse;
  };
  const Case cases[] = {
      {{}, true},
      {{"KESTRO_MOUSE=0"}, false},
      {{"STY=4242.pts-0.host"}, false},
      {{"STY=4242.pts-0.host", "KESTRO_MOUSE=1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.empty() ? std::string("default") : c.env.back());
    ProbeRun run("xterm-256color", nullptr, nullptr, c.env);
    ASSERT_TRUE(run.wait_for_text(0, "READY"));
    EXPECT_EQ(run.term().mouse_mode() != 0, c.mouse);
    run.send("\x1b");
    run.finish();
  }
}

// Terminals send UTF-8 whatever the program's locale; only a Latin-1 locale says otherwise.
TEST(TerminalLifeCycle, TypedTextInEveryLocale) {
  struct Typed {
    const char* locale;
    const char* bytes;
    const char* shown;
  };
  const Typed typed[] = {
      {"C.UTF-8", "\xc3\xa9", "KEY 0082"},
      {"C", "\xc3\xa9", "KEY 0082"},
      {"C", "\xc3\xbc", "KEY 0081"},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(std::string(t.locale) + " " + t.shown);
    ProbeRun run("xterm-256color", nullptr, t.locale);
    ASSERT_TRUE(run.wait_for_text(0, "READY"));
    run.send(t.bytes);
    EXPECT_TRUE(run.wait_for_text(1, t.shown)) << run.term().row_text(1);
    run.send("\x1b");
    run.finish();
  }
}

TEST(TerminalLifeCycle, SmallWindowShowsAMessageUntilItIsLargeEnough) {
  ProbeRun run;
  ASSERT_TRUE(run.wait_for_text(0, "READY"));
  run.resize(20, 60);
  ASSERT_TRUE(run.wait_for_text(10, "Please enlarge the window to 80 x 24"));
  EXPECT_EQ(run.term().row_text(0), "");
  // Keys typed meanwhile would act on a screen nobody sees: they are dropped, with the bell,
  // which comes before the window is made large again.
  const size_t before_keys = run.output().size();
  run.send("ab");
  ASSERT_TRUE(run.wait_for_output("\a", before_keys));
  run.resize(25, 80);
  ASSERT_TRUE(run.wait_for_text(0, "READY"));
  EXPECT_EQ(run.term().row_text(2), "\u2554\u2550\u2550\u2557 \u00e9t\u00e9");
  run.send("x");
  ASSERT_TRUE(run.wait_for_text(3, "KEYS READ 1"));
  EXPECT_EQ(run.term().row_text(1).substr(0, 8), "KEY 2D78");
  run.send("\x1b");
  run.finish();
  expect_terminal_put_back(run);
}

// The probe's screen: its rows 4 to 24 are blank, and an 80 x 24 window leaves out the last
// of them; a larger window shows the screen centred, and a click beside it is on nothing.
TEST(TerminalLifeCycle, EveryWindowFromEightyByTwentyFourShowsTheScreen) {
  struct Window {
    int rows, columns, top, left;
  };
  const Window windows[] = {{24, 80, 0, 0}, {30, 81, 2, 0}, {24, 100, 0, 10}, {40, 120, 7, 20}};
  ProbeRun run;
  for (const Window& w : windows) {
    SCOPED_TRACE(std::to_string(w.columns) + " x " + std::to_string(w.rows));
    run.resize(w.rows, w.columns);
    ASSERT_TRUE(run.wait_for_text(w.top, "READY"));
    EXPECT_EQ(run.term().row_text(w.top), std::string(w.left, ' ') + "READY");
    EXPECT_EQ(run.term().row_text(w.top + 2),
              std::string(w.left, ' ') + "\u2554\u2550\u2550\u2557 \u00e9t\u00e9");
    if (w.top > 0) {
      EXPECT_EQ(run.term().row_text(w.top - 1), "");
    }
  }
  EXPECT_EQ(run.term().cell(0, 0).bg, 0) << "the window around the screen is black";
  EXPECT_EQ(run.term().cell(39, 119).bg, 0);
  struct Click {
    const char* report;
    const char* shown;
  };
  const Click clicks[] = {
      {"\x1b[<0;1;1M\x1b[<0;1;1mx", "KEY 2D78 MOUSE 0"},    // top left of the window
      {"\x1b[<0;21;33M\x1b[<0;21;33mx", "KEY 2D78 MOUSE 0"},  // under the screen
      {"\x1b[<0;21;8M\x1b[<0;21;8mx", "KEY 2D78 MOUSE 1"},    // its top-left cell
      {"\x1b[<2;100;32M\x1b[<2;100;32mx", "KEY 2D78 MOUSE 2"},  // its bottom-right cell
  };
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.report);
    run.send("y");
    ASSERT_TRUE(run.wait_for_text(8, "KEY 1579"));
    run.send(click.report);
    EXPECT_TRUE(run.wait_for_text(8, click.shown)) << run.term().row_text(8);
  }
  run.send("\x1b");
  run.finish();
  expect_terminal_put_back(run);
}

TEST(TerminalLifeCycle, NoColorGivesTheMonochromeAdapter) {
  ProbeRun run("xterm-256color", "1");
  ASSERT_TRUE(run.wait_for_text(0, "READY"));
  // The probe wrote attribute 1Fh into the monochrome buffer: intensity, no colour.
  const EmulatedCell c = run.term().cell(0, 0);
  EXPECT_TRUE(c.bold);
  EXPECT_EQ(c.fg, -1);
  EXPECT_EQ(c.bg, -1);
  run.send("\x1b");
  run.finish();
  expect_terminal_put_back(run);
}

// What the program asks the terminal at start-up, and the answers of a terminal that has the
// kitty keyboard protocol and synchronized output.
constexpr const char* kDeviceQuery = "\x1b[c";
constexpr const char* kAnswers = "\x1b[?1u\x1b[?2026;2$y\x1b[?62;22c";
constexpr const char* kKittyOn = "\x1b[>27u";

// The first frame is on the terminal while no answer has come; answers that come late (in one
// piece, cut in two, after the user has typed) switch on what they tell of, and none of their
// bytes is read as a key. A terminal that never answers gets its menu all the same.
TEST(TerminalAnswers, FirstFrameComesFirstAndALateAnswerIsAppliedNeverTyped) {
  struct Case {
    const char* name;
    std::string typed_first;
    int first_after_ms;  // after the first frame; the next part comes longer than the Esc timeout later
    std::vector<std::string> answer_parts;
  };
  const Case cases[] = {
      {"never answers", "", 0, {}},
      {"answers after 500 ms", "", 500, {kAnswers}},
      {"answers in two parts", "", 0, {"\x1b[?1u\x1b[?20", "26;2$y\x1b[?62;22c"}},
      {"answers cut after an Esc", "", 0, {"\x1b[?1u\x1b", "[?2026;2$y\x1b[?62;22c"}},
      {"answers after a key was typed", "x", 0, {kAnswers}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeRun run;
    run.stay_silent();
    ASSERT_TRUE(run.wait_for_text(0, "READY"));
    EXPECT_NE(run.output().find(kDeviceQuery), std::string::npos);
    int keys = 0;
    if (!c.typed_first.empty()) {
      run.send(c.typed_first);
      ASSERT_TRUE(run.wait_for_text(3, "KEYS READ 1"));
      keys = 1;
    }
    const bool answered = !c.answer_parts.empty();
    const size_t answered_at = run.output().size();
    for (size_t i = 0; i < c.answer_parts.size(); ++i) {
      usleep(i == 0 ? c.first_after_ms * 1000 : 150'000);
      run.send(c.answer_parts[i]);
    }
    if (answered) {
      ASSERT_TRUE(run.wait_for_output(kKittyOn, answered_at));
    }
    // With the keyboard protocol on, the terminal sends every key as a sequence.
    run.send(answered ? "\x1b[121u" : "y");
    ASSERT_TRUE(run.wait_for_text(3, "KEYS READ " + std::to_string(keys + 1)))
        << run.term().row_text(3);
    EXPECT_EQ(run.term().row_text(1).substr(0, 8), "KEY 1579");
    // A whole frame drawn from now on comes as one synchronized update where the terminal has it.
    const size_t before_resize = run.output().size();
    run.resize(26, 81);
    ASSERT_TRUE(run.wait_for_output("READY", before_resize));
    EXPECT_EQ(run.output().find("\x1b[?2026h", before_resize) != std::string::npos, answered);
    run.send(answered ? "\x1b[27u" : "\x1b");
    const int status = run.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_terminal_put_back(run);
    if (answered) {
      EXPECT_GT(run.output().rfind("\x1b[<u"), run.output().rfind(kKittyOn));
    }
  }
}

// A menu started again on the same terminal takes what the one before learnt from its
// environment and asks nothing; facts of another terminal, or a value not of their form, are
// ignored and the terminal is asked.
TEST(TerminalAnswers, HandedOnFactsOfThisTerminalSpareTheQuestions) {
  using platform::terminal::TerminalPlace;
  struct Case {
    const char* name;
    std::string (*value)(TerminalPlace here);
    bool asks;
    bool kitty;
  };
  const Case cases[] = {
      {"facts of this terminal", [](TerminalPlace here) { return platform::terminal::terminal_facts_text({true, true}, here); },
       false, true},
      {"a terminal without either",
       [](TerminalPlace here) { return platform::terminal::terminal_facts_text({false, false}, here); },
       false, false},
      {"another session",
       [](TerminalPlace here) {
         ++here.session;
         return platform::terminal::terminal_facts_text({true, true}, here);
       },
       true, false},
      {"another TERM",
       [](TerminalPlace here) {
         here.term = "screen";
         return platform::terminal::terminal_facts_text({true, true}, here);
       },
       true, false},
      {"not of their form", [](TerminalPlace) { return std::string("kitty=1 sync=1"); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto set_value = [&c] {
      const std::string text = c.value(platform::terminal::terminal_place(STDIN_FILENO, "xterm-256color"));
      setenv(platform::terminal::kTerminalFactsVariable, text.c_str(), 1);
    };
    ProbeRun run("xterm-256color", nullptr, nullptr, {}, set_value);
    ASSERT_TRUE(run.wait_for_text(0, "READY"));
    EXPECT_EQ(run.output().find(kDeviceQuery) != std::string::npos, c.asks);
    EXPECT_EQ(run.output().find(kKittyOn) != std::string::npos, c.kitty);
    run.send(c.kitty ? "\x1b[120u" : "x");
    ASSERT_TRUE(run.wait_for_text(1, "KEY 2D78")) << run.term().row_text(1);
    run.send(c.kitty ? "\x1b[27u" : "\x1b");
    run.finish();
    expect_terminal_put_back(run);
  }
}

// The text between open and the next "]" in what was written, or "(none)".
std::string shown_between(const std::string& out, const std::string& open) {
  const size_t at = out.find(open);
  if (at == std::string::npos) return "(none)";
  const size_t end = out.find(']', at);
  return out.substr(at + open.size(), end == std::string::npos ? std::string::npos : end - at - open.size());
}

// The hand-over to kt.bat: the batch's shell gets the facts to hand on to the next menu, and
// nothing the terminal sent meanwhile, neither keys typed nor an answer still on its way.
TEST(TerminalAnswers, HandOverLeavesNothingForTheBatchAndHandsOnTheFacts) {
  struct Case {
    const char* name;
    bool answers_at_once;
    const char* facts;
  };
  const Case cases[] = {
      {"answered at once", true, nullptr},
      {"answering while it hands over, after keys typed meanwhile", false, "kitty=1 sync=1"},
  };
  char dir_template[] = "/tmp/kestro_handover_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  std::ofstream(dir + "/kt.bat") << "stty -icanon min 0 time 0\n"
                                    "printf 'FACTS[%s]\\n' \"$KESTRO_TERMINAL\"\n"
                                    "printf 'LEFT[%s]\\n' \"$(dd bs=256 count=1 2>/dev/null)\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeRun run("xterm-256color", nullptr, nullptr, {}, [&dir] {
      if (chdir(dir.c_str()) != 0) _exit(126);
    });
    if (!c.answers_at_once) run.stay_silent();
    ASSERT_TRUE(run.wait_for_text(0, "READY"));
    const size_t before = run.output().size();
    run.send("r");
    if (!c.answers_at_once) {
      ASSERT_TRUE(run.wait_for_output("\x1b[?1049l", before));
      run.send("typed meanwhile\r");
      run.send(kAnswers);
    }
    const int status = run.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat tty{};
    ASSERT_EQ(stat(ptsname(run.master()), &tty), 0);
    const std::string place = " tty=" + std::to_string(tty.st_rdev) +
                              " session=" + std::to_string(run.pid()) + " term=xterm-256color";
    const std::string facts = shown_between(run.output(), "FACTS[");
    EXPECT_EQ(facts.substr(facts.size() >= place.size() ? facts.size() - place.size() : 0), place);
    if (c.facts != nullptr) {
      EXPECT_EQ(facts.substr(0, facts.size() - place.size()), c.facts);
    }
    EXPECT_EQ(shown_between(run.output(), "LEFT["), "");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestro::testing
