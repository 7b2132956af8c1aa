// scan_tree over a generated tree of 20 000 directories, beside `find DIR -type d` on the same
// tree (printed first, and again as the counter find_ms): the walk should stay within twice
// the time find takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/platform/dos_files.h"
#include "console/tree_search.h"

namespace {

namespace fs = std::filesystem;
using kestro::console::TreeEntry;
using kestro::console::TreeWorkArea;

constexpr int kDirectories = 20000;
constexpr int kTop = 20;
constexpr int kMiddle = 20;  // below each top directory; the rest are leaves below these

fs::path tree_root;
double find_ms = 0;

void generate_tree() {
  std::string pattern = (fs::temp_directory_path() / "kestro-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  tree_root = pattern;
  std::vector<fs::path> middles;
  int made = 0;
  for (int t = 0; t < kTop; ++t) {
    const fs::path top = tree_root / ("top" + std::to_string(t));
    fs::create_directory(top);
    ++made;
    for (int m = 0; m < kMiddle; ++m) {
      const fs::path middle = top / ("dir" + std::to_string(m));
      fs::create_directory(middle);
      std::ofstream(middle / "program.exe") << "MZ";
      std::ofstream(middle / "readme.txt") << "text";
      middles.push_back(middle);
      ++made;
    }
  }
  for (int leaf = 0; made < kDirectories; ++leaf, ++made) {
    fs::create_directory(middles[leaf % middles.size()] / ("leaf" + std::to_string(leaf)));
  }
}

double time_find_ms() {
  const std::string command = "find '" + tree_root.string() + "' -type d > /dev/null";
  double best = 1e300;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (run > 0) best = std::min(best, took.count());  // the first run warms the cache
  }
  return best;
}

void BM_ScanTree(benchmark::State& state) {
  kestro::platform::DriveTable drives;
  drives.drive_root[2] = tree_root.string();
  kestro::platform::set_drive_table(drives);
  std::vector<TreeEntry> table(static_cast<size_t>(kestro::console::kTreeMaxEntries) + 1);
  auto work = std::make_unique<TreeWorkArea>();
  uint16_t count = 0;
  for (auto _ : state) {
    count = kestro::console::scan_tree(table.data(), *work, kestro::console::kTreeMaxEntries, 3);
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
  generate_tree();
  find_ms = time_find_ms();
  std::printf("find -type d on the same tree of %d directories: %.2f ms\n", kDirectories, find_ms);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(tree_root, ignored);
  return 0;
}
