// What the benchmarks of the programs on a terminal share: a program run in a pseudo-terminal
// (80 x 25 and xterm-256color unless told otherwise), measured from the outside as a user's terminal sees it (the bytes it writes and when,
// its processor time, wake-ups and peak resident memory), and the demo menu's colours.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kestro::bench {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 60;  // what a program writes has ended when it is silent this long

struct Burst {
  size_t bytes = 0;
  Clock::time_point last;
  std::string text;  // what came, up to a megabyte
};

inline double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sleeps until just after the calendar clock's next whole second, so that what is measured next
// does not meet a program's once-a-second clock update.
inline void wait_past_whole_second() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  timespec pause{0, 1'000'000'000L - now.tv_nsec + 5'000'000L};
  if (pause.tv_nsec >= 1'000'000'000L) {
    pause.tv_sec = 1;
    pause.tv_nsec -= 1'000'000'000L;
  }
  nanosleep(&pause, nullptr);
}

inline bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// dialog's menu of nine items, the way a script shows one.
inline std::vector<std::string> dialog_menu_argv(const std::string& dialog) {
  std::vector<std::string> argv = {dialog, "--menu", "Pick one", "20", "60", "9"};
  const char* const items[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
  for (int i = 0; i < 9; ++i) {
    argv.push_back(std::to_string(i + 1));
    argv.push_back(items[i]);
  }
  return argv;
}

// The lines of the demo menu before its first page: its comment and colours.
inline std::string demo_colours() {
  std::ifstream demo(std::string(KESTRO_SOURCE_DIR) + "/examples/demo.mnu");
  std::string line, out;
  while (std::getline(demo, line) && (line.empty() || line[0] != '~')) out += line + "\n";
  return out;
}

// A directory of the temporary folder holding a copy of the examples (the demo menu and its
// files).
inline std::string demo_copy(const char* name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir);
  std::filesystem::copy(std::string(KESTRO_SOURCE_DIR) + "/examples", dir,
                        std::filesystem::copy_options::overwrite_existing |
                            std::filesystem::copy_options::recursive);
  return dir.string();
}

inline std::string find_dialog() {
  for (const char* p : {"/usr/bin/dialog", "/usr/local/bin/dialog"}) {
    if (executable(p)) return p;
  }
  return {};
}

// The terminal a program is run on.
struct Window {
  const char* term = "xterm-256color";
  int rows = 25, columns = 80;
};

class PtySession {
 public:
  // answers: the terminal answers the device attributes query as a VT220-class terminal does;
  // a silent one never answers anything.
  PtySession(const std::vector<std::string>& argv, const std::string& dir, bool answers = true,
             const Window& window = {})
      : answers_(answers) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(window.rows);
    size.ws_col = static_cast<unsigned short>(window.columns);
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", window.term, 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~PtySession() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  Clock::time_point started() const { return started_; }

  // Everything written until the program has written at least at_least bytes and then been
  // quiet for kQuietMs, or give_up_ms passed.
  Burst read_burst(int give_up_ms, size_t at_least = 1) {
    Burst b;
    const auto give_up = Clock::now() + std::chrono::milliseconds(give_up_ms);
    while (Clock::now() < give_up) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, b.bytes < at_least ? 50 : kQuietMs) <= 0) {
        if (b.bytes >= at_least) break;
        continue;
      }
      char chunk[16384];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      b.bytes += static_cast<size_t>(n);
      b.last = Clock::now();
      if (b.text.size() < (1u << 20)) b.text.append(chunk, static_cast<size_t>(n));
      answer(std::string_view(chunk, static_cast<size_t>(n)));
    }
    return b;
  }

  // As read_burst, over a line of bytes_per_second: the reader takes no more than the line
  // carries, so that a program that writes more waits for it, as on a serial line.
  Burst read_paced_burst(int bytes_per_second, int give_up_ms, size_t at_least = 1) {
    Burst b;
    const auto begun = Clock::now();
    const auto give_up = begun + std::chrono::milliseconds(give_up_ms);
    while (Clock::now() < give_up) {
      const double allowed = ms_between(begun, Clock::now()) * bytes_per_second / 1000.0 + 1;
      if (static_cast<double>(b.bytes) >= allowed) {
        usleep(1000);
        continue;
      }
      pollfd p{master_, POLLIN, 0};
      // Quiet only counts once the line has carried all that came.
      const int quiet = kQuietMs + 2000 / (bytes_per_second / 10 + 1);
      if (poll(&p, 1, b.bytes < at_least ? 50 : quiet) <= 0) {
        if (b.bytes >= at_least) break;
        continue;
      }
      char chunk[64];
      const size_t room = std::min(sizeof chunk, static_cast<size_t>(allowed) - b.bytes + 1);
      const ssize_t n = read(master_, chunk, room);
      if (n <= 0) break;
      b.bytes += static_cast<size_t>(n);
      b.last = Clock::now();
      if (b.text.size() < (1u << 20)) b.text.append(chunk, static_cast<size_t>(n));
      answer(std::string_view(chunk, static_cast<size_t>(n)));
    }
    return b;
  }

  // Reads whatever arrives for a while, so the program never blocks on a full terminal; the
  // number of bytes that came.
  size_t drain_for(int seconds) {
    size_t bytes = 0;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char chunk[4096];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes += static_cast<size_t>(n);
        answer(std::string_view(chunk, static_cast<size_t>(n)));
      }
    }
    return bytes;
  }

  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
  }

  // User and system time so far, in clock ticks.
  long cpu_ticks() const {
    const std::string all = proc_file("stat");
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  // Time on the processor so far in nanoseconds, as the scheduler counts it: finer than ticks.
  long long run_ns() const {
    long long ns = -1;
    std::sscanf(proc_file("schedstat").c_str(), "%lld", &ns);
    return ns;
  }

  long context_switches() const { return status_total("ctxt_switches:"); }
  // The most memory the program has had resident since it started, in kilobytes.
  long peak_resident_kb() const { return status_total("VmHWM:"); }

 private:
  // The sum of the numbers after each line of /proc/PID/status that holds the field.
  long status_total(const char* field) const {
    std::istringstream status(proc_file("status"));
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
      const size_t at = line.find(field);
      if (at != std::string::npos) total += std::stol(line.substr(at + std::string(field).size()));
    }
    return total;
  }
  std::string proc_file(const char* name) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/" + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The device attributes query, also when a read cut it in two.
  void answer(std::string_view chunk) {
    if (!answers_) return;
    const std::string seen = tail_ + std::string(chunk);
    for (size_t at = seen.find("\x1b[c"); at != std::string::npos; at = seen.find("\x1b[c", at + 1)) {
      if (at + 3 > tail_.size()) send("\x1b[?62;22c");
    }
    tail_ = seen.substr(seen.size() >= 2 ? seen.size() - 2 : 0);
  }

  bool answers_ = true;
  std::string tail_;
  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
};

}  // namespace kestro::bench
