/*
 * Checks the text and the colour attributes that the clock and the keyboard status line leave on
 * row 19 of the screen. Each test feeds a table of inputs to the machine, clock times or keyboard
 * flag bytes, calls the drawing function directly and reads the cells back. The fixture gives the
 * colour slots involved different attributes, so a cell's attribute shows which slot it was drawn
 * with.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/machine.h"
#include "menu/menu_model.h"
#include "shell/clock_status.h"
#include "shell/variant.h"
#include "support/machine_fixture.h"

namespace kestro {
namespace {

class ClockStatusTest : public testing::MachineTest {
 protected:
  // Slots count from 1 and the array from 0, so slot 7 is colour[6].
  ClockStatusTest() {
    menu::menu_model.colour[0] = 0x17;  // slot 1
    menu::menu_model.colour[6] = 0x1E;  // slot 7, clock
    menu::menu_model.colour[7] = 0x1C;  // slot 8, status words
  }
};

TEST_F(ClockStatusTest, ClockText) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* text;
  } const cases[] = {
      {1991, 1, 2, 14, 3, 55, "Wed Jan 02 14:03:55 1991"},
      {1994, 3, 7, 9, 15, 0, "Mon Mar 07 09:15:00 1994"},
      {2026, 12, 31, 23, 59, 59, "Thu Dec 31 23:59:59 2026"},
      {2000, 2, 29, 0, 0, 1, "Tue Feb 29 00:00:01 2000"},
  };
  for (const shell::Variant* v : {&shell::kestro_variant, &shell::kestro2_variant}) {
    use_variant(*v);
    for (const Case& c : cases) {
      m().set_clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
      shell::draw_clock();
      // The 24 characters of the text stand in columns 10 to 33, with a blank on either side.
      EXPECT_EQ(m().region_text(9, 19, 26, 1), std::string(" ") + c.text + " ") << v->program_name;
      EXPECT_EQ(m().region_attrs(10, 19, 24, 1).find_first_not_of("1E "), std::string::npos);
    }
  }
}

// A held key's name takes the whole field and hides the lock words, as 0x71 shows. Otherwise each
// lock has its own place: 0x20 colours only columns 43 to 46, "Num" and the blank after it.
TEST_F(ClockStatusTest, StatusLineOrderAndLocks) {
  struct Case {
    uint8_t flags17, flags18, flags96;
    const char* text;
    const char* attrs;  // one letter a cell: s slot 8, b slot 1
  } const cases[] = {
      {0x00, 0x00, 0x04, "Right [Ctrl]    ", "ssssssssssssssss"},
      {0x01, 0x01, 0x00, "Left [Ctrl]     ", "ssssssssssssssss"},  // Ctrl comes before Shift
      {0x00, 0x02, 0x08, "Right [Alt]     ", "ssssssssssssssss"},
      {0x00, 0x02, 0x00, "Left [Alt]      ", "ssssssssssssssss"},
      {0x03, 0x00, 0x00, "Left [Shift]    ", "ssssssssssssssss"},
      {0x71, 0x00, 0x00, "Right [Shift]   ", "ssssssssssssssss"},
      {0x0C, 0x00, 0x00, "                ", "bbbbbbbbbbbbbbbb"},  // plain Ctrl and Alt bits
      {0x20, 0x00, 0x00, "     Num        ", "bbbbbssssbbbbbbb"},
      {0x70, 0x00, 0x00, "Caps Num Scroll ", "ssssssssssssssss"},
      {0x50, 0x00, 0x00, "Caps     Scroll ", "sssssbbbbsssssss"},
  };
  for (const Case& c : cases) {
    m().set_bios_byte(platform::kShiftFlags, c.flags17);
    m().set_bios_byte(platform::kShiftFlags2, c.flags18);
    m().set_bios_byte(platform::kKeyboardFlags3, c.flags96);
    shell::draw_status_line();
    EXPECT_EQ(m().region_text(38, 19, 16, 1), c.text);
    std::string attrs;
    // Spells the letters out in the form region_attrs() returns, so "sb" becomes "1C 17".
    for (const char* a = c.attrs; *a != '\0'; ++a) attrs += std::string(attrs.empty() ? "" : " ") + (*a == 's' ? "1C" : "17");
    EXPECT_EQ(m().region_attrs(38, 19, 16, 1), attrs) << c.text;
  }
}

}  // namespace
}  // namespace kestro
