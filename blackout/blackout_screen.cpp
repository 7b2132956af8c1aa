#include "blackout/blackout_screen.h"

#include <cstdio>

#include "blackout/message_file.h"
#include "toolkit/frames.h"
#include "toolkit/input.h"
#include "platform/pc/machine.h"
#include "toolkit/strings.h"
#include "toolkit/video.h"
#include "menu/schedule.h"

namespace kestro::blackout {

namespace {

constexpr uint8_t kVisible = 0x07;
constexpr uint8_t kHidden = 0x00;  // black on black: wipes the row the other layout used
constexpr uint8_t kRowWidth = 80;
constexpr int kFlipSeconds = 60;

constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

int32_t calendar_now() {
  return static_cast<int32_t>(platform::machine().clock().calendar_seconds);
}

// The texts of one screen, each centred to a whole row.
struct Texts {
  char prompt[81] = "Press almost any key to return to the menu";
  BlackoutMessage message;
  char clock[81];
};

// Layout A has the prompt and the clock at the top and the message at the foot; layout B the
// other way round. The hidden copy of message line 2 blanks the row between prompt and clock.
void draw_layout(const Texts& t, bool layout_a) {
  const uint8_t block = layout_a ? 1 : 22;  // prompt, blank, clock
  const uint8_t lines = layout_a ? 22 : 1;  // message lines 1 to 3
  toolkit::put_text(t.prompt, 1, block, kVisible);
  toolkit::put_text(t.message.line[1], 1, static_cast<uint8_t>(block + 1), kHidden);
  toolkit::put_text(t.clock, 1, static_cast<uint8_t>(block + 2), kVisible);
  for (uint8_t i = 0; i < kMessageLines; ++i) {
    toolkit::put_text(t.message.line[i], 1, static_cast<uint8_t>(lines + i), kVisible);
  }
}

// The date and time as "Monday March 07 09:15:00 1994": English names whatever the locale.
void format_clock(const platform::ClockReading& time, char (&out)[81]) {
  std::snprintf(out, sizeof out, "%s %s %02d %02d:%02d:%02d %d", kWeekdays[time.weekday % 7],
                kMonths[(time.month + 11) % 12], time.day % 100, time.hour % 100, time.minute % 100,
                time.second % 100, time.year % 10000);
}

}  // namespace

uint8_t show_blackout(const BlackoutContext& shell) {
  Texts t;
  t.message = read_blackout_message();
  const uint8_t page = toolkit::video.video_page;
  toolkit::swap_screen(shell.screen_save_buffer, page);
  toolkit::center_string(t.prompt, ' ', kRowWidth);
  for (char* line : t.message.line) toolkit::center_string(line, ' ', kRowWidth);
  toolkit::clear_screen(page, kVisible);
  *shell.idle_start = calendar_now();
  bool layout_a = true;
  // Each pass waits in poll_key for a key, but never past the next whole second, so the clock,
  // the schedule and the minute's flip each get their second and an idle night costs nothing.
  for (;;) {
    format_clock(platform::machine().clock(), t.clock);
    toolkit::center_string(t.clock, ' ', kRowWidth);
    const int32_t now = calendar_now();
    if (menu::check_schedule() == 1) return 1;
    const auto flip_at =
        static_cast<int32_t>(static_cast<uint32_t>(*shell.idle_start) + kFlipSeconds);
    if (now == flip_at) {
      layout_a = !layout_a;
      *shell.idle_start = calendar_now();
    }
    draw_layout(t, layout_a);
    if (toolkit::poll_key() != toolkit::kNoKey) break;
  }
  toolkit::swap_screen(shell.screen_save_buffer, page);
  // Also the scan code of an extended key that ended it: the menu never sees that key.
  toolkit::flush_keys();
  *shell.idle_start = calendar_now();
  return kBlackoutEnded;
}

}  // namespace kestro::blackout
