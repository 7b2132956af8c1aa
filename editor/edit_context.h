// What the menu editors take from the shell: where the menu stands on screen, the settings and
// texts they use, the screen buffer, and the switches in which kestro and kestro2 differ. The
// menu itself (titles, the file's name, the open file) they read from the menu model.
#pragma once

#include <cstdint>

namespace kestro::editor {

struct EditContext {
  int8_t current_page;
  int8_t current_choice;
  int8_t last_page;    // the last page of the loaded menu
  int8_t last_choice;  // the last choice shown on the current page
  int16_t search_drives;       // drives the add-a-choice search reads, from C: up
  const char* banner_line;     // at the foot of the add-a-choice screen
  uint8_t* screen_save_buffer; // 4000 bytes; the dialog boxes save what lies under them here
  const char* program_name;    // the menu program's executable, which add-a-choice looks for
  bool backs_up_on_delete;     // kestro: the old menu file stays as a backup after a delete
  bool page_esc_closes_menu_file;  // kestro2: Esc in add-a-page closes the file for a reload
  bool page_title_block_cursor;    // kestro2: a block cursor in add-a-page's title field
};

}  // namespace kestro::editor
