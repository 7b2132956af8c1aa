// The tree of 20 000 directories that the walks are timed on, and find's time on the same tree.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestro::bench {

inline constexpr int kDirectories = 20000;

// Twenty top directories, twenty below each holding two files, and leaves below those; made in
// a new temporary directory, which is returned.
inline std::filesystem::path generate_tree() {
  namespace fs = std::filesystem;
  constexpr int kTop = 20;
  constexpr int kMiddle = 20;
  std::string pattern = (fs::temp_directory_path() / "kestro-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const fs::path root = pattern;
  std::vector<fs::path> middles;
  int made = 0;
  for (int t = 0; t < kTop; ++t) {
    const fs::path top = root / ("top" + std::to_string(t));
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
  return root;
}

// The best of six runs of the find command on the tree, after one that warms the cache.
inline double time_find_ms(const std::filesystem::path& root, const std::string& options) {
  const std::string command = "find '" + root.string() + "' " + options + " > /dev/null";
  double best = 1e300;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (run > 0) best = std::min(best, took.count());
  }
  return best;
}

}  // namespace kestro::bench
