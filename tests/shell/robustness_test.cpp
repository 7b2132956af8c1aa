#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "platform/pc/machine.h"
#include "shell/shell_harness.h"
#include "support/standard_colours.h"

namespace kestro {
namespace {

using testing::kStandardColours;

using platform::keys::kDown;
using platform::keys::kEnd;
using platform::keys::kPgDn;
using platform::keys::kUp;

using RobustnessTest = testing::ShellTest;

// The menu keeps working whatever the file holds: every key that moves or runs is pressed.
void press_everything(platform::MemoryMachine& pc) {
  pc.key(kDown).key(kUp).key(kPgDn).key(kEnd).key(platform::keys::kPgUp).key(platform::keys::kHome);
  pc.keys("\rabi19\b\t ").key(platform::keys::kAltN).idle();
}

TEST_P(RobustnessTest, RandomBytesAndNulBytes) {
  std::mt19937 random(GetParam()->detects_adapter ? 7 : 8);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(static_cast<size_t>(random() % 30000), '\0');
    for (char& b : bytes) {
      const auto r = random();
      b = r % 4 == 0 ? '\0' : r % 4 == 1 ? "~:?@\n"[random() % 5] : static_cast<char>(random() % 256);
    }
    settings_file(testing::kQuietSettings);
    menu(bytes);
    press_everything(m());
    EXPECT_NE(run(), 1) << "round " << round;
  }
}

TEST_P(RobustnessTest, HundredMegabyteFile) {
  settings_file(testing::kQuietSettings);
  {
    std::ofstream out(path("big.mnu"), std::ios::binary);
    out << kStandardColours << "~Big\n:First\n";
    const std::string block = std::string(1000, 'x') + "\n:" + std::string(200, 'c') + "\n";
    for (long written = 0; written < 100L * 1000 * 1000; written += static_cast<long>(block.size())) {
      out << block;
    }
  }
  menu_name_ = "big.mnu";
  m().then([this] {
    EXPECT_EQ(m().region_text(20, 8, 5, 1), "First");
    EXPECT_EQ(m().region_text(20, 16, 52, 1), std::string(52, 'c'));
  });
  // Running First searches the whole file; its body has no batch line.
  m().keys("a");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file("kt.bat"), "");
}

// A choice title that starts with a bare carriage return looks like an empty slot, so its page
// shows no choice at all; the bar keys then have no choice to move to and leave the page as it is.
TEST_P(RobustnessTest, PageWhoseOnlyTitleStartsWithCarriageReturn) {
  settings_file(testing::kQuietSettings);
  menu(kStandardColours + "~Odd page\n:\rHidden\n\\echo hidden\n!\n");
  m().key(kUp).key(kDown).key(kEnd).keys("\b\t ").then([this] {
    EXPECT_EQ(m().region_text(20, 8, 10, 1), std::string(10, ' '));
    EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 1 of 1");
  });
  m().keys("a");
  EXPECT_NE(run(), 1);
}

KESTRO_BOTH_PROGRAMS(RobustnessTest);

}  // namespace
}  // namespace kestro
