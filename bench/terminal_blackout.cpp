// The blackout screen left up for a minute in a pseudo-terminal, beside the menu left idle for
// the same minute: the processor time the program uses meanwhile (clock ticks of the process,
// and finer from the scheduler's count), how often it wakes and how many bytes it sends the
// terminal. Both wait in the terminal back-end between seconds, so both should read 0 ticks.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kSeconds = 60;

// A program on the demo menu in a terminal of 80 x 25 that the benchmark reads, answering the
// one question the program asks of a terminal.
class Terminal {
 public:
  Terminal(const std::string& program, const std::string& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (child_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl(program.c_str(), program.c_str(), "demo.mnu", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    kill(child_, SIGTERM);
    waitpid(child_, nullptr, 0);
    close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Reads for the given time; the bytes that came, kept until the next read.
  size_t read_for(std::chrono::milliseconds span) {
    last_.clear();
    size_t bytes = 0;
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[8192];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes += static_cast<size_t>(n);
      if (last_.size() < (1 << 20)) last_.append(chunk, static_cast<size_t>(n));
      if (std::string(chunk, static_cast<size_t>(n)).find("\x1b[c") != std::string::npos) {
        send("\x1b[?62;22c");
      }
    }
    return bytes;
  }
  bool last_read_shows(const std::string& text) const {
    return last_.find(text) != std::string::npos;
  }
  void send(const std::string& bytes) {
    if (write(fd_, bytes.data(), bytes.size()) < 0) std::perror("write");
  }

  // User and system time of the program so far, in clock ticks: fields 14 and 15 of its stat.
  long ticks() const {
    const std::string stat = proc_file("stat");
    unsigned long user = 0, system = 0;
    const size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos ||
        std::sscanf(stat.c_str() + after_name + 2,
                    "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2) {
      return -1;
    }
    return static_cast<long>(user + system);
  }
  // Time on the processor so far in nanoseconds, as the scheduler counts it: finer than ticks.
  long long run_ns() const {
    long long ns = -1;
    std::sscanf(proc_file("schedstat").c_str(), "%lld", &ns);
    return ns;
  }
  // Voluntary and involuntary context switches so far: how often it has woken.
  long switches() const {
    const std::string status = proc_file("status");
    long total = 0;
    for (size_t at = status.find("ctxt_switches:"); at != std::string::npos;
         at = status.find("ctxt_switches:", at + 1)) {
      total += std::stol(status.substr(at + 14));
    }
    return total;
  }

 private:
  std::string proc_file(const char* name) const {
    std::ifstream in("/proc/" + std::to_string(child_) + "/" + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  pid_t child_ = -1;
  int fd_ = -1;
  std::string last_;
};

std::string program_path(const char* name) { return std::string(KESTRO_BUILD_DIR) + "/" + name; }

// The demo in a directory of its own, with 99 idle minutes so that the menu stays up.
std::string demo_directory(const char* name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir);
  std::filesystem::copy(
      std::string(KESTRO_SOURCE_DIR) + "/examples", dir,
      std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  std::ofstream(dir / "kestro.mcf") << "99\n01\n90\n02\n";
  return dir.string();
}

void idle_minute(benchmark::State& state, const char* program, bool blackout) {
  const std::string path = program_path(program);
  if (access(path.c_str(), X_OK) != 0) {
    state.SkipWithError("the program is not built");
    return;
  }
  const std::string dir = demo_directory(blackout ? "kestro_bench_blackout" : "kestro_bench_idle");
  for (auto _ : state) {
    Terminal t(path, dir);
    t.read_for(std::chrono::milliseconds(1500));
    if (blackout) {
      t.send("\x05");  // Ctrl-E
      t.read_for(std::chrono::milliseconds(1500));
      if (!t.last_read_shows("Press almost any key")) {
        state.SkipWithError("the blackout screen did not come up");
        return;
      }
    }
    const long ticks = t.ticks(), switches = t.switches();
    const long long ns = t.run_ns();
    const size_t bytes = t.read_for(std::chrono::seconds(kSeconds));
    state.SetIterationTime(kSeconds);
    state.counters["cpu_ticks_60s"] = static_cast<double>(t.ticks() - ticks);
    state.counters["cpu_us_per_s"] = static_cast<double>(t.run_ns() - ns) / 1000.0 / kSeconds;
    state.counters["wakeups_per_s"] = static_cast<double>(t.switches() - switches) / kSeconds;
    state.counters["terminal_bytes_per_s"] = static_cast<double>(bytes) / kSeconds;
  }
}

void BM_KestroBlackoutMinute(benchmark::State& state) { idle_minute(state, "kestro", true); }
void BM_KestroMenuIdleMinute(benchmark::State& state) { idle_minute(state, "kestro", false); }
void BM_Kestro2BlackoutMinute(benchmark::State& state) { idle_minute(state, "kestro2", true); }
void BM_Kestro2MenuIdleMinute(benchmark::State& state) { idle_minute(state, "kestro2", false); }

BENCHMARK(BM_KestroBlackoutMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_KestroMenuIdleMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Kestro2BlackoutMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Kestro2MenuIdleMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
