// The demo over a serial line of 9600 baud: a pseudo-terminal whose reader takes at most 960
// bytes a second, as a terminal at the end of such a line receives them. Each run measures, for
// kestro and beside it for dialog where it is installed: the start to the last byte of the first
// full frame, and a key to the last byte of a bar move, of a page turn, and of a choice that runs
// `true` and is back (dialog: its menu of nine run again by a shell loop; the nine fit on one
// page, where a page key at most moves the bar, so dialog's page turn is not measured). Medians
// of the runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "terminal_bench.h"

namespace kestro::bench {
namespace {

constexpr int kRuns = 5;
constexpr int kLineBytesPerSecond = 960;
// What comes before a full frame (modes, questions) is less than this; a frame more.
constexpr size_t kFullFrame = 900;

std::string program(const char* name) { return std::string(KESTRO_BUILD_DIR) + "/" + name; }

// The demo, and beside it in the same directory a menu of the demo's colours whose first choice
// runs `true` and starts it again. 99 idle minutes keep the blackout screen away.
std::string demo_directory() {
  const std::string dir = demo_copy("kestro_bench_line");
  std::ofstream(dir + "/kestro.mcf") << "99\n01\n00\n02\n";
  std::ofstream(dir + "/return.mnu") << demo_colours() << "~Back at once\n:Run true\n\\true\n"
                                    << "\\exec '" << program("kestro") << "' return.mnu\n";
  return dir;
}

struct LineTimes {
  double first_frame_ms = 0, bar_move_ms = 0, page_turn_ms = 0, run_and_return_ms = 0;
};

// A key once the program is up and its clock has been drawn, to the last byte it brings.
double paced_key(PtySession& s, const std::string& key, size_t at_least) {
  wait_past_whole_second();
  s.read_paced_burst(kLineBytesPerSecond, 300);  // the clock's update, where the program has one
  const auto pressed = Clock::now();
  s.send(key);
  return ms_between(pressed, s.read_paced_burst(kLineBytesPerSecond, 20'000, at_least).last);
}

LineTimes measure(const std::vector<std::string>& menu, const std::vector<std::string>& returning,
                  const std::string& run_key, const std::string& dir, bool pages) {
  LineTimes t;
  {
    PtySession s(menu, dir);
    const Burst first = s.read_paced_burst(kLineBytesPerSecond, 20'000, kFullFrame);
    t.first_frame_ms = ms_between(s.started(), first.last);
    t.bar_move_ms = paced_key(s, "\x1b[B", 1);
    if (pages) t.page_turn_ms = paced_key(s, "\x1b[6~", 1);
  }
  PtySession s(returning, dir);
  s.read_paced_burst(kLineBytesPerSecond, 20'000, kFullFrame);
  t.run_and_return_ms = paced_key(s, run_key, kFullFrame);
  return t;
}

void report(benchmark::State& state, const char* who, const LineTimes& t, bool pages) {
  const std::string prefix = who;
  state.counters[prefix + "_first_frame_ms"] = t.first_frame_ms;
  state.counters[prefix + "_bar_move_ms"] = t.bar_move_ms;
  if (pages) state.counters[prefix + "_page_turn_ms"] = t.page_turn_ms;
  state.counters[prefix + "_run_and_return_ms"] = t.run_and_return_ms;
}

void BM_DemoAt9600Baud(benchmark::State& state) {
  if (!executable(program("kestro"))) {
    state.SkipWithError("kestro is not built");
    return;
  }
  const std::string dir = demo_directory();
  const std::string dialog = find_dialog();
  std::string loop;
  for (const std::string& a : dialog_menu_argv(dialog)) loop += "'" + a + "' ";
  for (auto _ : state) {
    const LineTimes k = measure({program("kestro"), "demo.mnu"}, {program("kestro"), "return.mnu"},
                                "a", dir, true);
    state.SetIterationTime(k.first_frame_ms / 1000.0);
    report(state, "kestro", k, true);
    if (dialog.empty()) continue;
    const std::vector<std::string> in_loop = {"/bin/sh", "-c",
                                              "while :; do " + loop + "2>/dev/null; true; done"};
    report(state, "dialog", measure(dialog_menu_argv(dialog), in_loop, "\r", dir, false), false);
  }
}

BENCHMARK(BM_DemoAt9600Baud)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro::bench

BENCHMARK_MAIN();
