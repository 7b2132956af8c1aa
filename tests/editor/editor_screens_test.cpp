// The editors' screens as the user sees them, in both programs, and what the menu does after
// each of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"
#include "shell/shell_harness.h"
#include "support/screen_picture.h"

namespace kestro {
namespace {

namespace keys = platform::keys;
namespace fs = std::filesystem;

// Slot 1 17h, slot 2 1Fh, slot 6 70h, slot 10 1Ch.
constexpr const char* kColours = "17\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n1C\n01\n";
// Two pages, so that a page change can be told from a reload, and two choices on the first, so
// that one Down moves the bar off the choice it starts on. The eleven colour lines come first
// because the attribute checks below depend on them.
const std::string kMenu = std::string(kColours) +
                          "~Main\n:Write a letter\n\\echo letter\n:Read the news\n\\echo news\n"
                          "~Second\n:Third\n\\echo third\n!\n";

// Each test queues its keys first and then calls run(), which plays them. Where the last text is
// left without Enter, the dialog is still open when the checks read the screen.
class EditorScreens : public testing::ShellTest {
 protected:
  EditorScreens() {
    settings_file(testing::kQuietSettings);
    menu(kMenu);
  }
};

// Positions are column, row, then width and height. The box takes columns 3 to 70 and rows 7 to
// 15; the two blank columns and the blank tenth row in the picture are its shadow.
TEST_P(EditorScreens, DeleteAsksAboutTheHighlightedChoice) {
  m().key(keys::kDown).key(keys::kAltD);
  run();
  EXPECT_SCREEN(m(), 3, 7,
                {"╔══════════════════════════════════════════════════════════════════╗  ",
                 "║                       DELETE a Menu Option                       ║  ",
                 "╟──────────────────────────────────────────────────────────────────╢  ",
                 "║ Are you sure that you want to delete this menu choice?           ║  ",
                 "║                                                                  ║  ",
                 "║                          Read the news                           ║  ",
                 "║                                                                  ║  ",
                 "║ Type Y for YES or ANY other key for NO                           ║  ",
                 "╚══════════════════════════════════════════════════════════════════╝  ",
                 "                                                                      "});
  // The base colour, the texts in slot 2, the title in slot 6 and the shadow in attribute 0.
  EXPECT_EQ(m().region_attrs(3, 8, 3, 1), "17 1F 1F");
  // The choice's name is centred in the 66 cells between the borders: 13 letters leave 26 cells
  // before it, so it starts at column 30. Column 29 still has the base colour, which shows that
  // the highlight covers no cell before the name.
  EXPECT_EQ(m().region_attrs(29, 12, 3, 1), "17 70 70");
  EXPECT_EQ(m().region_attrs(5, 10, 2, 1), "1F 1F");
  // Column 70 is the right border and 71 to 72 the shadow; the last row, 16, lies below the box
  // and is shadow throughout.
  EXPECT_EQ(m().region_attrs(70, 9, 3, 8), "17 00 00\n17 00 00\n17 00 00\n17 00 00\n17 00 00\n"
                                           "17 00 00\n17 00 00\n00 00 00");
  // The shadow is shifted two columns to the right, so below the box it begins at column 5 and
  // leaves columns 3 and 4 as they were.
  EXPECT_EQ(m().region_attrs(3, 16, 3, 1), "17 17 00");
  EXPECT_GOLDEN_SCREEN(m(), "delete-choice");
}

TEST_P(EditorScreens, DeclinedDeleteLeavesTheScreenAndTheBar) {
  std::string before;
  // The snapshot is taken between Down and Alt-D, so it already has the bar on the second choice.
  // The "b" stands for any key that is not Y.
  m().key(keys::kDown).then([&] { before = m().screen_text(); }).key(keys::kAltD).keys("b");
  run();
  EXPECT_EQ(m().screen_text(), before);
  // The text comparison can't see colours, so the bar is checked apart: row 8 is the first choice,
  // row 9 the highlighted second.
  EXPECT_EQ(m().region_attrs(20, 8, 3, 2), "1F 1F 1F\n70 70 70");
  EXPECT_EQ(read_file("menu.mnu"), kMenu);
}

TEST_P(EditorScreens, AddPageAsksForTheTitleInABox) {
  // The first and last line of the cursor's shape. The subtraction below is done in int, so a
  // start beyond the end gives a negative height and not a large one; 6 to 7 gives 1, which is no
  // block, and 0 to 7 gives 7, which is.
  uint8_t start = 0, end = 0;
  bool cursor_shown = false;
  // Queued behind the typed title, so the cursor is sampled while the field is still open.
  m().key(keys::kAltP).keys("Games").then([&] {
    platform::machine().get_cursor_shape(start, end);
    cursor_shown = platform::machine().cursor_visible();
  });
  run();
  EXPECT_SCREEN(m(), 10, 7,
                {"╔═════════════════════════════════════════════════════════╗  ",
                 "║                 ADD a page to the menu                  ║  ",
                 "╟─────────────────────────────────────────────────────────╢  ",
                 "║                                                         ║  ",
                 "║ Enter the title of the new page.  Press Esc to abort.   ║  ",
                 "║                                                         ║  ",
                 "║                                                         ║  ",
                 "║ >Games                                                  ║  ",
                 "╚═════════════════════════════════════════════════════════╝  "});
  // Here the shadow has attribute 07, not the 00 of the delete box. The right border is at column
  // 68.
  EXPECT_EQ(m().region_attrs(68, 9, 3, 8), "17 07 07\n17 07 07\n17 07 07\n17 07 07\n17 07 07\n"
                                           "17 07 07\n17 07 07\n07 07 07");
  EXPECT_GOLDEN_SCREEN(m(), "add-page");
  EXPECT_TRUE(cursor_shown);
  // kestro2 shows a block in the field.
  EXPECT_EQ(end - start >= 3, !is_kestro());
}

TEST_P(EditorScreens, EscInAddPageGoesOnWhereKestroWasAndReloadsInKestro2) {
  // PgDn comes first because a reload returns to page 1: from page 1 both programs would end on
  // the same page and the difference would not show.
  m().key(keys::kPgDn).key(keys::kAltP).keys("Games").key(keys::kEsc).idle();
  run();
  EXPECT_EQ(read_file("menu.mnu"), kMenu);
  EXPECT_EQ(m().region_text(56, 19, 11, 1), is_kestro() ? "Page 2 of 2" : "Page 1 of 2");
  EXPECT_EQ(m().region_text(7, 11, 60, 1).find("ADD a page"), std::string::npos);
}

TEST_P(EditorScreens, AddChoiceAsksForItsThreeTexts) {
  // The program's name is typed in capitals and expected in lower case, while the title keeps its
  // capital. The third text has no Enter, so no search starts and all three fields stay on the
  // screen.
  m().key(keys::kAltA).keys("Letters\r").keys("WP.EXE\r").keys("menu.bat");
  run();
  EXPECT_SCREEN(m(), 1, 1,
                {"┌──────────────────────────────────────────────────────────────────────────────┐",
                 "│                                                                              │",
                 "│ Enter the name of the new menu option you want to add on the line below.     │",
                 "│                                                                              │",
                 "│ -=*>Letters                                                                  │",
                 "│                                                                              │",
                 "│ Enter the name of the executable file that will be run when this item is     │",
                 "│ selected. (Be sure to include the '.EXE' or '.COM' extension)                │",
                 "│                                                                              │",
                 "│ -=*>wp.exe                                                                   │",
                 "│                                                                              │",
                 "│ Enter the name of the batch file that brings up Kestro.                      │",
                 "│                                                                              │",
                 "│ -=*>menu.bat                                                                 │"});
  EXPECT_SCREEN(m(), 1, 23, {"├──────────────────────────────────────────────────────────────────────────────┤"});
  // The fields in attribute 7 over the cells the prompt paints, the prompts in slot 2.
  EXPECT_EQ(m().region_attrs(6, 5, 3, 1), "1F 07 07");
  // The first field runs from column 7 to 56, 50 cells; the third, checked next, ends at column
  // 18, 12 cells. The cell after each is back in the base colour.
  EXPECT_EQ(m().region_attrs(56, 5, 3, 1), "07 17 17");
  EXPECT_EQ(m().region_attrs(18, 14, 3, 1), "07 17 17");
  EXPECT_GOLDEN_SCREEN(m(), "add-choice");
}

TEST_P(EditorScreens, AProgramFoundNowhereComesBackForACorrection) {
  fs::create_directories(path("DOS"));
  // The Enter after the third text sets off the search, which fails for the second.
  m().key(keys::kAltA).keys("Letters\r").keys("nosuch.exe\r").keys("menu.bat\r");
  run();
  EXPECT_SCREEN(m(), 3, 10, {"-=*>nosuch.exe"});
  // The refused name is shown in 1C, where a field being filled in for the first time has 07.
  EXPECT_EQ(m().region_attrs(7, 10, 2, 1), "1C 1C");
  EXPECT_SCREEN(m(), 5, 20, {"Unable to locate nosuch.exe"});
  EXPECT_GOLDEN_SCREEN(m(), "add-choice-correction");
  EXPECT_TRUE(platform::machine().cursor_visible());
}

TEST_P(EditorScreens, AMessageOfAFailedSearchLeavesNothingOfTheRowsBefore) {
  fs::create_directories(path("WP51"));
  std::ofstream(path("WP51/wp.exe")) << "MZ";
  // The search for the typed program has to succeed, so the file gets its owner's execute bit; the
  // failure is then that of the next search, for the menu program's own directory.
  fs::permissions(path("WP51/wp.exe"), fs::perms::owner_exec, fs::perm_options::add);
  // This path is 70 characters long and the longest message 41, so any of it left on a message row
  // would stand where blanks are expected.
  fs::create_directories(path("A/Very/Long/Path/Of/Directories/That/Runs/Past/The/Frame/Of/The/Screen"));
  m().key(keys::kAltA).keys("Letters\r").keys("wp.exe\r").keys("menu.bat\r");
  run();
  const std::string message = std::string("Unable to locate where ") +
                              (is_kestro() ? "KESTRO" : "KESTRO2") + " is stored.";
  const std::string press = "Press almost any key...";
  // Whole rows are compared: border, three blanks, 75 cells of text and padding, border, 80 in
  // all. "KESTRO" makes a message of 40 characters and 35 blanks, "KESTRO2" one of 41 and 34.
  EXPECT_EQ(m().row_text(20), "│   " + message + std::string(75 - message.size(), ' ') + "│");
  EXPECT_EQ(m().row_text(21), "│   " + press + std::string(75 - press.size(), ' ') + "│");
}

// The two dialogs of the blackout screen, as the menu's keys open them.
TEST_P(EditorScreens, TheBlackoutDialogsAsGoldenScreens) {
  m().key(keys::kAltM).keys("Closed for lunch\r").keys("Back at two");
  run();
  EXPECT_GOLDEN_SCREEN(m(), "blackout-message");
  // The second dialog gets a start of its own, so the variant and the settings are set again
  // before its keys are queued.
  use_machine(false);
  use_variant(*GetParam());
  settings_file(testing::kQuietSettings);
  m().key(keys::kAltB).keys("7");
  run();
  EXPECT_GOLDEN_SCREEN(m(), "blackout-minutes");
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so the tests above
// depend on this line; is_kestro() then picks the expectation where the two programs differ.
KESTRO_BOTH_PROGRAMS(EditorScreens);

}  // namespace
}  // namespace kestro
