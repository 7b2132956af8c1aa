// The menu as loaded from the menu definition file: pages, choices, descriptions, schedules
// and the eleven colour slots; the file's name and its last page.
#pragma once

#include <cstdint>

#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"

namespace kestro::menu {

inline constexpr int kMaxPages = 9;
inline constexpr int kMaxChoices = 9;
inline constexpr int kColourSlots = 11;

// When a choice starts by itself; weekday 7 means every day. An unscheduled choice holds
// 4Bh, 54h ("KT") in weekday and hour, which no schedule line can match.
struct ScheduleEntry {
  uint8_t weekday;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

struct MenuModel {
  char page_title[kMaxPages][62];
  char choice_title[kMaxPages][kMaxChoices][54];  // one spare byte for the runner's ":"
  char choice_description[kMaxPages][kMaxChoices][77];
  ScheduleEntry schedule[kMaxPages][kMaxChoices];
  uint8_t colour[kColourSlots];  // colour slots 1 to 11 at indexes 0 to 10
};

extern MenuModel menu_model;

// Room for any path the system can open (PATH_MAX with its terminator): a menu kept in a deep
// directory is named whole on the command line or in a chain line.
inline constexpr int kMenuFileNameSize = 4096;

// The name of the menu definition file that the next load reads: the program's argument, or the
// file a chain line switched to. The shell lower-cases it before each load.
extern char menu_file_name[kMenuFileNameSize];

// Puts name into menu_file_name; a name longer than the system opens is cut, and then not found.
void set_menu_file_name(const char* name);

// The index of the last page of the loaded menu, as load_menu found it (-1 and -2 for a menu
// without a page).
extern int8_t last_page;
// For each loaded page, which page line of the file (counted from 0) it came from: a page line
// without a choice under it gives its slot to the next, so the two counts can differ.
extern int page_line_of[kMaxPages];

// The menu definition file as load_menu left it: open and at its start, until its next user
// closes it with close_menu_file.
extern platform::DosFile* menu_file;

// How menu_file holds its text, as load_menu found it for the whole file: every reader of the
// loaded file takes its text the same way, so that a title of the model is found again in it.
extern platform::TextEncoding menu_file_encoding;

// Closes menu_file if it is open and forgets it, so that nobody closes it twice.
void close_menu_file();

// The colour slot k (1 to 10).
inline uint8_t colour_slot(int k) { return menu_model.colour[k - 1]; }
// Slot 11 is no colour: non-zero lets Esc end the program. Off, the menu is closed.
inline bool esc_allowed() { return menu_model.colour[kColourSlots - 1] != 0; }

// Whether a load has set the colours: a later menu file without colour lines keeps them.
extern bool colours_loaded;

void reset_menu_model();

}  // namespace kestro::menu
