// The programs on a terminal, measured from the outside in a pseudo-terminal: the time from
// start to the first complete frame and its bytes, the bytes and latency of one bar move, and
// the processor time and wake-ups over ten idle seconds. Where dialog is installed, its menu
// of nine items is measured the same way for comparison. And the bytes of the demo's first
// frame, a bar move and a run and return on each common terminal type and window size.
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
  measure(state, {program("kestro"), "demo.mnu"}, demo_copy("kestro_bench_demo"));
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

constexpr const char* kTerminalTypes[] = {"xterm-256color", "screen", "linux", "vt100"};
constexpr int kWindows[][2] = {{25, 80}, {24, 80}, {40, 120}};

// Bytes until the program is quiet after a key, once it has drawn its clock.
size_t bytes_after_key(PtySession& s, const std::string& key) {
  wait_past_whole_second();
  s.read_burst(200);
  s.send(key);
  return s.read_burst(5'000).bytes;
}

// Argument: terminal type * 3 + window.
void BM_BytesByTerminal(benchmark::State& state) {
  if (!executable(program("kestro"))) {
    state.SkipWithError("kestro is not built");
    return;
  }
  const std::string dir = demo_copy("kestro_bench_bytes");
  std::ofstream(dir + "/kestro.mcf") << "99\n01\n00\n02\n";
  std::ofstream(dir + "/return.mnu") << demo_colours() << "~Back at once\n:Run true\n\\true\n"
                                     << "\\exec '" << program("kestro") << "' return.mnu\n";
  const auto index = static_cast<size_t>(state.range(0));
  const Window window{kTerminalTypes[index / 3], kWindows[index % 3][0], kWindows[index % 3][1]};
  state.SetLabel(std::string(window.term) + " " + std::to_string(window.columns) + " x " +
                 std::to_string(window.rows));
  for (auto _ : state) {
    PtySession demo({program("kestro"), "demo.mnu"}, dir, true, window);
    const Burst first = demo.read_burst(10'000);
    state.SetIterationTime(ms_between(demo.started(), first.last) / 1000.0);
    state.counters["first_frame_bytes"] = static_cast<double>(first.bytes);
    state.counters["bar_move_bytes"] = static_cast<double>(bytes_after_key(demo, "\x1b[B"));
    PtySession back({program("kestro"), "return.mnu"}, dir, true, window);
    back.read_burst(10'000);
    state.counters["run_and_return_bytes"] = static_cast<double>(bytes_after_key(back, "a"));
  }
}

BENCHMARK(BM_BytesByTerminal)->DenseRange(0, 11)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KestroDemoMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KestroSameDescriptionBarMove)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogMenuOfNine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro::bench

BENCHMARK_MAIN();
