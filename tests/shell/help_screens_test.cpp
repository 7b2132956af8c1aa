/*
 * Plays scripted keys through the shell and checks the help screen and the two information pages.
 * A test first queues its keys and callbacks on the machine, then run() plays them in that order,
 * so the checks inside callbacks see the screen as it stands at that moment. Page contents saved
 * before a screen opens and after it closes must be equal, which shows that the menu came back
 * unchanged and that the closing key had no further effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/pc_keyboard.h"
#include "shell/banner.h"
#include "shell/shell_harness.h"
#include "support/screen_picture.h"
#include "support/standard_colours.h"

namespace kestro {
namespace {

using testing::kStandardColours;

using platform::char_key;
using platform::keys::kAltI;
using platform::keys::kDown;
using platform::keys::kF1;
using platform::keys::kLeft;

// Slot 1 17h, slot 2 1Fh, slot 5 1Ah.
const std::string kMenu =
    kStandardColours + "~Page one\n:One\n\\echo one\n:Two\n\\echo two\n"
    "~Page two\n:Three\n\\echo three\n!\n";


// Works on a string, not a char, because a box-drawing glyph takes several bytes in UTF-8: 78
// times "─" is 234 bytes.
std::string line_of(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

class HelpScreensTest : public testing::ShellTest {
 protected:
  HelpScreensTest() {
    settings_file(testing::kQuietSettings);
    menu(kMenu);
  }
  // The returned step holds a reference to the vector and fills it only when run() reaches it, so
  // the vector must outlive that run.
  std::function<void()> keep_screen(std::vector<uint8_t>& into) {
    return [this, &into] {
      const uint8_t* page = m().page(0);
      into.assign(page, page + platform::kPageBytes);
    };
  }
  // The banner centred in columns 2 to 80, the frame's right edge over column 80.
  static std::string banner_row() {
    const std::string banner = shell::banner_line;
    // The banner is centred over 79 columns, and the frame's edge then takes the last of them. A
    // banner of 40 leaves 39: 19 blanks before it and 19 after, which with both edges makes 80.
    const size_t fill = 79 - banner.size();
    return "│" + std::string(fill / 2, ' ') + banner + std::string(fill - fill / 2 - 1, ' ') + "│";
  }
  static std::string banner_attrs() {
    const size_t length = std::string(shell::banner_line).size();
    const size_t fill = 79 - length;
    // The right part is one longer than in banner_row(), because the edge in column 80 has the
    // frame's attribute as well: 1 + 19 + 40 + 20 = 80 for a banner of 40.
    return "b" + std::string(fill / 2, 'b') + std::string(length, 'n') +
           std::string(fill - fill / 2, 'b');
  }
  void expect_frame() {
    EXPECT_SCREEN(m(), 1, 1, {"┌" + line_of("─", 78) + "┐"});
    EXPECT_SCREEN(m(), 1, 23,
                  {"├" + line_of("─", 78) + "┤", banner_row(), "└" + line_of("─", 78) + "┘"});
    const std::string b80(80, 'b');
    EXPECT_SCREEN_ATTRS(m(), 1, 23, {b80, banner_attrs(), b80}, kLegend);
  }
  // The text rows 3 to 22 between the frame's sides, columns 2 to 79.
  std::vector<std::string> text_rows() {
    std::vector<std::string> rows;
    for (int row = 3; row <= 22; ++row) rows.push_back(m().region_text(2, row, 78, 1));
    return rows;
  }
  // A page of three paragraphs, one empty row between them, within columns 3 to 78 and rows 3
  // to 21, in slot 2; the paragraphs begin as given.
  void expect_page(const std::vector<std::string>& beginnings) {
    const std::vector<std::string> rows = text_rows();
    // Collects the index of each paragraph's first row; index 0 is screen row 3, hence the + 3 in
    // the messages.
    std::vector<int> starts;
    bool in_paragraph = false;
    int gap = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const bool empty = rows[i].find_first_not_of(' ') == std::string::npos;
      if (!empty) {
        EXPECT_EQ(rows[i][0], ' ') << "column 2, row " << i + 3;
        EXPECT_EQ(rows[i].back(), ' ') << "column 79, row " << i + 3;
        if (!in_paragraph) {
          if (!starts.empty()) {
            // Tested only where a new paragraph begins after an earlier one, so empty rows below
            // the last paragraph may be of any number.
            EXPECT_EQ(gap, 1) << "empty rows before row " << i + 3;
          }
          starts.push_back(i);
        }
        gap = 0;
      } else {
        ++gap;
      }
      in_paragraph = !empty;
    }
    // Stops here on a mismatch, since the lines below index starts by the number of beginnings.
    ASSERT_EQ(starts.size(), beginnings.size());
    EXPECT_EQ(starts[0], 0);  // row 3
    // After the loop the flag still describes the last row read, row 22.
    EXPECT_FALSE(in_paragraph) << "text on row 22";
    for (size_t p = 0; p < beginnings.size(); ++p) {
      // Skips the blank in column 2, so the comparison starts at column 3.
      EXPECT_EQ(rows[starts[p]].substr(1, beginnings[p].size()), beginnings[p]);
    }
    for (int row = 3; row <= 21; ++row) {
      for (int col = 3; col <= 78; ++col) {
        if (m().char_at(col, row) != ' ') {
          EXPECT_EQ(m().attr_at(col, row), 0x1F) << col << "," << row;
        }
      }
    }
    expect_frame();
  }

  inline static const testing::AttrLegend kLegend = {{'b', 0x17}, {'t', 0x1F}, {'n', 0x1A}};
};

TEST_P(HelpScreensTest, HelpScreen) {
  std::vector<uint8_t> before, after;
  // Moving the bar off the first choice makes the saved screen differ from a newly opened menu, so
  // the help has to bring back the actual state.
  m().key(kDown).idle().then(keep_screen(before)).key(kF1).then([this] {
    EXPECT_GOLDEN_SCREEN(m(), "help");
    expect_frame();
  });
  m().key(kLeft).idle().then(keep_screen(after));
  run();
  // Two vectors that were never filled would compare equal, so the size shows that the step ran.
  ASSERT_EQ(before.size(), static_cast<size_t>(platform::kPageBytes));
  EXPECT_EQ(after, before);  // the bar on choice two and page one: the arrow did nothing more
  // A step left over would mean that some of the queued checks had not been played.
  EXPECT_EQ(m().steps_left(), 0u);
}

TEST_P(HelpScreensTest, AnyKeyClosesTheHelpAndDoesNothingMore) {
  // In the menu these keys would run a choice or move the bar, so a key passed on would show up as
  // a changed screen or a kt.bat.
  for (uint16_t key :
       {uint16_t{char_key('b')}, uint16_t{kDown}, uint16_t{platform::keys::kEnter}}) {
    std::vector<uint8_t> before, after;
    m().idle().then(keep_screen(before)).key(kF1).key(key).idle().then(keep_screen(after));
    run();
    EXPECT_EQ(after, before) << key;
    EXPECT_FALSE(file_exists("kt.bat")) << key;
  }
}

TEST_P(HelpScreensTest, InformationScreenTwoPages) {
  std::vector<uint8_t> before, after;
  m().idle().then(keep_screen(before));
  // Keys typed before a page appears do not turn it.
  m().keys_at_once({kAltI, char_key('x'), char_key('y')});
  m().then([this] {
    expect_page({"Kestro is a full-screen menu shell", "A menu is a plain text file",
                 "To run a choice Kestro writes"});
    EXPECT_GOLDEN_SCREEN(m(), "information-1");
  });
  // On the first page Down turns to the second; there "b" closes the screen without running choice
  // two.
  m().key(kDown).then([this] {
    expect_page({"The menu changes from the keyboard", "The README that comes with Kestro",
                 "Kestro is free software under the MIT licence"});
    EXPECT_GOLDEN_SCREEN(m(), "information-2");
  });
  m().key(char_key('b')).idle().then(keep_screen(after));
  run();
  ASSERT_EQ(before.size(), static_cast<size_t>(platform::kPageBytes));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(file_exists("kt.bat"));
  EXPECT_EQ(m().steps_left(), 0u);
}

KESTRO_BOTH_PROGRAMS(HelpScreensTest);

}  // namespace
}  // namespace kestro
