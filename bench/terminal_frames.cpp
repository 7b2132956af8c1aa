// The programs on a terminal, measured from the outside in a pseudo-terminal: the time from
// start to the first complete frame and its bytes, the bytes and latency of one bar move, and
// the processor time and wake-ups over ten idle seconds. Where dialog is installed, its menu
// of nine items is measured the same way for comparison.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 60;  // a frame has ended when the program is silent this long
constexpr int kIdleSeconds = 10;

struct Burst {
  size_t bytes = 0;
  Clock::time_point last;
};

class PtySession {
 public:
  PtySession(const std::vector<std::string>& argv, const std::string& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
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

  Clock::time_point started() const { return started_; }

  // Everything written until the program has been quiet for kQuietMs (or give_up_ms passed).
  Burst read_burst(int give_up_ms) {
    Burst b;
    const auto give_up = Clock::now() + std::chrono::milliseconds(give_up_ms);
    while (Clock::now() < give_up) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, b.bytes == 0 ? 50 : kQuietMs) <= 0) {
        if (b.bytes > 0) break;
        continue;
      }
      char chunk[16384];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      b.bytes += static_cast<size_t>(n);
      b.last = Clock::now();
      // Answer the device attributes query as a VT220-class terminal does.
      if (std::string(chunk, static_cast<size_t>(n)).find("\x1b[c") != std::string::npos) {
        send("\x1b[?62;22c");
      }
    }
    return b;
  }

  // Reads whatever arrives for a while, so the program never blocks on a full terminal.
  void drain_for(int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char chunk[4096];
        if (read(master_, chunk, sizeof chunk) <= 0) break;
      }
    }
  }

  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
  }

  long cpu_ticks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  long context_switches() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
      if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
};

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string find_dialog() {
  for (const char* p : {"/usr/bin/dialog", "/usr/local/bin/dialog"}) {
    if (executable(p)) return p;
  }
  return {};
}

// The demo menu's colours with a page whose first two choices share their description.
std::string same_description_menu(const std::string& demo) {
  std::ifstream in(demo);
  std::string line, out;
  while (std::getline(in, line) && (line.empty() || line[0] != '~')) out += line + "\n";
  out += "~Bar moves\n:First choice\n?The same description\n\\echo one\n";
  out += ":Second choice\n?The same description\n\\echo two\n";
  return out;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv, const std::string& dir) {
  for (auto _ : state) {
    PtySession s(argv, dir);
    const Burst first = s.read_burst(10'000);
    const double first_ms = ms_between(s.started(), first.last);
    // Press just after the clock's once-a-second redraw, so that only the move is measured.
    s.read_burst(1'500);
    const auto pressed = Clock::now();
    s.send("\x1b[B");
    const Burst move = s.read_burst(5'000);
    const double latency_ms = ms_between(pressed, move.last);
    s.drain_for(1);
    const long ticks = s.cpu_ticks(), switches = s.context_switches();
    s.drain_for(kIdleSeconds);
    state.SetIterationTime(first_ms / 1000.0);
    state.counters["first_frame_ms"] = first_ms;
    state.counters["first_frame_bytes"] = static_cast<double>(first.bytes);
    state.counters["bar_move_bytes"] = static_cast<double>(move.bytes);
    state.counters["bar_move_latency_ms"] = latency_ms;
    state.counters["idle_cpu_ticks_10s"] = static_cast<double>(s.cpu_ticks() - ticks);
    state.counters["idle_wakeups_per_s"] =
        static_cast<double>(s.context_switches() - switches) / kIdleSeconds;
  }
}

std::string program(const char* name) { return std::string(KESTRO_BUILD_DIR) + "/" + name; }

void BM_KestroDemoMenu(benchmark::State& state) {
  if (!executable(program("kestro"))) {
    state.SkipWithError("kestro is not built");
    return;
  }
  const std::string dir = std::filesystem::temp_directory_path() / "kestro_bench_demo";
  std::filesystem::create_directories(dir);
  std::filesystem::copy(std::string(KESTRO_SOURCE_DIR) + "/examples", dir,
                        std::filesystem::copy_options::overwrite_existing |
                            std::filesystem::copy_options::recursive);
  measure(state, {program("kestro"), "demo.mnu"}, dir);
}

void BM_KestroSameDescriptionBarMove(benchmark::State& state) {
  if (!executable(program("kestro"))) {
    state.SkipWithError("kestro is not built");
    return;
  }
  const std::string dir = std::filesystem::temp_directory_path() / "kestro_bench_bar";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/bar.mnu") << same_description_menu(std::string(KESTRO_SOURCE_DIR) +
                                                            "/examples/demo.mnu");
  measure(state, {program("kestro"), "bar.mnu"}, dir);
}

void BM_DialogMenuOfNine(benchmark::State& state) {
  const std::string dialog = find_dialog();
  if (dialog.empty()) {
    state.SkipWithError("dialog is not installed");
    return;
  }
  std::vector<std::string> argv = {dialog, "--menu", "Pick one", "20", "60", "9"};
  const char* const items[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
  for (int i = 0; i < 9; ++i) {
    argv.push_back(std::to_string(i + 1));
    argv.push_back(items[i]);
  }
  measure(state, argv, std::filesystem::temp_directory_path());
}

BENCHMARK(BM_KestroDemoMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KestroSameDescriptionBarMove)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogMenuOfNine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
