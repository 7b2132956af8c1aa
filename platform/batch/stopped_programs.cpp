#include "platform/batch/stopped_programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/batch/command_interpreter.h"

namespace kestro::platform {

namespace {

constexpr long kLookMilliseconds = 100;
constexpr int kLooksBetweenSearches = 5;

std::string program_of(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(pid));
  char target[4096];
  const ssize_t n = readlink(path, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The state and process group of a process, from /proc/PID/stat.
bool state_of(const char* pid, char& state, long& group) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // The name in parentheses may hold anything: the fields follow its last ")".
  const char* end = nullptr;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ')') end = c;
  }
  long parent = 0;
  return end != nullptr && std::sscanf(end + 1, " %c %ld %ld", &state, &parent, &group) == 3;
}

void pause_a_moment() {
  timespec t{0, kLookMilliseconds * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The watcher: until the batch's process has run a program other than the menu and then runs
// another (the menu, back, or the menu taking a chained batch), or is gone.
[[noreturn]] void watch(pid_t batch, const std::string& menu) {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTTOU, SIGTTIN}) signal(sig, SIG_IGN);
  close_descriptors_from(0);
  std::string shell;
  for (int look = 0;; ++look) {
    if (kill(batch, 0) != 0 && errno == ESRCH) _exit(0);
    const std::string now = program_of(batch);
    if (shell.empty() && !now.empty() && now != menu) shell = now;
    if (!shell.empty() && now != shell) _exit(0);
    if (!shell.empty() && look % kLooksBetweenSearches == 0) {
      const pid_t group = getpgid(batch);
      if (group > 0) continue_stopped_processes(group);
    }
    pause_a_moment();
  }
}

}  // namespace

int continue_stopped_processes(pid_t group) {
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return 0;
  int continued = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char state = 0;
    long process_group = 0;
    if (!state_of(entry->d_name, state, process_group) || process_group != group) continue;
    if (state == 'T' && kill(static_cast<pid_t>(std::atol(entry->d_name)), SIGCONT) == 0) ++continued;
  }
  closedir(dir);
  return continued;
}

void watch_for_stopped_programs() {
  const pid_t batch = getpid();
  const std::string menu = program_of(batch);
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    // A session of its own: no key, hang-up or count of the terminal's processes reaches it,
    // and once its parent has ended nobody waits for it.
    if (fork() == 0) {
      setsid();
      watch(batch, menu);
    }
    _exit(0);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace kestro::platform
