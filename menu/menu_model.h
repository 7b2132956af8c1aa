// The menu as loaded from the menu definition file: pages, choices, descriptions, schedules
// and the eleven colour slots; the file's name and its last page.
#pragma once

#include "menu/menu_state.h"

namespace kestro::menu {

// The model itself and the file it came from (menu_model, menu_file_name, last_page,
// page_line_of, menu_file, menu_file_encoding, colours_loaded) are members of MenuState.

// Puts name into menu_file_name; a name longer than the system opens is cut, and then not found.
void set_menu_file_name(const char* name);

// Closes menu_file if it is open and forgets it, so that nobody closes it twice.
void close_menu_file();

// The colour slot k (1 to 10).
inline uint8_t colour_slot(int k) { return menu_model.colour[k - 1]; }
// Slot 11 is no colour: non-zero lets Esc end the program. Off, the menu is closed.
inline bool esc_allowed() { return menu_model.colour[kColourSlots - 1] != 0; }

}  // namespace kestro::menu
