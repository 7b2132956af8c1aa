// The moments a user of the menu feels, measured from the outside in a pseudo-terminal of
// 80 x 25, each the median of 15 runs, beside dialog where it is installed:
// - start to the first full frame, on a terminal that answers the device attributes query and
//   on one that never answers anything; with the program's peak resident memory;
// - a key to the bar moved (and the bytes of the move);
// - run and return: the key that runs a choice whose batch runs `true` and starts the menu
//   again, to the last byte of the menu drawn again; for dialog, the same in a shell loop.
// Keys are sent, and programs started, just after a whole second, so that no clock update is
// counted as part of a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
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

// Which program a benchmark runs: false when it cannot run here (the reason is reported).
bool runnable(benchmark::State& state, const std::string& path) {
  if (path.empty() || !executable(path)) {
    state.SkipWithError(path.empty() ? "dialog is not installed" : "the program is not built");
    return false;
  }
  return true;
}

void first_frame(benchmark::State& state, const std::vector<std::string>& argv, bool answers) {
  const std::string dir = menu_directory();
  for (auto _ : state) {
    wait_past_whole_second();
    PtySession s(argv, dir, answers);
    const Burst frame = s.read_burst(10'000, kFullFrame);
    const double ms = ms_between(s.started(), frame.last);
    state.SetIterationTime(ms / 1000.0);
    state.counters["first_frame_ms"] = ms;
    state.counters["first_frame_bytes"] = static_cast<double>(frame.bytes);
    state.counters["peak_resident_kb"] = static_cast<double>(s.peak_resident_kb());
  }
}

void bar_move(benchmark::State& state, const std::vector<std::string>& argv) {
  const std::string dir = menu_directory();
  for (auto _ : state) {
    PtySession s(argv, dir);
    s.read_burst(10'000, kFullFrame);
    wait_past_whole_second();
    s.read_burst(200);  // the clock's update, where the program has one
    const auto pressed = Clock::now();
    s.send("\x1b[B");
    const Burst move = s.read_burst(5'000);
    const double ms = ms_between(pressed, move.last);
    state.SetIterationTime(ms / 1000.0);
    state.counters["bar_move_ms"] = ms;
    state.counters["bar_move_bytes"] = static_cast<double>(move.bytes);
  }
}

// Starts the menu (or the loop), then times one key that runs a choice until the menu is back.
void run_and_return(benchmark::State& state, const std::vector<std::string>& argv, const std::string& key) {
  const std::string dir = menu_directory();
  for (auto _ : state) {
    PtySession s(argv, dir);
    s.read_burst(10'000, kFullFrame);
    wait_past_whole_second();
    s.read_burst(200);
    const auto pressed = Clock::now();
    s.send(key);
    const Burst back = s.read_burst(10'000, kFullFrame);
    const double ms = ms_between(pressed, back.last);
    state.SetIterationTime(ms / 1000.0);
    state.counters["run_and_return_ms"] = ms;
    state.counters["run_and_return_bytes"] = static_cast<double>(back.bytes);
  }
}

void BM_KestroFirstFrameAnswering(benchmark::State& state) {
  if (runnable(state, kestro_program())) first_frame(state, kestro_argv(), true);
}
void BM_KestroFirstFrameSilent(benchmark::State& state) {
  if (runnable(state, kestro_program())) first_frame(state, kestro_argv(), false);
}
void BM_DialogFirstFrameAnswering(benchmark::State& state) {
  const std::string dialog = find_dialog();
  if (runnable(state, dialog)) first_frame(state, dialog_menu_argv(dialog), true);
}
void BM_DialogFirstFrameSilent(benchmark::State& state) {
  const std::string dialog = find_dialog();
  if (runnable(state, dialog)) first_frame(state, dialog_menu_argv(dialog), false);
}
void BM_KestroBarMove(benchmark::State& state) {
  if (runnable(state, kestro_program())) bar_move(state, kestro_argv());
}
void BM_DialogBarMove(benchmark::State& state) {
  const std::string dialog = find_dialog();
  if (runnable(state, dialog)) bar_move(state, dialog_menu_argv(dialog));
}
void BM_KestroRunAndReturn(benchmark::State& state) {
  if (runnable(state, kestro_program())) run_and_return(state, kestro_argv(), "a");
}
void BM_DialogShellLoopRunAndReturn(benchmark::State& state) {
  const std::string dialog = find_dialog();
  if (!runnable(state, dialog)) return;
  const std::string loop =
      "while :; do " + shell_line(dialog_menu_argv(dialog)) + "2>/dev/null; true; done";
  run_and_return(state, {"/bin/sh", "-c", loop}, "\r");
}

#define KESTRO_SPEED_BENCHMARK(name)                                                            \
  BENCHMARK(name)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)->UseManualTime() \
      ->Unit(benchmark::kMillisecond)
KESTRO_SPEED_BENCHMARK(BM_KestroFirstFrameAnswering);
KESTRO_SPEED_BENCHMARK(BM_DialogFirstFrameAnswering);
KESTRO_SPEED_BENCHMARK(BM_KestroFirstFrameSilent);
KESTRO_SPEED_BENCHMARK(BM_DialogFirstFrameSilent);
KESTRO_SPEED_BENCHMARK(BM_KestroBarMove);
KESTRO_SPEED_BENCHMARK(BM_DialogBarMove);
KESTRO_SPEED_BENCHMARK(BM_KestroRunAndReturn);
KESTRO_SPEED_BENCHMARK(BM_DialogShellLoopRunAndReturn);

}  // namespace
}  // namespace kestro::bench

BENCHMARK_MAIN();
