/*
 * Drives the dialog that asks for the blackout minutes, in both programs, and checks its drawing,
 * the text it hands on and its effect on the idle start. Keys and checks are queued on the machine
 * and edit() plays them. The answer goes through the callback in the context into saved_, so an
 * empty saved_ means that nothing was handed on.
 */
#include "blackout/minutes_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blackout/blackout_fixture.h"
#include "platform/pc/pc_keyboard.h"
#include "shell/shell_harness.h"
#include "support/screen_picture.h"

namespace kestro::testing {
namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;

// kestro draws this dialog through the video BIOS, kestro2 straight into the text buffer; the
// screen is the same.
class MinutesEditorTest : public BlackoutDialogTest {
 protected:
  void edit(bool restarts_idle = true) { blackout::edit_blackout_minutes(context(restarts_idle)); }
};

TEST_P(MinutesEditorTest, BoxShadowAndField) {
  const std::vector<uint8_t> menu_screen = screen();
  bool cursor_shown = false;
  m().then([&] {
    cursor_shown = m().cursor_visible();
    const std::string blank(57, ' ');
    EXPECT_SCREEN(m(), 9, 5,
                  {
                      "╔" + repeated("═", 57) + "╗",
                      "║                Change the blackout time                 ║",
                      "╟" + repeated("─", 57) + "╢",
                      "║ Enter the new number of blackout minutes below          ║",
                      "║" + blank + "║",
                      "║ -=*>" + std::string(52, ' ') + "║",
                      "╚" + repeated("═", 57) + "╝",
                  });
    const std::string b59(59, 'b');
    EXPECT_SCREEN_ATTRS(m(), 9, 5,
                        {
                            b59,
                            std::string(17, 'b') + std::string(24, 't') + std::string(18, 'b'),
                            b59,
                            "bb" + std::string(46, 't') + std::string(11, 'b'),
                            b59,
                            "bbtttt" + std::string(53, 'b'),
                            b59,
                        },
                        {{'b', 0x17}, {'t', 0x1F}});
    // The shadow recolours what lies right of and below the box and keeps its characters.
    EXPECT_EQ(m().region_attrs(68, 7, 2, 6), "07 07\n07 07\n07 07\n07 07\n07 07\n07 07");
    // The box covers columns 9 to 67 and rows 5 to 11. Its shadow is the two columns to the right
    // from row 7 down, checked above, and row 12 from column 12 to 67, checked here.
    EXPECT_EQ(m().region_attrs(12, 12, 56, 1).find_first_not_of("07 "), std::string::npos);
    const std::vector<uint8_t> now = screen();
    auto cell = [](const std::vector<uint8_t>& s, int col, int row) {
      // Columns and rows count from 1 and a cell takes two bytes: column 12 of row 12 is at (11 *
      // 80 + 11) * 2 = 1782.
      const auto at = static_cast<size_t>(((row - 1) * 80 + col - 1) * 2);
      return std::pair{s[at], s[at + 1]};
    };
    // Beyond the box and its shadow nothing changes, and the shadow keeps the characters.
    EXPECT_EQ(cell(now, 68, 5), cell(menu_screen, 68, 5));
    // Like the cells before and after it, this one lies just outside a corner of the shadow.
    EXPECT_EQ(cell(now, 69, 6), cell(menu_screen, 69, 6));
    EXPECT_EQ(cell(now, 11, 12), cell(menu_screen, 11, 12));
    // Only the character is compared, since the shadow has changed the attribute.
    EXPECT_EQ(cell(now, 69, 12).first, cell(menu_screen, 69, 12).first);
    EXPECT_EQ(cell(now, 12, 12).first, cell(menu_screen, 12, 12).first);
  });
  // The prompt with its border takes 6 columns from column 9, so typing starts at column 15: the 3
  // shows in 1F and the cell after it still has 17.
  m().keys("3").then([&] { EXPECT_EQ(m().region_attrs(15, 10, 2, 1), "1F 17"); });
  m().key(kEnter);
  edit();
  EXPECT_TRUE(cursor_shown);
  EXPECT_FALSE(m().cursor_visible());
  EXPECT_EQ(screen(), menu_screen);
  EXPECT_EQ(saved_, std::vector<std::string>{"3"});
}

TEST_P(MinutesEditorTest, WhatIsHandedOn) {
  // The text is handed on as typed, with no check that it is a number; an empty answer and Esc
  // hand on nothing. Of "123" the third character is refused with one bell, so "12" goes on.
  struct Case {
    const char* name;
    std::function<void(platform::MemoryMachine&)> script;
    std::vector<std::string> saved;
    int bells;
  } const cases[] = {
      {"one digit", [](auto& k) { k.keys("7").key(kEnter); }, {"7"}, 0},
      {"two digits", [](auto& k) { k.keys("15").key(kEnter); }, {"15"}, 0},
      {"a minus sign", [](auto& k) { k.keys("-5").key(kEnter); }, {"-5"}, 0},
      {"no number", [](auto& k) { k.keys("ab").key(kEnter); }, {"ab"}, 0},
      {"at most two characters", [](auto& k) { k.keys("123").key(kEnter); }, {"12"}, 1},
      {"an empty answer", [](auto& k) { k.key(kEnter); }, {}, 0},
      {"Esc", [](auto& k) { k.key(kEsc); }, {}, 0},
      {"Esc after typing", [](auto& k) { k.keys("42").key(kEsc); }, {}, 0},
  };
  for (const Case& c : cases) {
    // Both saved_ and the bell count run on from case to case: the first is emptied, the second
    // compared by difference.
    saved_.clear();
    const int bells = m().bells();
    c.script(m());
    edit();
    EXPECT_EQ(saved_, c.saved) << c.name;
    EXPECT_EQ(m().bells() - bells, c.bells) << c.name;
    EXPECT_EQ(m().steps_left(), 0u) << c.name;
  }
}

TEST_P(MinutesEditorTest, TheIdlePeriodRestartsAsItClosesWhereTheShellSaysSo) {
  // The 40 seconds make the time of closing differ from the time of opening, so the check shows
  // which of the two was stored.
  m().advance(40).keys("9").key(kEnter);
  edit(true);
  EXPECT_EQ(idle_start_, calendar());
  // Back to a value the clock does not have, so that a write by the second run would show.
  idle_start_ = 0;
  m().advance(40).key(kEsc);
  edit(false);
  EXPECT_EQ(idle_start_, 0);
}

KESTRO_BOTH_PROGRAMS(MinutesEditorTest);

}  // namespace
}  // namespace kestro::testing
