#include "console/platform/command_interpreter.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/platform/batch_translation.h"
#include "console/platform/dos_files.h"
#include "console/platform/host_text.h"

namespace kestro::platform {

namespace {

bool closed = false;

[[noreturn]] void fail(const char* message, int code) {
  std::fputs(message, stderr);
  std::fflush(stderr);
  std::exit(code);
}

bool read_whole(const std::string& path, std::string& contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    contents.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// A closed batch: until its shell is ready to catch them, the terminal sends no Ctrl-C or
// Ctrl-\ at all, and one that came while the program handed over is dropped.
void close_the_keys() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    termios modes{};
    if (tcgetattr(fd, &modes) == 0) {
      modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
      tcsetattr(fd, TCSANOW, &modes);
    }
    close(fd);
  }
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) signal(sig, SIG_IGN);
}

// The commands of the batch start as from a shell: default signal actions, nothing blocked, no
// descriptor of this program left open.
void prepare_for_commands() {
  if (closed) close_the_keys();
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGTERM, SIGWINCH,
                  SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2}) {
    // Ctrl-Z stays ignored in a closed batch, for its shell and every program it runs.
    if (!(closed && sig == SIGTSTP)) signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  for (int fd = 3; fd < limit; ++fd) close(fd);
}

}  // namespace

void set_closed_batch(bool is_closed) { closed = is_closed; }
bool closed_batch() { return closed; }

void run_command_interpreter(const std::string& typed_line, uint8_t exit_code) {
  std::string typed = trimmed(typed_line);
  while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r')) typed.pop_back();
  std::fflush(stdout);
  if (typed.empty()) std::exit(exit_code);
  std::string name = lowered(typed.substr(0, typed.find_first_of(" \t")));
  if (name.find('.') == std::string::npos) name += ".bat";

  std::string host;
  std::string contents;
  if (!map_dos_path(name, host) || !read_whole(host, contents)) {
    fail("Bad command or file name\n", 1);
  }
  const char* path = std::getenv("PATH");
  const std::string script =
      translate_batch(contents, drive_table(), path != nullptr ? path : "", closed);

  prepare_for_commands();
  execl("/bin/sh", "sh", "-c", script.c_str(), name.c_str(), static_cast<char*>(nullptr));
  fail("Kestro: Unable to start /bin/sh\n", 127);
}

}  // namespace kestro::platform
