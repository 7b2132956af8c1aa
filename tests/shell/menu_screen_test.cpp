/*
 * Checks what the menu screen looks like: frame, title, labels, bar, page line, clock and
 * description, as text and as colour attributes. A test writes a menu, scripts keys, calls run()
 * and reads the screen left in the machine's memory. Columns and rows count from 1; choices stand
 * on rows 8 to 16 with their text from column 20, the page line starts at column 56 of row 19, and
 * the description or banner is on row 24. The first test compares all 80 by 25 cells, the others
 * only the regions they are about.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "menu/menu_model.h"
#include "shell/menu_files.h"
#include "shell/shell_harness.h"
#include "shell/shell_state.h"
#include "support/screen_picture.h"
#include "support/standard_colours.h"

namespace kestro {
namespace {

using testing::kStandardColours;

using platform::keys::kDown;
using platform::keys::kEnd;
using platform::keys::kHome;
using platform::keys::kLeft;
using platform::keys::kPgDn;
using platform::keys::kPgUp;
using platform::keys::kRight;
using platform::keys::kShiftTab;
using platform::keys::kUp;
using testing::menu_fixture;

// The 25 rows of the screen, 80 characters each, in order from row 1. The date and time are those
// at which the test machine's clock stands, so they change if that start does.
const char* const kExampleScreen[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║                                                                              ║",
    "║     ╔═════════════════════════════════════════════════════════════════╗      ║",
    "║     ║                            Main menu                            ║      ║",
    "║     ╟─────────────────────────────────────────────────────────────────╢      ║",
    "║     ║                                                                 ║      ║",
    "║     ║    [A] --> Word processor                                       ║      ║",
    "║     ║    [B] --> Copy a file                                          ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ║                                                                 ║      ║",
    "║     ╟────────────────────────────┬─────────────────┬──────────────────╢      ║",
    "║     ║  Mon Mar 07 09:15:00 1994  │                 │ Page 1 of 2      ║      ║",
    "║     ╚════════════════════════════╧═════════════════╧══════════════════╝      ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "╠══════════════════════════════════════════════════════════════════════════════╣",
    "║                             Letters and reports                              ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
};

// The attribute map of a screen made of rectangles painted in order over the base colour.
struct Paint {
  // Column and row count from 1, as in region_attrs. A later rectangle covers an earlier one where
  // they overlap.
  int column, row, width, height;
  uint8_t attr;
};

// Gives the same form as region_attrs: two hex digits per cell, a space between cells, a newline
// between rows and none at the end. Each rectangle has to lie within 80 by 25, since its edges are
// used as indices unchecked.
std::string attribute_map(uint8_t base, const std::vector<Paint>& paints) {
  uint8_t cells[25][80];
  for (auto& row : cells) {
    for (uint8_t& cell : row) cell = base;
  }
  for (const Paint& p : paints) {
    for (int r = p.row; r < p.row + p.height; ++r) {
      for (int c = p.column; c < p.column + p.width; ++c) cells[r - 1][c - 1] = p.attr;
    }
  }
  std::string out;
  for (int r = 0; r < 25; ++r) {
    if (r > 0) out += '\n';
    for (int c = 0; c < 80; ++c) {
      // Room for a space, two digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, c > 0 ? " %02X" : "%02X", cells[r][c]);
      out += hex;
    }
  }
  return out;
}

using MenuScreenTest = testing::ShellTest;

TEST_P(MenuScreenTest, ExampleMenuScreenCellByCell) {
  settings_file(testing::kQuietSettings);
  menu(menu_fixture("example.mnu"));
  m().idle();
  EXPECT_EQ(run(), std::nullopt);
  std::string expected;
  // The newline goes before each row but the first, so the text ends without one, as screen_text
  // does.
  for (const char* row : kExampleScreen) expected += std::string(expected.empty() ? "" : "\n") + row;
  EXPECT_EQ(m().screen_text(), expected);
  // The box reaches to column 73 and row 20, so its shadow is columns 74 and 75 beside it and row
  // 21 below it. The title's strip is 63 wide whatever the title's length, while the bar is as
  // wide as its text: 14 cells for "Word processor". All other cells keep the base colour 17.
  const std::vector<Paint> paints = {
      {74, 6, 2, 15, 0x07},  {10, 21, 66, 1, 0x07},  // the shadow
      {9, 5, 63, 1, 0x1E},                           // title, slot 3
      {12, 8, 7, 2, 0x1B},                           // labels, slot 4
      {20, 8, 14, 1, 0x70},                          // the bar over "Word processor", slot 6
      {20, 9, 11, 1, 0x1F},                          // "Copy a file", slot 2
      {10, 19, 24, 1, 0x1E},                         // clock, slot 7
      {56, 19, 11, 1, 0x1E},                         // page line, slot 9
      {31, 24, 19, 1, 0x1A},                         // description, slot 5
  };
  EXPECT_EQ(m().region_attrs(1, 1, 80, 25), attribute_map(0x17, paints));
}

// Three pages: two choices, four choices, two choices.
const std::string kThreePages =
    kStandardColours +
    "~First page\n:One\n?first description\n:Two\n"
    "~Second page\n:Alpha\n:Bravo choice\n:Charlie\n:Delta\n"
    "~Third page\n:Only\n:Last\n!\n";

struct Position {
  int page;    // on screen, from 1
  int choice;  // highlighted, from 0
};

// Where the screen says the menu stands: the page line, and the one choice row under the bar.
Position shown(platform::MemoryMachine& pc) {
  // Column 61 is the digit after "Page " at column 56, so this reads one-digit page numbers. -1
  // stands for no bar found, which no case expects.
  Position at{pc.char_at(61, 19) - '0', -1};
  // Looks at the first text cell of all nine possible choice rows and goes on after a hit, so that
  // a bar left behind by a move is reported as a second one.
  for (int q = 0; q < 9; ++q) {
    if (pc.attr_at(20, 8 + q) == 0x70) {
      EXPECT_EQ(at.choice, -1) << "two bars";
      at.choice = q;
    }
  }
  return at;
}

// Moves wrap at both ends, within a page for the bar and within the menu for pages, and a page
// change puts the bar on the first choice. For example, Up on the second page goes from choice 0
// to 3, the last of its four. End goes to the last choice of the last page, {3, 1}, and Home to
// the first of the first.
TEST_P(MenuScreenTest, BarAndPageMoves) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    Position at;
    std::string title;
  } const cases[] = {
      {"nothing", {}, {1, 0}, "First page"},
      {"down", {kDown}, {1, 1}, "First page"},
      {"down wraps", {kDown, kDown}, {1, 0}, "First page"},
      {"up wraps", {kUp}, {1, 1}, "First page"},
      {"shift-tab", {kDown, kShiftTab}, {1, 0}, "First page"},
      {"tab and space", {platform::keys::kTab, platform::char_key(' ')}, {1, 0}, "First page"},
      {"backspace", {platform::keys::kBackspace}, {1, 1}, "First page"},
      {"next page", {kPgDn}, {2, 0}, "Second page"},
      {"right", {kRight, kRight}, {3, 0}, "Third page"},
      {"next wraps", {kPgDn, kPgDn, kPgDn}, {1, 0}, "First page"},
      {"previous wraps", {kPgUp}, {3, 0}, "Third page"},
      {"left", {kPgUp, kLeft}, {2, 0}, "Second page"},
      {"paging puts the bar on top", {kDown, kPgDn, kDown, kDown, kPgUp, kPgDn}, {2, 0}, "Second page"},
      {"end", {kEnd}, {3, 1}, "Third page"},
      {"home", {kEnd, kHome}, {1, 0}, "First page"},
      {"end on a long page", {kPgDn, kPgDn, kEnd, kPgUp}, {2, 0}, "Second page"},
      {"up on second page", {kPgDn, kUp}, {2, 3}, "Second page"},
  };
  for (const Case& c : cases) {
    // A new machine for each case drops the screen and script of the one before; the variant has
    // to be chosen again after it.
    use_machine(false);
    use_variant(*GetParam());
    settings_file(testing::kQuietSettings);
    menu(kThreePages);
    for (uint16_t k : c.keys) m().key(k);
    m().idle();
    run();
    const Position at = shown(m());
    EXPECT_EQ(at.page, c.at.page) << c.name;
    EXPECT_EQ(at.choice, c.at.choice) << c.name;
    EXPECT_NE(m().row_text(5).find(c.title), std::string::npos) << c.name;
  }
}

TEST_P(MenuScreenTest, PagesShowTheirOwnChoicesLabelsAndBar) {
  settings_file(testing::kQuietSettings);
  menu(kThreePages);
  m().key(kPgDn).key(kDown).idle();
  run();
  // Nine rows although the page has four choices: the empty rows show that nothing else is drawn
  // below them. The labels start again at A on the second page.
  EXPECT_EQ(m().region_text(12, 8, 30, 9),
            "[A] --> Alpha                 \n"
            "[B] --> Bravo choice          \n"
            "[C] --> Charlie               \n"
            "[D] --> Delta                 \n"
            "                              \n"
            "                              \n"
            "                              \n"
            "                              \n"
            "                              ");
  // The bar covers exactly the 12 characters of "Bravo choice".
  EXPECT_EQ(m().region_attrs(19, 9, 14, 1), "17 70 70 70 70 70 70 70 70 70 70 70 70 17");
  // The four choices end on row 11, so these rows must carry nothing but the base colour.
  for (int row = 12; row <= 16; ++row) {
    EXPECT_EQ(m().region_attrs(12, row, 60, 1).find_first_not_of("17 "), std::string::npos);
  }
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 2 of 3");
  // The description follows the bar: Bravo has none, so the banner shows.
  EXPECT_NE(m().row_text(24).find("Kestro"), std::string::npos);
}

TEST_P(MenuScreenTest, DigitLabelsAndLongTexts) {
  settings_file("05\n01\n09\n02\n");
  const std::string title61(61, 'T');
  // 70 is the longest description shown. The word added after it in the file must be cut off, and
  // the 70 characters then stand centred in the 78 columns inside the frame with 4 blanks on
  // either side.
  const std::string description70(70, 'd');
  menu(kStandardColours + "~" + title61 + "\n:One\n?" + description70 + "dropped" +
       "\n:Two\n?\n");
  m().idle();
  run();
  EXPECT_EQ(m().region_text(12, 8, 15, 2), "[1] --> One    \n[2] --> Two    ");
  // 61 characters of title and a blank at each end fill the whole 63-cell strip from column 9.
  EXPECT_EQ(m().region_text(9, 5, 63, 1), " " + title61 + " ");
  EXPECT_EQ(m().region_text(2, 24, 78, 1), "    " + description70 + "    ");
  m().key(kDown).idle();
  run();
  // The second choice has an empty description, which blanks the row. That differs from a choice
  // with no description line at all, for which the banner shows.
  EXPECT_EQ(m().region_text(2, 24, 78, 1), std::string(78, ' '));
  EXPECT_EQ(m().region_attrs(2, 24, 78, 1).find_first_not_of("17 "), std::string::npos);
}

TEST_P(MenuScreenTest, AFullPageWithDigitLabelsAsAGoldenScreen) {
  settings_file("05\n01\n09\n02\n");
  std::string page = "~Nine choices\n";
  // Nine is a full page. The description added after the loop belongs to the choice just before
  // it, the ninth.
  for (int c = 1; c <= 9; ++c) page += ":Choice " + std::to_string(c) + "\n";
  menu(kStandardColours + page + "?The last one\n~Second\n:Other\n!\n");
  for (int c = 1; c < 9; ++c) m().key(kDown);  // the bar on the ninth, with its description
  m().idle();
  run();
  EXPECT_GOLDEN_SCREEN(m(), "menu-full-page");
}

TEST_P(MenuScreenTest, MenuWithoutAPage) {
  settings_file(testing::kQuietSettings);
  // One file ends after its colours; the other has a title but no choices under it. Both count as
  // a menu with no page.
  for (const char* file : {"17\n1F\n", "17\n~title without choices\n!\n"}) {
    menu(file);
    int runs = 0;
    // The lambda captures nothing, but it may use a static local, so the pointer passes on the
    // counter of the current round.
    static int* run_count;
    run_count = &runs;
    shell::shell_hooks.run_choice = [](int8_t, int8_t) -> uint8_t {
      ++*run_count;
      return 1;
    };
    // Enter, two labels and the moves all have no choice or page to act on. They must run nothing,
    // and the loop must still reach the end of the script.
    m().keys("\rA1").key(kDown).key(kUp).key(kPgDn).key(kPgUp).key(kEnd).key(kHome).idle();
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(runs, 0) << file;
    EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 0 of 0");
    // The title of the second file is not drawn either.
    EXPECT_EQ(m().region_text(8, 5, 65, 1).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(m().region_text(8, 7, 65, 11).find_first_not_of(" \n"), std::string::npos);
    // No cell of the choice area has the bar's colour 70.
    EXPECT_EQ(m().region_attrs(8, 7, 65, 11).find("70"), std::string::npos);
    EXPECT_EQ(m().region_text(24, 24, 33, 1), "This menu file holds no menu page");
  }
}

KESTRO_BOTH_PROGRAMS(MenuScreenTest);

}  // namespace
}  // namespace kestro
