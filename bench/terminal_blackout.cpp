// The blackout screen left up for a minute in a pseudo-terminal, beside the menu left idle for
// the same minute: the processor time the program uses meanwhile (clock ticks of the process,
// and finer from the scheduler's count), how often it wakes and how many bytes it sends the
// terminal. Both wait in the terminal back-end between seconds, so both should read 0 ticks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "terminal_bench.h"

namespace {

using kestro::bench::Burst;
using kestro::bench::PtySession;

constexpr int kSeconds = 60;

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
  if (!kestro::bench::executable(path)) {
    state.SkipWithError("the program is not built");
    return;
  }
  const std::string dir = demo_directory(blackout ? "kestro_bench_blackout" : "kestro_bench_idle");
  for (auto _ : state) {
    PtySession t({path, "demo.mnu"}, dir);
    t.read_burst(10'000);
    t.drain_for(1);
    if (blackout) {
      t.send("\x05");  // Ctrl-E
      const Burst shown = t.read_burst(5'000);
      if (shown.text.find("Press almost any key") == std::string::npos) {
        state.SkipWithError("the blackout screen did not come up");
        return;
      }
      t.drain_for(1);
    }
    const long ticks = t.cpu_ticks(), switches = t.context_switches();
    const long long ns = t.run_ns();
    const size_t bytes = t.drain_for(kSeconds);
    state.SetIterationTime(kSeconds);
    state.counters["cpu_ticks_60s"] = static_cast<double>(t.cpu_ticks() - ticks);
    state.counters["cpu_us_per_s"] = static_cast<double>(t.run_ns() - ns) / 1000.0 / kSeconds;
    state.counters["wakeups_per_s"] =
        static_cast<double>(t.context_switches() - switches) / kSeconds;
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
