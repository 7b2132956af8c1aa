#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "menu/menu_model.h"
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

class RobustnessTest : public testing::ShellTest {
 protected:
  // A round on a machine of its own, so that no key a round left unread runs in the next.
  void fresh_program() {
    use_machine(false);
    use_variant(*GetParam());
  }
};

// The menu keeps working whatever the file holds: every key that moves or runs is pressed.
void press_everything(platform::MemoryMachine& pc) {
  pc.key(kDown).key(kUp).key(kPgDn).key(kEnd).key(platform::keys::kPgUp).key(platform::keys::kHome);
  pc.keys("\rabi19\b\t ").key(platform::keys::kAltN).idle();
}

// What the loader promises of any file: at most nine pages, each with a first choice and its
// choices in the first slots, no choice on a page past the last, every text within its slot, the
// pages in the order of their page lines; and the menu screen counts the pages it loaded, unless a
// schedule of the memory machine's hour (Monday 09:15) may have run its choice at once.
::testing::AssertionResult loader_invariants(const platform::MemoryMachine& pc) {
  using menu::kMaxChoices;
  using menu::kMaxPages;
  const menu::MenuModel& model = menu::menu_model;
  const int last = menu::last_page;
  if (last < -2 || last >= kMaxPages) return ::testing::AssertionFailure() << "last page " << last;
  for (int p = 0; p < kMaxPages; ++p) {
    const auto fault = [&](const char* what, int c) {
      return ::testing::AssertionFailure() << what << ": page " << p << ", choice " << c
                                           << ", last page " << last;
    };
    if (strnlen(model.page_title[p], sizeof model.page_title[p]) > 61) {
      return fault("page title", 0);
    }
    if (p <= last && p > 0 && menu::page_line_of[p] <= menu::page_line_of[p - 1]) {
      return fault("page lines out of order", 0);
    }
    for (int c = 0; c < kMaxChoices; ++c) {
      const char* title = model.choice_title[p][c];
      if (strnlen(title, sizeof model.choice_title[p][c]) > 53) return fault("choice title", c);
      const char* description = model.choice_description[p][c];
      if (strnlen(description, sizeof model.choice_description[p][c]) > 76) {
        return fault("description", c);
      }
      const bool empty = title[0] == '\r';
      if (c == 0 && p <= last && empty) return fault("a page without a choice", c);
      if (p > last && !empty) return fault("a choice past the last page", c);
      if (c > 0 && model.choice_title[p][c - 1][0] == '\r' && !empty) return fault("a gap", c);
    }
  }
  bool scheduled = false;
  for (const auto& page : model.schedule) {
    for (const menu::ScheduleEntry& entry : page) {
      scheduled = scheduled || ((entry.weekday == 1 || entry.weekday == 7) && entry.hour == 9);
    }
  }
  if (last >= 0 && !scheduled) {
    const std::string count = "Page 1 of " + std::to_string(last + 1);
    if (pc.region_text(56, 19, static_cast<int>(count.size()), 1) != count) {
      return ::testing::AssertionFailure() << "the page line shows \""
                                           << pc.region_text(56, 19, 11, 1) << "\" for " << count;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_P(RobustnessTest, RandomBytesAndNulBytes) {
  std::mt19937 random(GetParam()->detects_adapter ? 7 : 8);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(static_cast<size_t>(random() % 30000), '\0');
    for (char& b : bytes) {
      const auto r = random();
      b = r % 4 == 0 ? '\0' : r % 4 == 1 ? "~:?@\n"[random() % 5] : static_cast<char>(random() % 256);
    }
    fresh_program();
    settings_file(testing::kQuietSettings);
    menu(bytes);
    m().idle().then([&] { EXPECT_TRUE(loader_invariants(m())) << "round " << round; });
    press_everything(m());
    EXPECT_NE(run(), 1) << "round " << round;
  }
}

// Files of menu lines in any order and length (pieces of long lines judged on their own), with
// NUL bytes and bytes of every value in their texts: no chain line, whose file would be missing.
TEST_P(RobustnessTest, RandomMenuLinesKeepTheLoadersPromises) {
  std::mt19937 random(GetParam()->detects_adapter ? 17 : 18);
  const char* const kinds[] = {"~", ":", "?", "@", "\\", "]", "[", "[[", "%", "!", ",", "x", ""};
  for (int round = 0; round < 60; ++round) {
    std::string file = random() % 2 == 0 ? kStandardColours : "";
    for (int line = static_cast<int>(random() % 120); line > 0; --line) {
      file += kinds[random() % std::size(kinds)];
      for (int n = static_cast<int>(random() % 130); n > 0; --n) {
        const auto r = random();
        file += r % 8 == 0 ? '\0' : r % 8 == 1 ? static_cast<char>(random() % 256)
                                                : static_cast<char>('a' + random() % 26);
      }
      file += random() % 4 == 0 ? "\r\n" : "\n";
    }
    fresh_program();
    settings_file(testing::kQuietSettings);
    menu(file);
    m().idle().then([&] { EXPECT_TRUE(loader_invariants(m())) << "round " << round; });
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
