/*
 * Asks for a number of at most two characters in a box over the menu and passes the text to the
 * shell's save callback, which both applies and stores it. The callback returns nothing, so a
 * failed write is learned from the platform's replacement failure record. The covered region stays
 * in the shell's screen buffer until the end, and the idle period may then restart.
 */
#include "blackout/minutes_editor.h"

#include <string>

#include "toolkit/field_editor.h"
#include "toolkit/input.h"
#include "platform/dos/file_replacement.h"
#include "toolkit/frames.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"
#include "toolkit/twin_drawing.h"
#include "toolkit/video.h"
#include "menu/menu_model.h"

namespace kestro::blackout {

namespace {

using menu::colour_slot;

// The region saved: the box (columns 9 to 67, rows 5 to 11) with its shadow.
constexpr uint8_t kCol = 9, kRow = 5, kWidth = 61, kHeight = 8;
constexpr uint8_t kShadow = 0x07;
constexpr uint8_t kAborted = 2;  // edit_field's status after its abort key

void draw_dialog(uint8_t* buffer) {
  const uint8_t base = colour_slot(1);
  const uint8_t text = colour_slot(2);
  toolkit::save_region_out(buffer, kCol, kRow, kWidth, kHeight);
  toolkit::draw_box('D', 'D', kCol, kRow, 59, 7, base);
  toolkit::draw_hline('S', kCol, 7, 59);
  toolkit::attr_column(68, 7, 6, kShadow);
  toolkit::run_out(12, 12, 56, kShadow);
  toolkit::attr_column(69, 7, 6, kShadow);
  toolkit::centred_out("Change the blackout time", 10, 6, 57, base, text);
  // Must come before the prompts, which are written into rows 8 and 10 of this blanked area.
  for (uint8_t row = 8; row <= 10; ++row) toolkit::centred_out(" ", 10, row, 57, base, base);
  toolkit::text_out("Enter the new number of blackout minutes below", 11, 8, text);
  toolkit::text_out("-=*>", 11, 10, text);
}

}  // namespace

void edit_blackout_minutes(const BlackoutContext& shell) {
  draw_dialog(shell.screen_save_buffer);
  char answer[5] = {};
  toolkit::cursor_on();
  toolkit::edit_field(answer, 15, 10, colour_slot(2), 2, 0, platform::keys::kEsc.character, 1,
                      toolkit::CaseMode::as_typed);
  // Copied at once, because tk_status is shared by the toolkit and later calls may change it.
  const uint8_t status = toolkit::tk_status;
  toolkit::cursor_off();
  // Text alone does not prove consent: characters may remain in answer after Esc, so the status is
  // tested too.
  if (answer[0] != '\0' && status != kAborted) {
    platform::clear_replacement_failure();
    shell.save_blackout_minutes(answer);
    // The minutes hold for this run all the same; the file that keeps them stays as it was.
    if (platform::replacement_failure() != 0) {
      const std::string why =
        platform::could_not_be_written("The settings file", platform::replacement_failure());
      toolkit::centred_out(why.c_str(), 10, 8, 57, colour_slot(1), colour_slot(2));
      toolkit::centred_out("Press almost any key...", 10, 10, 57, colour_slot(1), colour_slot(2));
      toolkit::flush_get_key();
    }
  }
  toolkit::restore_region_out(shell.screen_save_buffer, kCol, kRow, kWidth, kHeight);
  // Runs after Esc and after the error pause too, so time spent in the dialog does not count as
  // idle.
  if (shell.minutes_editor_restarts_idle) {
    *shell.idle_start = static_cast<int32_t>(platform::machine().clock().calendar_seconds);
  }
}

}  // namespace kestro::blackout
