/*
 * Checks the running count that read_drive_tree shows beside a message while it walks a drive, and
 * the number of directories it returns. A machine whose clock jumps at each reading records the
 * message row at each present(), so the test can go through the counts after the walk. On the
 * fixture's own machine a short walk must leave the row alone.
 */
#include "editor/drive_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "toolkit/video.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

namespace fs = std::filesystem;

// A machine whose clock moves a second at every reading, and that keeps the message row each time
// the screen is shown.
class TickingMachine : public platform::MemoryMachine {
 public:
  platform::ClockReading clock() override {
    // Time passes with the readings themselves, so the walk seems to last for seconds without any
    // real waiting.
    advance_clock(1);
    return MemoryMachine::clock();
  }
  void present() override { shown.push_back(region_text(5, 20, 60, 1)); }
  std::vector<std::string> shown;
};

using DriveTree = MachineTest;

TEST_F(DriveTree, AWalkShowsItsRunningCountAfterItsMessageAndTakesItAwayAtTheEnd) {
  for (int d = 0; d < 30; ++d) {
    // 30 directories with 9 in each make 30 + 270 = 300, the total expected below.
    for (int s = 0; s < 9; ++s) fs::create_directories(path("d" + std::to_string(d)) / std::to_string(s));
  }
  const std::string messages[] = {"Reading the directory structure of drive C:",
                                  "Searching for where the DOS files are located."};
  for (const std::string& message : messages) {
    SCOPED_TRACE(message);
    TickingMachine ticking;
    // Declared after the machine it binds, so it is destroyed first, while that machine still
    // exists.
    const platform::MachineBinding binding(ticking);
    toolkit::put_text(message.c_str(), 5, 20, 0x1F);
    std::vector<toolkit::TreeEntry> table(static_cast<size_t>(toolkit::kTreeMaxEntries) + 1);
    auto work = std::make_unique<toolkit::TreeWorkArea>();
    // The first message has 43 characters, so its count starts at offset 44, which is screen
    // column 5 + 44 = 49.
    const size_t count_at = message.size() + 1;  // in the row's text from column 5
    EXPECT_EQ(editor::read_drive_tree(table.data(), *work, 3, static_cast<uint8_t>(5 + count_at)),
              300);
    ASSERT_FALSE(ticking.shown.empty());
    int previous = 0;
    for (const std::string& row : ticking.shown) {
      ASSERT_EQ(row.substr(0, count_at), message + " ") << row;
      // stoi stops at the first character that is no digit, so the blanks after the count do no
      // harm.
      const int count = std::stoi(row.substr(count_at));
      EXPECT_GE(count, previous) << row;
      EXPECT_LE(count, 300) << row;
      previous = count;
    }
    // The last count shown must be the full total, and after the call the row holds the message
    // alone.
    EXPECT_EQ(ticking.shown.back().substr(count_at, 3), "300");
    EXPECT_EQ(ticking.region_text(5, 20, 60, 1), message + std::string(60 - message.size(), ' '));
  }
}

TEST_F(DriveTree, AShortWalkShowsNoCount) {
  fs::create_directories(path("one"));
  toolkit::put_text("Reading the directory structure of drive C:", 5, 20, 0x1F);
  std::vector<toolkit::TreeEntry> table(static_cast<size_t>(toolkit::kTreeMaxEntries) + 1);
  auto work = std::make_unique<toolkit::TreeWorkArea>();
  // Column 49 is where the count after this message would stand; the check below starts one column
  // before it.
  EXPECT_EQ(editor::read_drive_tree(table.data(), *work, 3, 49), 1);
  EXPECT_EQ(m().region_text(48, 20, 8, 1), "        ");
}

}  // namespace
}  // namespace kestro::testing
