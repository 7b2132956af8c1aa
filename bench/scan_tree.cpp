// scan_tree over a generated tree of 20 000 directories, beside `find DIR -type d` on the same
// tree (printed first, and again as the counter find_ms): the walk should stay within twice
// the time find takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/dos/dos_files.h"
#include "toolkit/tree_search.h"
#include "generated_tree.h"

namespace {

using kestro::toolkit::TreeEntry;
using kestro::toolkit::TreeWorkArea;

using kestro::bench::kDirectories;

std::filesystem::path tree_root;
double find_ms = 0;

void BM_ScanTree(benchmark::State& state) {
  kestro::platform::DriveTable drives;
  drives.drive_root[2] = tree_root.string();
  kestro::platform::set_drive_table(drives);
  std::vector<TreeEntry> table(static_cast<size_t>(kestro::toolkit::kTreeMaxEntries) + 1);
  auto work = std::make_unique<TreeWorkArea>();
  uint16_t count = 0;
  for (auto _ : state) {
    count = kestro::toolkit::scan_tree(table.data(), *work, kestro::toolkit::kTreeMaxEntries, 3);
    benchmark::DoNotOptimize(count);
  }
  if (count != kDirectories) state.SkipWithError("the walk did not find every directory");
  state.counters["directories"] = count;
  state.counters["find_ms"] = find_ms;
}
BENCHMARK(BM_ScanTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tree_root = kestro::bench::generate_tree();
  find_ms = kestro::bench::time_find_ms(tree_root, "-type d");
  std::printf("find -type d on the same tree of %d directories: %.2f ms\n", kDirectories, find_ms);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(tree_root, ignored);
  return 0;
}
