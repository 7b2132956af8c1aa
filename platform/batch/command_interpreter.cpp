#include "platform/batch/command_interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/batch/batch_translation.h"
#include "platform/batch/stopped_programs.h"
#include "platform/dos/dos_files.h"
#include "platform/host_text.h"

namespace kestro::platform {

namespace {

// What the next hand-over takes with it; a test's reset puts it back with `= {}`.
struct InterpreterState {
  bool closed = false;
  // Variables the batch's shell gets, with their values.
  std::vector<std::pair<std::string, std::string>> handed;
};
InterpreterState state;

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

bool close_by_range(int lowest) {
#ifdef SYS_close_range
  return syscall(SYS_close_range, static_cast<unsigned>(lowest), ~0U, 0U) == 0;
#else
  static_cast<void>(lowest);
  return false;
#endif
}

// The descriptors the process has, as /proc lists them; false when it does not.
bool close_listed(int lowest) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  const int own = dirfd(dir);
  // Closed once the listing is read: a directory changed while it is read may skip entries.
  std::vector<int> open_fds;
  while (const dirent* entry = readdir(dir)) {
    int fd = 0;
    const char* c = entry->d_name;
    for (; *c >= '0' && *c <= '9' && fd < (1 << 24); ++c) fd = fd * 10 + (*c - '0');
    if (*c == '\0' && c != entry->d_name && fd >= lowest && fd != own) open_fds.push_back(fd);
  }
  closedir(dir);
  for (const int fd : open_fds) close(fd);
  return true;
}

void close_each(int lowest) {
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  for (int fd = lowest; fd < limit; ++fd) close(fd);
}

// Keys typed while the menu handed over, and whatever else reached the terminal meanwhile, are
// for nobody: the batch's commands start with nothing typed ahead.
void drop_typed_ahead() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  close(fd);
}

// The commands of the batch start as from a shell: default signal actions, nothing blocked, no
// descriptor of this program left open.
void prepare_for_commands(bool from_menu) {
  if (state.closed) close_the_keys();
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGTERM, SIGWINCH,
                  SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2}) {
    // Ctrl-Z stays ignored in a closed batch, for its shell and every program it runs.
    if (!(state.closed && sig == SIGTSTP)) signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close_descriptors_from(3);
  // Last, so that it takes everything typed up to the moment the batch starts.
  if (from_menu) drop_typed_ahead();
}

// This program's executable, which a chained batch file is handed to. A program file replaced
// while the menu runs (a package upgrade) reads as "NAME (deleted)": the new one at NAME is
// the program now.
std::string own_program() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  std::string name = path;
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.size() > kDeleted.size() && name.ends_with(kDeleted) &&
      access(name.c_str(), X_OK) != 0) {
    name.erase(name.size() - kDeleted.size());
  }
  return name;
}

[[noreturn]] void run_script(const std::string& contents, const std::string& name, char** arguments,
                             bool from_menu) {
  const char* path = std::getenv("PATH");
  BatchRun run;
  run.closed = state.closed;
  run.program = own_program();
  const std::string script = translate_batch(contents, drive_table(), path != nullptr ? path : "", run);
  prepare_for_commands(from_menu);
  if (state.closed) watch_for_stopped_programs();
  for (const auto& [variable, value] : state.handed) setenv(variable.c_str(), value.c_str(), 1);
  std::vector<const char*> argv = {"sh", "-c", script.c_str(), name.c_str()};
  for (char** a = arguments; a != nullptr && *a != nullptr; ++a) argv.push_back(*a);
  argv.push_back(nullptr);
  execv("/bin/sh", const_cast<char* const*>(argv.data()));
  fail("Kestro: Unable to start /bin/sh\n", 127);
}

// A batch file named on a batch line: a path is taken as it is; a bare name is looked for in
// the working directory, then in each directory of PATH.
bool find_chained_batch(const std::string& name, std::string& host) {
  if (name.find_first_of("\\/:") != std::string::npos) return map_dos_path(name, host);
  if (map_dos_path(name, host) && access(host.c_str(), R_OK) == 0) return true;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      host = find_letter_case(dir + "/" + name);
      if (access(host.c_str(), R_OK) == 0) return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

void close_descriptors_from(int lowest, ClosingWay way) {
  if (way == ClosingWay::best && close_by_range(lowest)) return;
  if (way != ClosingWay::each && close_listed(lowest)) return;
  close_each(lowest);
}

void set_closed_batch(bool is_closed) { state.closed = is_closed; }

void reset_command_interpreter() { state = {}; }

void hand_on(const char* name, const std::string& value) {
  for (auto& [variable, old] : state.handed) {
    if (variable == name) {
      old = value;
      return;
    }
  }
  state.handed.emplace_back(name, value);
}

std::string handed_on(const char* name) {
  const char* value = std::getenv(name);
  std::string text = value != nullptr ? value : "";
  unsetenv(name);
  return text;
}

bool chained_batch_asked() { return std::getenv(kChainedBatch) != nullptr; }

void run_chained_batch(int argc, char** argv) {
  const std::string name = std::getenv(kChainedBatch);
  const char* closed_value = std::getenv(kClosedBatch);
  state.closed = closed_value != nullptr && std::string(closed_value) == "1";
  unsetenv(kChainedBatch);
  unsetenv(kClosedBatch);
  configure_drives_from_environment();
  std::string host;
  std::string contents;
  if (!find_chained_batch(name, host) || !read_whole(host, contents)) {
    fail("Bad command or file name\n", 1);
  }
  run_script(contents, name, argc > 1 ? argv + 1 : nullptr, false);
}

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
  run_script(contents, name, nullptr, true);
}

}  // namespace kestro::platform
