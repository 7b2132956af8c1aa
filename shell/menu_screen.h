// The menu screen: the frames, the page title, the labelled choices, the page line, the
// highlight bar and the description line, and the moves of the bar and the pages.
//
// Choice q of a page stands on row 8 + q; the bar covers exactly the highlighted choice's
// title. kestro draws text, runs and centred titles through the video BIOS, kestro2 directly;
// the screen looks the same.
#pragma once

#include <cstdint>

namespace kestro::shell {

// The loaded menu has at least one page; without one there is nothing to highlight or page.
bool menu_has_pages();

void draw_frame();
// "Page n of N" in the bottom strip, n counted from 1; a menu without a page reads Page 0 of 0.
void draw_page_line(int n);
// The labelled titles of page p; returns the index of the last one drawn, -1 for none.
int8_t draw_choice_list(int page);
void draw_title(int page);
void highlight_on();
void highlight_off();
void draw_description();

void bar_up();
void bar_down();
void show_previous_page();
void show_next_page();
void show_first_page();
void show_last_page();
// After the labels changed: the choice list again, with the bar where it was.
void redraw_after_label_toggle();

}  // namespace kestro::shell
