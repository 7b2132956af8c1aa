/*
 * Shows fixed text over the whole screen and then brings the menu back. Each function swaps the
 * menu into screen_save_buffer, draws, waits for a key and swaps again. Both use that one buffer,
 * so the two swaps must stay paired and nothing between them may write to it. The help lines are
 * placed row by row, while the information paragraphs are wrapped as they are drawn.
 */
#include "shell/help_screens.h"

#include <cstdint>

#include "toolkit/frames.h"
#include "toolkit/input.h"
#include "toolkit/twin_drawing.h"
#include "toolkit/video.h"
#include "menu/menu_model.h"
#include "shell/banner.h"
#include "shell/shell_state.h"

namespace kestro::shell {

namespace {

using menu::colour_slot;

constexpr const char* kHelpLines[] = {
    " Alt-A ... Add a menu choice",
    " Alt-B ... Change the blackout minutes",
    " Alt-D ... Delete a menu choice",
    " Alt-I ... Display the licensing information",
    " Alt-M ... Enter the message to be displayed on the blackout screen",
    " Alt-P ... Add a new page to the menu",
    "Ctrl-E ... Erase the menu and bring up the blackout screen",
    "    F1 ... This screen",
    "",
    "",
    "To move the highlight bar you can press CURSOR UP, SHFIT-TAB, BACKSPACE,",
    "SPACE BAR, CURSOR DOWN, and the TAB key",
    "Once you highlight the option you want to run just press ENTER.",
    "If you don't want to play with the highlight bar and the ENTER key",
    "you can also press the letter of the option you want to run.",
    "",
    "",
    "To move to another page press the PAGE UP, PAGE DOWN, CURSOR LEFT,",
    "or CURSOR RIGHT key.",
};
// Drawn from row 3, 19 lines end on row 21, above the rule on row 23. With 21 lines the last would
// fall on the rule.
static_assert(sizeof kHelpLines / sizeof kHelpLines[0] == 19);

// A paragraph is a run of pieces that flow on as one text; every piece but the last ends with a
// blank. Three paragraphs a page.
using Paragraph = const char* const*;

// The nullptr is what stops the loop in write_page; without it the loop would run past the array.
// The blank closing a piece keeps words apart where two pieces meet, as in "up to " and "nine".
constexpr const char* kWhatItIs[] = {
    "Kestro is a full-screen menu shell for an 80 by 25 text screen. It shows up to ",
    "nine pages of up to nine choices and runs the one you pick by its letter or ",
    "digit, with the arrow keys and Enter, or with the mouse. Around the menu it ",
    "keeps a clock and the lock keys in view, starts choices by themselves at a ",
    "weekday and second, and blanks the screen after a set number of idle minutes.",
    nullptr,
};
constexpr const char* kMenuFile[] = {
    "A menu is a plain text file, kestro.mnu unless the command line names another, ",
    "in the directory the menu starts in, beside the settings file kestro.mcf and ",
    "the blackout message kestro.bmf. Its first lines give the colours; after them ",
    "a line beginning with ~ starts a page, : a choice, ? its description, @ its ",
    "schedule, ] and [ its prompts and fields, % a password, and \\ the commands it ",
    "runs. A line of ! ends the menu.",
    nullptr,
};
constexpr const char* kRunning[] = {
    "To run a choice Kestro writes its commands, with your answers put in, to ",
    "kt.bat and hands over to the shell, which runs them in place of the menu. The ",
    "choice's last line starts the menu again (kestro and the menu file), and ",
    "it comes back on its first page, ready for the next choice.",
    nullptr,
};
constexpr const char* kEditKeys[] = {
    "The menu changes from the keyboard as well: Alt-A adds a choice and looks for ",
    "its program on the disks, Alt-D deletes the highlighted choice, Alt-P adds a ",
    "page, Alt-N switches the labels between letters and digits, Alt-B sets the ",
    "idle minutes and Alt-M the three lines of the blackout message. F1 lists ",
    "every key.",
    nullptr,
};
constexpr const char* kReadMore[] = {
    "The README that comes with Kestro tells how to build it, how to write a menu ",
    "and its commands and what each setting does; where Kestro is installed with ",
    "its manual pages, man kestro tells the same.",
    nullptr,
};
constexpr const char* kLicence[] = {
    "Kestro is free software under the MIT licence: you may use, copy, change and ",
    "pass it on, also for money, as long as the copyright notice and the licence ",
    "go with it. It comes with no warranty of any kind. The full text is in the ",
    "file LICENSE.",
    nullptr,
};

// write_page takes a reference to an array of exactly three, so a page with another number of
// paragraphs does not compile.
constexpr Paragraph kFirstPage[] = {kWhatItIs, kMenuFile, kRunning};
constexpr Paragraph kSecondPage[] = {kEditKeys, kReadMore, kLicence};

// The starting column equals the left margin, so a paragraph's first line is flush with its
// wrapped ones. Both margins lie inside the frame's sides at columns 1 and 80.
constexpr uint8_t kTextCol = 3, kTextRow = 3;
constexpr uint8_t kLeftMargin = 3, kRightMargin = 78;

// Banner, frame and the line above the banner, common to both screens.
void draw_frame_and_banner() {
  // The banner comes before the box, so that the frame wins wherever the two share a cell.
  toolkit::centred_out(banner_line, 2, 24, 79, colour_slot(1), colour_slot(5));
  toolkit::draw_box('S', 'S', 1, 1, 80, 25, colour_slot(1));
  toolkit::draw_hline('S', 1, 23, 80);
}

// One cursor, col and row, runs through the whole page. put_wrapped moves it on, so each piece
// continues where the last one stopped, even in the middle of a line.
void write_page(const Paragraph (&paragraphs)[3]) {
  uint8_t col = kTextCol;
  uint8_t row = kTextRow;
  bool first = true;
  for (Paragraph paragraph : paragraphs) {
    if (!first) {
      // Leaves one empty row between paragraphs: after text ending on row 7 the next starts on row
      // 9.
      row = static_cast<uint8_t>(row + 2);
      col = kTextCol;
    }
    first = false;
    for (Paragraph piece = paragraph; *piece != nullptr; ++piece) {
      toolkit::put_wrapped(*piece, col, row, kLeftMargin, kRightMargin, colour_slot(2));
    }
  }
}

}  // namespace

void show_help() {
  // Read once, so that both swaps and the clearing work on the same video page.
  const uint8_t page = toolkit::video.video_page;
  toolkit::swap_screen(screen_save_buffer, page);
  toolkit::clear_screen(page, colour_slot(1));
  uint8_t row = 3;
  for (const char* line : kHelpLines) toolkit::put_text(line, 3, row++, colour_slot(2));
  draw_frame_and_banner();
  toolkit::flush_get_key();
  // The same call as the first swap: the menu returns to the screen and the help text is left in
  // the buffer, which no longer holds anything worth restoring.
  toolkit::swap_screen(screen_save_buffer, page);
}

// The frame and banner are drawn once and serve both pages; only the text inside them changes.
void show_information() {
  const uint8_t page = toolkit::video.video_page;
  toolkit::swap_screen(screen_save_buffer, page);
  toolkit::clear_screen(page, colour_slot(1));
  draw_frame_and_banner();
  write_page(kFirstPage);
  toolkit::flush_get_key();
  // Starts just inside the frame and stops short of the rule on row 23. Without it, words of the
  // first page would remain wherever the second leaves cells unwritten.
  toolkit::fill_region(' ', 2, 2, 77, 20, colour_slot(1));
  write_page(kSecondPage);
  toolkit::flush_get_key();
  // Leaves no key in the shared state, so the one that closed the screen is not found there and
  // taken for a command.
  shell_state.key_code = toolkit::kNoKey;
  toolkit::swap_screen(screen_save_buffer, page);
}

}  // namespace kestro::shell
