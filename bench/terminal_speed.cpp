// The moments a user of the menu feels, measured from the outside in a pseudo-terminal of
// 80 x 25, each the median of 15 runs, beside dialog where it is installed (each run measures
// both, one after the other, so that both meet the same load of the machine):
// - start to the first full frame, on a terminal that answers the device attributes query and
//   on one that never answers anything; with the program's peak resident memory;
// - a key to the bar moved (and the bytes of the move);
// - run and return: the key that runs a choice whose batch runs `true` and starts the menu
//   again, to the last byte of the menu drawn again; for dialog, the same in a shell loop; and
//   beside them the floor: a program that stays in memory, forks and execs `true` on the key,
//   waits for it and writes the bytes of kestro's return (this program itself, run with
//   --floor FILE).
// Keys are sent, and programs started, just after a whole second, so that no clock update is
// counted as part of a frame.
#include <benchmark/benchmark.h>

#include <termios.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "terminal_bench.h"

namespace kestro::bench {
namespace {

constexpr int kRuns = 15;
// A full frame of either program is more than this; what comes before it (modes, questions)
// is less.
constexpr size_t kFullFrame = 1000;

std::string kestro_program() { return std::string(KESTRO_BUILD_DIR) + "/kestro"; }

// The demo's colours and a page of two choices with one description, so that a bar move changes
// the two titles only; each runs `true` and starts the menu again. 99 idle minutes keep the
// blackout screen away.
std::string menu_directory() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestro_bench_speed";
  std::filesystem::create_directories(dir);
  std::string menu = demo_colours() + "~Speed\n";
  for (const char* title : {"Run true", "Run true too"}) {
    menu += std::string(":") + title + "\n?Runs true and comes back\n\\true\n";
    menu += "\\exec '" + kestro_program() + "' speed.mnu\n";
  }
  std::ofstream(dir / "speed.mnu") << menu;
  std::ofstream(dir / "kestro.mcf") << "99\n01\n00\n02\n";  // letter labels: "a" runs the first
  return dir.string();
}

std::vector<std::string> kestro_argv() { return {kestro_program(), "speed.mnu"}; }

// The arguments as one line of the shell, each quoted.
std::string shell_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) line += "'" + a + "' ";
  return line;
}

// One program measured: a time, its bytes, and for a start the peak resident memory.
struct Measure {
  double ms = 0;
  size_t bytes = 0;
  long peak_kb = 0;
  std::string text;  // what came
};

Measure first_frame(const std::vector<std::string>& argv, const std::string& dir, bool answers) {
  wait_past_whole_second();
  PtySession s(argv, dir, answers);
  const Burst frame = s.read_burst(10'000, kFullFrame);
  return {ms_between(s.started(), frame.last), frame.bytes, s.peak_resident_kb(), {}};
}

// Starts the program and presses key once it is up, just after a whole second; the time from
// the key to the last byte of what it brings, of which there is at least at_least bytes.
Measure after_key(const std::vector<std::string>& argv, const std::string& dir, const std::string& key,
                  size_t at_least) {
  PtySession s(argv, dir);
  s.read_burst(10'000, kFullFrame);
  wait_past_whole_second();
  s.read_burst(200);  // the clock's update, where the program has one
  const auto pressed = Clock::now();
  s.send(key);
  const Burst b = s.read_burst(10'000, at_least);
  return {ms_between(pressed, b.last), b.bytes, 0, b.text};
}

// The floor of a run and return: on each key, fork and exec `true`, wait for it, and write the
// frame. Ends when the terminal does.
int floor_menu(const char* frame_file) {
  std::ifstream in(frame_file, std::ios::binary);
  const std::string frame{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  termios raw{};
  tcgetattr(STDIN_FILENO, &raw);
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  if (write(STDOUT_FILENO, frame.data(), frame.size()) < 0) return 1;
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) == 1) {
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/true", "true", static_cast<char*>(nullptr));
      _exit(127);
    }
    waitpid(child, nullptr, 0);
    if (write(STDOUT_FILENO, frame.data(), frame.size()) < 0) return 1;
  }
  return 0;
}

std::string this_program() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// A dialog menu that comes back as soon as it ends, as a menu script runs it.
std::vector<std::string> dialog_loop(const std::string& dialog) {
  return {"/bin/sh", "-c",
          "while :; do " + shell_line(dialog_menu_argv(dialog)) + "2>/dev/null; true; done"};
}

// Runs measure for kestro and, where it is installed, for dialog, each run; reports both.
void side_by_side(benchmark::State& state, const char* what,
                  const std::function<Measure(bool kestro, const std::string& dir)>& measure,
                  bool memory = false) {
  if (!executable(kestro_program())) {
    state.SkipWithError("kestro is not built");
    return;
  }
  const bool with_dialog = !find_dialog().empty();
  const std::string dir = menu_directory();
  for (auto _ : state) {
    const Measure k = measure(true, dir);
    state.SetIterationTime(k.ms / 1000.0);
    state.counters[std::string("kestro_") + what + "_ms"] = k.ms;
    state.counters[std::string("kestro_") + what + "_bytes"] = static_cast<double>(k.bytes);
    if (memory) state.counters["kestro_peak_resident_kb"] = static_cast<double>(k.peak_kb);
    if (!with_dialog) continue;
    const Measure d = measure(false, dir);
    state.counters[std::string("dialog_") + what + "_ms"] = d.ms;
    state.counters[std::string("dialog_") + what + "_bytes"] = static_cast<double>(d.bytes);
    if (memory) state.counters["dialog_peak_resident_kb"] = static_cast<double>(d.peak_kb);
  }
}

std::vector<std::string> menu_argv(bool kestro) {
  return kestro ? kestro_argv() : dialog_menu_argv(find_dialog());
}

void BM_FirstFrameAnswering(benchmark::State& state) {
  side_by_side(
      state, "first_frame",
      [](bool kestro, const std::string& dir) { return first_frame(menu_argv(kestro), dir, true); },
      true);
}
void BM_FirstFrameSilent(benchmark::State& state) {
  side_by_side(
      state, "first_frame",
      [](bool kestro, const std::string& dir) { return first_frame(menu_argv(kestro), dir, false); },
      true);
}
void BM_BarMove(benchmark::State& state) {
  side_by_side(state, "bar_move", [](bool kestro, const std::string& dir) {
    return after_key(menu_argv(kestro), dir, "\x1b[B", 1);
  });
}
// The menu drawn again: a full frame. For dialog, in its shell loop, Enter picks an item.
void BM_RunAndReturn(benchmark::State& state) {
  side_by_side(state, "run_and_return", [](bool kestro, const std::string& dir) {
    return kestro ? after_key(kestro_argv(), dir, "a", kFullFrame)
                  : after_key(dialog_loop(find_dialog()), dir, "\r", kFullFrame);
  });
}

// kestro's run and return, the floor with the same bytes, and dialog in its loop, in each run.
void BM_RunAndReturnBesideTheFloor(benchmark::State& state) {
  if (!executable(kestro_program())) {
    state.SkipWithError("kestro is not built");
    return;
  }
  const std::string dir = menu_directory();
  const std::string frame_file = dir + "/floor.frame";
  const std::string dialog = find_dialog();
  for (auto _ : state) {
    const Measure k = after_key(kestro_argv(), dir, "a", kFullFrame);
    std::ofstream(frame_file, std::ios::binary) << k.text;
    const Measure f = after_key({this_program(), "--floor", frame_file}, dir, "a", k.bytes);
    state.SetIterationTime(k.ms / 1000.0);
    state.counters["kestro_run_and_return_ms"] = k.ms;
    state.counters["kestro_run_and_return_bytes"] = static_cast<double>(k.bytes);
    state.counters["floor_ms"] = f.ms;
    state.counters["kestro_over_floor"] = k.ms / f.ms;
    if (dialog.empty()) continue;
    const Measure d = after_key(dialog_loop(dialog), dir, "\r", kFullFrame);
    state.counters["dialog_run_and_return_ms"] = d.ms;
    state.counters["dialog_run_and_return_bytes"] = static_cast<double>(d.bytes);
  }
}

#define KESTRO_SPEED_BENCHMARK(name)                                                            \
  BENCHMARK(name)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)->UseManualTime() \
      ->Unit(benchmark::kMillisecond)
KESTRO_SPEED_BENCHMARK(BM_FirstFrameAnswering);
KESTRO_SPEED_BENCHMARK(BM_FirstFrameSilent);
KESTRO_SPEED_BENCHMARK(BM_BarMove);
KESTRO_SPEED_BENCHMARK(BM_RunAndReturn);
KESTRO_SPEED_BENCHMARK(BM_RunAndReturnBesideTheFloor);

}  // namespace
}  // namespace kestro::bench

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--floor") return kestro::bench::floor_menu(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
