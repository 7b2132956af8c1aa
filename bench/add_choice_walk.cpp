// The add-a-choice walk of a drive (its tree read with the running count on screen, the clock
// read after every directory as a terminal reads it) over a generated tree of 20 000
// directories, beside `find DIR -xdev -type d` on the same tree (printed first, and again as the
// counter find_ms, with the walk's time over find's as ratio): the walk should take at most 1.5
// times what find takes.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/memory/memory_machine.h"
#include "toolkit/tree_search.h"
#include "editor/drive_tree.h"
#include "generated_tree.h"

namespace {

using kestro::bench::kDirectories;

std::filesystem::path tree_root;
double find_ms = 0;

// The memory machine with the clock of a terminal: the real time, in local time.
class RealClockMachine : public kestro::platform::MemoryMachine {
 public:
  kestro::platform::ClockReading clock() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm fields{};
    localtime_r(&now.tv_sec, &fields);
    kestro::platform::ClockReading r = kestro::platform::clock_reading(now.tv_sec, fields);
    r.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return r;
  }
};

void BM_AddChoiceWalk(benchmark::State& state) {
  RealClockMachine machine;
  const kestro::platform::MachineBinding binding(machine);
  kestro::platform::DriveTable drives;
  drives.drive_root[2] = tree_root.string();
  kestro::platform::set_drive_table(drives);
  std::vector<kestro::toolkit::TreeEntry> table(static_cast<size_t>(kestro::toolkit::kTreeMaxEntries) + 1);
  auto work = std::make_unique<kestro::toolkit::TreeWorkArea>();
  uint16_t count = 0;
  std::chrono::duration<double, std::milli> walking{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    count = kestro::editor::read_drive_tree(table.data(), *work, 3, 49);
    walking += std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(count);
  }
  if (count != kDirectories) state.SkipWithError("the walk did not find every directory");
  state.counters["directories"] = count;
  state.counters["find_ms"] = find_ms;
  state.counters["ratio"] = walking.count() / static_cast<double>(state.iterations()) / find_ms;
}
BENCHMARK(BM_AddChoiceWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tree_root = kestro::bench::generate_tree();
  find_ms = kestro::bench::time_find_ms(tree_root, "-xdev -type d");
  std::printf("find -xdev -type d on the same tree of %d directories: %.2f ms\n", kDirectories,
              find_ms);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(tree_root, ignored);
  return 0;
}
