// The programs on a terminal, measured from the outside in a pseudo-terminal: the time from
// start to the first complete frame and its bytes, the bytes and latency of one bar move, and
// the processor time and wake-ups over ten idle seconds. Where dialog is installed, its menu
// of nine items is measured the same way for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terminal_bench.h"

namespace kestro::bench {
namespace {

constexpr int kIdleSeconds = 10;

// The demo menu's colours with a page whose first two choices share their description.
std::string same_description_menu() {
  std::string out = demo_colours();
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
  std::ofstream(dir + "/bar.mnu") << same_description_menu();
  // Without a settings file the blackout screen would come a second after the key.
  std::ofstream(dir + "/kestro.mcf") << "99\n01\n90\n02\n";
  measure(state, {program("kestro"), "bar.mnu"}, dir);
}

void BM_DialogMenuOfNine(benchmark::State& state) {
  const std::string dialog = find_dialog();
  if (dialog.empty()) {
    state.SkipWithError("dialog is not installed");
    return;
  }
  measure(state, dialog_menu_argv(dialog), std::filesystem::temp_directory_path());
}

BENCHMARK(BM_KestroDemoMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KestroSameDescriptionBarMove)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogMenuOfNine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro::bench

BENCHMARK_MAIN();
