/*
 * Redraws the clock and the keyboard state on row 19 from fresh machine readings, keeping nothing
 * between calls, so the two functions can run in either order. The clock text is 24 characters
 * from column 10, and the status text fills columns 38 to 53. Both overwrite the same cells each
 * time with text of constant width, so no clearing is needed first.
 */
#include "shell/clock_status.h"

#include <cstdio>

#include "platform/pc/machine.h"
#include "toolkit/strings.h"
#include "toolkit/video.h"
#include "menu/menu_model.h"
#include "toolkit/twin_drawing.h"

namespace kestro::shell {

namespace {

using menu::colour_slot;

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr uint8_t kStatusRow = 19;

struct HeldKey {
  uint8_t offset;  // BIOS data byte
  uint8_t bit;
  const char* text;
};

// Tested in this order; the first that holds is shown.
constexpr HeldKey kHeldKeys[] = {
    {platform::kKeyboardFlags3, 0x04, "Right [Ctrl]    "},
    {platform::kShiftFlags2, 0x01, "Left [Ctrl]     "},
    {platform::kKeyboardFlags3, 0x08, "Right [Alt]     "},
    {platform::kShiftFlags2, 0x02, "Left [Alt]      "},
    {platform::kShiftFlags, 0x02, "Left [Shift]    "},
    {platform::kShiftFlags, 0x01, "Right [Shift]   "},
};

struct LockKey {
  uint8_t bit;
  uint8_t column;
  const char* on;
  const char* off;
};

// The fields adjoin: 5, 4 and 7 characters from columns 38, 43 and 47, together the 16 of a
// held-key text. Each off text has as many blanks as its on text, to erase it.
constexpr LockKey kLocks[] = {
    {0x40, 38, "Caps ", "     "},
    {0x20, 43, "Num ", "    "},
    {0x10, 47, "Scroll ", "       "},
};

}  // namespace

void draw_clock() {
  platform::Machine& pc = platform::machine();
  const platform::ClockReading date = pc.clock();
  const platform::ClockReading time_of_day = pc.clock();
  char text[32];
  // The remainders keep each field to its width. Months count from 1, so month 12 gives (12 + 11)
  // % 12 = 11, "Dec".
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4d\n", kWeekdays[date.weekday % 7],
                kMonths[(date.month + 11) % 12], date.day % 100, date.hour % 100,
                date.minute % 100, date.second % 100, date.year % 10000);
  char hour[4];
  std::snprintf(hour, sizeof hour, "%d", time_of_day.hour % 100);
  toolkit::pad_left(hour, '0', 2);
  // Offset 11 is just past "Wed Jan 02 ", where the two hour digits stand.
  toolkit::overlay_string(text, hour, 11);
  toolkit::remove_char(text, '\n');
  toolkit::text_out(text, 10, kStatusRow, colour_slot(7));
}

void draw_status_line() {
  const platform::Machine& pc = platform::machine();
  for (const HeldKey& held : kHeldKeys) {
    if ((pc.bios_byte(held.offset) & held.bit) != 0) {
      toolkit::put_text(held.text, 38, kStatusRow, colour_slot(8));
      return;
    }
  }
  const uint8_t flags = pc.bios_byte(platform::kShiftFlags);
  for (const LockKey& lock : kLocks) {
    if ((flags & lock.bit) != 0) {
      toolkit::put_text(lock.on, lock.column, kStatusRow, colour_slot(8));
    } else {
      toolkit::put_text(lock.off, lock.column, kStatusRow, colour_slot(1));
    }
  }
}

}  // namespace kestro::shell
