#include "platform/password_input.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/pc/cp437.h"
#include "platform/password_hash.h"

namespace kestro::platform {

namespace {

// A line longer than this is read to its end, but only this much of it is kept.
constexpr size_t kLongestLine = 4096;

termios saved_modes;
volatile sig_atomic_t modes_changed = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Echo comes back before the signal ends the program, or the user's shell would stay mute.
void on_ending_signal(int sig) {
  if (modes_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    ssize_t ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    modes_changed = 0;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// One line, read a byte at a time so that nothing after its line end is taken from the input.
bool read_line(std::string& line) {
  line.clear();
  line.reserve(kLongestLine);  // no copy of a password left behind by a growing buffer
  bool any = false;
  for (;;) {
    char c;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return any;
    any = true;
    if (c == '\n') break;
    if (line.size() < kLongestLine) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// A terminal whose locale is not UTF-8 sends ISO 8859-1, as the menu's keyboard reads it.
void to_utf8(std::string& line) {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::string utf8;
  for (unsigned char c : line) append_utf8(utf8, c);
  line.swap(utf8);
  wipe_text(utf8);
}

}  // namespace

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

bool read_password_line(const char* prompt, std::string& line) {
  if (!input_is_terminal() || tcgetattr(STDIN_FILENO, &saved_modes) != 0) return read_line(line);

  struct sigaction previous[std::size(kEndingSignals)];
  struct sigaction action{};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  // A signal the program was started to ignore stays ignored.
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
  // A stop would leave the shell with a terminal that does not echo.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous_stop{};
  sigaction(SIGTSTP, &ignore, &previous_stop);

  termios quiet = saved_modes;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;  // the line end still moves to the next line
  // Echo goes off before the prompt shows: a password typed as soon as the prompt is there
  // must not be shown.
  modes_changed = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  ssize_t ignored = write(STDERR_FILENO, prompt, std::strlen(prompt));
  (void)ignored;

  const bool read = read_line(line);
  if (!read) ignored = write(STDERR_FILENO, "\n", 1);
  to_utf8(line);

  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  modes_changed = 0;
  sigaction(SIGTSTP, &previous_stop, nullptr);
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
  return read;
}

}  // namespace kestro::platform
