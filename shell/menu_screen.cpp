/*
 * Draws the menu screen from menu_model and moves its bar and pages, keeping the position in
 * shell_state. There, last_choice comes from draw_choice_list, and highlight_row stays
 * kFirstChoiceRow plus current_choice. A page turn sets these fields, redraws title, list and page
 * line, and paints the bar last. Neither bar moves nor page turns draw the description, so the
 * caller follows them with draw_description.
 */
#include "shell/menu_screen.h"

#include <cstring>

#include "toolkit/frames.h"
#include "toolkit/strings.h"
#include "toolkit/video.h"
#include "menu/menu_model.h"
#include "toolkit/twin_drawing.h"
#include "shell/settings.h"
#include "shell/shell_state.h"

namespace kestro::shell {

namespace {

using menu::colour_slot;
using menu::menu_model;

constexpr uint8_t kFirstChoiceRow = 8;
constexpr uint8_t kShadow = 0x07;

bool is_empty_slot(const char* title) { return title[0] == '\r'; }

// The highlighted choice's title length: the width of the bar.
uint8_t bar_width() {
  const char* title = menu_model.choice_title[shell_state.current_page][shell_state.current_choice];
  return is_empty_slot(title) ? 0 : static_cast<uint8_t>(std::strlen(title));
}

// A page whose first title starts with a bare carriage return shows no choice: the bar has
// nowhere to go.
bool page_shows_no_choice() { return shell_state.last_choice < 0; }

void paint_bar(uint8_t attr, bool direct) {
  const uint8_t width = bar_width();
  // Width 0 means an empty slot, so highlight_on may be called on a page without choices.
  if (width == 0) return;
  if (direct) {
    toolkit::attr_run(20, shell_state.highlight_row, width, attr);
  } else {
    toolkit::run_out(20, shell_state.highlight_row, width, attr);
  }
}

void show_page() {
  shell_state.current_choice = 0;
  shell_state.highlight_row = kFirstChoiceRow;
  draw_title(shell_state.current_page);
  shell_state.last_choice = draw_choice_list(shell_state.current_page);
  draw_page_line(shell_state.current_page + 1);
  // The bar comes after the list, because draw_choice_list blanks the choice area.
  highlight_on();
}

}  // namespace

bool menu_has_pages() { return menu::last_page >= 0; }

// Clearing comes first, and the dividing lines follow the boxes whose edges they meet. The inner
// box spans columns 7 to 73 and rows 4 to 20, so its shadow falls on columns 74 and 75 and on row
// 21.
void draw_frame() {
  const uint8_t base = colour_slot(1);
  toolkit::clear_screen(toolkit::video.video_page, base);
  toolkit::attr_column(75, 6, 15, kShadow);
  toolkit::attr_column(74, 6, 15, kShadow);
  toolkit::run_out(10, 21, 66, kShadow);
  toolkit::draw_box('D', 'D', 7, 4, 67, 17, base);
  toolkit::draw_box('D', 'D', 1, 1, 80, 25, base);
  toolkit::draw_hline('D', 1, 23, 80);
  toolkit::draw_hline('S', 7, 6, 67);
  toolkit::draw_hline('S', 7, 18, 67);
  toolkit::draw_vline('S', 36, 18, 3);
  toolkit::draw_vline('S', 54, 18, 3);
}

void draw_title(int page) {
  toolkit::centred_out(menu_model.page_title[page], 9, 5, 63, colour_slot(3), colour_slot(3));
}

int8_t draw_choice_list(int page) {
  toolkit::fill_region(' ', 12, kFirstChoiceRow, 60, 9, colour_slot(1));
  char label_char = settings.label_style > 0 ? '1' : 'A';
  int q = 0;
  for (; q < menu::kMaxChoices; ++q) {
    const char* title = menu_model.choice_title[page][q];
    // The first empty slot ends the list, even if a later slot holds a title.
    if (is_empty_slot(title)) break;
    const auto row = static_cast<uint8_t>(kFirstChoiceRow + q);
    toolkit::text_out(title, 20, row, colour_slot(2));
    const char label[] = {'[', label_char, ']', ' ', '-', '-', '>', '\0'};
    toolkit::text_out(label, 12, row, colour_slot(4));
    ++label_char;
  }
  // Three titles leave q at 3 and return 2; an empty first slot returns -1, which
  // page_shows_no_choice tests for.
  return static_cast<int8_t>(q - 1);
}

void draw_page_line(int n) {
  int pages = menu::last_page + 1;
  if (pages <= 0) {
    n = 0;
    pages = 0;
  }
  // The two digits stand at indexes 5 and 10. Each number gets one character, so both must lie
  // within 0 to 9.
  char text[] = "Page 1 of 9";
  const char page_digit[] = {static_cast<char>('0' + n), '\0'};
  const char count_digit[] = {static_cast<char>('0' + pages), '\0'};
  toolkit::overlay_string(text, page_digit, 5);
  toolkit::overlay_string(text, count_digit, 10);
  toolkit::text_out(text, 56, 19, colour_slot(9));
}

void highlight_on() { paint_bar(colour_slot(6), false); }
void highlight_off() { paint_bar(colour_slot(2), false); }

void draw_description() {
  toolkit::centred_out(menu_model.choice_description[shell_state.current_page][shell_state.current_choice],
              2, 24, 78, colour_slot(1), colour_slot(5));
}

void bar_down() {
  if (page_shows_no_choice()) return;
  // The old bar goes first, since paint_bar takes its row and width from the choice that is still
  // current.
  highlight_off();
  ++shell_state.highlight_row;
  // With last_choice 2, a step down from choice 2 gives 3, which wraps to choice 0 on row 8.
  if (++shell_state.current_choice > shell_state.last_choice) {
    shell_state.current_choice = 0;
    shell_state.highlight_row = kFirstChoiceRow;
  }
  highlight_on();
}

void bar_up() {
  if (page_shows_no_choice()) return;
  highlight_off();
  --shell_state.highlight_row;
  if (--shell_state.current_choice < 0) {
    // With last_choice 2, a step up from choice 0 lands on choice 2, row 10.
    shell_state.current_choice = shell_state.last_choice;
    shell_state.highlight_row = static_cast<uint8_t>(shell_state.last_choice + kFirstChoiceRow);
  }
  highlight_on();
}

void show_previous_page() {
  // The menu must have a page: a negative last_page would become the page index here.
  if (--shell_state.current_page < 0) shell_state.current_page = menu::last_page;
  show_page();
}

void show_next_page() {
  if (++shell_state.current_page > menu::last_page) shell_state.current_page = 0;
  show_page();
}

void show_first_page() {
  shell_state.current_page = 0;
  show_page();
}

void show_last_page() {
  shell_state.current_page = menu::last_page;
  // The list is drawn before the bar is placed, because its return value tells which choice is
  // last.
  shell_state.last_choice = draw_choice_list(shell_state.current_page);
  shell_state.current_choice = page_shows_no_choice() ? 0 : shell_state.last_choice;
  shell_state.highlight_row = static_cast<uint8_t>(shell_state.current_choice + kFirstChoiceRow);
  draw_title(shell_state.current_page);
  draw_page_line(shell_state.current_page + 1);
  highlight_on();
}

void redraw_after_label_toggle() {
  shell_state.last_choice = draw_choice_list(shell_state.current_page);
  // Redrawing the list wiped the bar; choice and row are unchanged, so it returns to the same
  // title.
  paint_bar(colour_slot(6), true);
}

}  // namespace kestro::shell
