// load_menu's time on a realistic menu and on files of growing size up to 100 MB: the cost
// should grow in step with the file's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/memory/memory_machine.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "shell/banner.h"

namespace {

using namespace kestro;

// Times menu::load_menu on menu files written to disk beforehand, so that only the loading falls
// inside the timed loops. Each benchmark function builds a Bench, writes its menu through path(),
// names the same file with use(), then loads it repeatedly. The drive table, menu file name and
// banner are state outside the object, so one Bench should be live at a time.
class Bench {
 public:
  Bench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestro-bench-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so dir_ must be taken from it afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    platform::DriveTable table;
    table.drive_root[2] = dir_.string();
    table.working_directory = dir_.string();
    platform::set_drive_table(table);
    shell::reset_banner();
  }
  ~Bench() {
    // Closed first, while the machine is still bound and the directory still exists; members are
    // destroyed only after this body.
    menu::close_menu_file();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void use(const std::string& name) { std::strcpy(menu::menu_file_name, name.c_str()); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
  platform::MemoryMachine machine_;
  // Declared after machine_, so it is bound after the machine is built and released before it is
  // destroyed.
  platform::MachineBinding binding_{machine_};
};

// Nine pages of nine choices, each with a description, a schedule and a few batch lines.
std::string realistic_menu() {
  std::string file = ",colours\n17\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n70\n01\n";
  for (int p = 1; p <= 9; ++p) {
    file += "~Page " + std::to_string(p) + " of the office menu\n";
    for (int c = 1; c <= 9; ++c) {
      file += ":Program " + std::to_string(c) + " on page " + std::to_string(p) + "\n";
      file += "?What program " + std::to_string(c) + " does, in a line of text\n";
      file += "@7 08:30:00\n]Which file?\n[\n%secret\n\\cd \\apps\n\\program %1\n\\cd \\\n";
    }
  }
  return file + "!\n";
}

void BM_RealisticMenu(benchmark::State& state) {
  Bench bench;
  const std::string file = realistic_menu();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first load.
  std::ofstream(bench.path("office.mnu"), std::ios::binary) << file;
  bench.use("office.mnu");
  for (auto _ : state) benchmark::DoNotOptimize(menu::load_menu(shell::banner_line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_RealisticMenu);

// A menu whose single choice is followed by megabytes of body lines.
void BM_LargeFile(benchmark::State& state) {
  Bench bench;
  const long size = state.range(0) * 1000 * 1000;
  {
    std::ofstream out(bench.path("large.mnu"), std::ios::binary);
    out << "17\n~Page\n:Choice\n";
    const std::string line = "\\echo " + std::string(90, 'x') + "\n";
    // Whole 97-byte lines are written until size is reached: for 1 MB, 10310 lines or 1,000,070
    // bytes, plus the 17-byte head. The throughput below counts just the nominal size.
    for (long n = 0; n < size; n += static_cast<long>(line.size())) out << line;
  }
  bench.use("large.mnu");
  for (auto _ : state) benchmark::DoNotOptimize(menu::load_menu(shell::banner_line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_LargeFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
