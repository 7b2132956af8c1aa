/*
 * Draws a dialog over the menu, reads up to three lines into local buffers, hands them to
 * write_blackout_message and puts the covered screen back. The covered region waits in the shell's
 * screen buffer, which the blackout screen also uses, so it must be restored before anything else
 * saves there. A failed write is reported inside the same box before it closes.
 */
#include "blackout/message_editor.h"

#include "blackout/message_file.h"
#include <string>

#include "toolkit/field_editor.h"
#include "toolkit/input.h"
#include "toolkit/twin_drawing.h"
#include "platform/dos/file_replacement.h"
#include "toolkit/frames.h"
#include "toolkit/video.h"
#include "menu/menu_model.h"

namespace kestro::blackout {

namespace {

using menu::colour_slot;

// The region saved and blanked: the box (columns 3 to 70, rows 7 to 14) with its shadow.
constexpr uint8_t kCol = 3, kRow = 7, kWidth = 70, kHeight = 9;
constexpr uint8_t kShadow = 0x00;
// The labels take columns 5 to 12, so a field starts at 13 and ends at 68 (13 + 56 - 1), inside
// the frame at column 70.
constexpr uint8_t kFieldCol = 13, kFirstFieldRow = 10, kFieldWidth = 56;
constexpr uint8_t kFieldAttr = 0x07;
// No key of the keyboard gives this extended code: only Enter ends a field.
constexpr uint8_t kNoAbortScan = 0x0D;

void draw_dialog(uint8_t* buffer) {
  const uint8_t base = colour_slot(1);
  const uint8_t text = colour_slot(2);
  toolkit::save_and_clear(buffer, kCol, kRow, kWidth, kHeight, base);
  toolkit::draw_box('D', 'D', kCol, kRow, 68, 8, base);
  toolkit::draw_hline('S', kCol, 9, 68);
  toolkit::put_centered("Enter the blackout message to be displayed", 4, 8, 66, text, text);
  toolkit::put_text("[Line 1>", 5, 10, text);
  toolkit::put_text("[Line 2>", 5, 11, text);
  toolkit::put_text("[Line 3>", 5, 12, text);
  toolkit::attr_run(5, 15, 68, kShadow);
  toolkit::attr_column(72, 9, 7, kShadow);
  toolkit::attr_column(71, 9, 7, kShadow);
}

}  // namespace

void edit_blackout_message(const BlackoutContext& shell) {
  draw_dialog(shell.screen_save_buffer);
  toolkit::cursor_on();
  char lines[kMessageLines][60] = {};
  for (uint8_t i = 0; i < kMessageLines; ++i) {
    toolkit::edit_field(lines[i], kFieldCol, static_cast<uint8_t>(kFirstFieldRow + i), kFieldAttr,
                        kFieldWidth, 0, kNoAbortScan, 0, toolkit::CaseMode::as_typed);
    // The buffers start zeroed, so the lines after an empty one go to the file as empty lines.
    if (lines[i][0] == '\0') break;
  }
  toolkit::cursor_off();
  const char* const texts[kMessageLines] = {lines[0], lines[1], lines[2]};
  // The failure record outlives a single write; without this, an older failure could be reported
  // as this one's.
  platform::clear_replacement_failure();
  if (!write_blackout_message(texts) && platform::replacement_failure() != 0) {
    // The fields are done with: their rows say why the message stays as it was.
    const std::string why =
        platform::could_not_be_written("The blackout message", platform::replacement_failure());
    toolkit::centred_out(why.c_str(), 4, 10, 66, colour_slot(1), colour_slot(2));
    toolkit::centred_out("Press almost any key...", 4, 11, 66, colour_slot(1), colour_slot(2));
    // Blanks the third field's row, which the two texts above do not cover.
    toolkit::centred_out(" ", 4, 12, 66, colour_slot(1), colour_slot(1));
    toolkit::flush_get_key();
  }
  toolkit::restore_region(shell.screen_save_buffer, kCol, kRow, kWidth, kHeight);
}

}  // namespace kestro::blackout
