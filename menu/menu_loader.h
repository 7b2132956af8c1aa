// load_menu: reads the menu definition file named by menu_file_name into the menu model.
//
// Two passes: the colour section (every line before the first page line; a comment line ","
// does not count) sets the colour slots, then the pages, choices, descriptions and schedules
// are read. The file stays open and rewound as menu_file for the choice runner and the editors.
#pragma once

#include <cstdint>

#include "menu/line_pieces.h"
#include "menu/menu_model.h"

namespace kestro::menu {

// The description line of a menu file that holds no page.
inline constexpr const char* kNoPageDescription = "This menu file holds no menu page";

// Reads the next piece of a line as the loader does (at most kLoaderPiece characters, as
// the screen counts them) without its newline, in code page 437; false at the end of the file.
bool read_menu_line(platform::DosFile* file, platform::TextEncoding encoding, char* line);

// Whether a colour line (without its newline) is two hexadecimal digits, as colour lines are
// written.
bool written_as_colour(const char* line);

// The colours: the file's colour lines; without any, the example menu's colours on the first
// load and the colours the menu had on a later one. A file that holds no page takes its colour
// lines above its end line only when each is two hexadecimal digits.
//
// The index of the last page loaded, kept in last_page as well: 0 to 8, -1 when the file has page
// lines but none with a choice, -2 when it has no page line. A choice without a description line
// gets default_description (the shell's banner line). A file that cannot be opened ends the
// program with the message "Unable to Read" and exit code 1.
int8_t load_menu(const char* default_description);

// Reads a schedule line ("@" weekday, hour, minute, second at positions 1, 3-4, 6-7, 9-10).
void read_schedule_line(const char* line, ScheduleEntry& entry);

// The no-schedule marker: "KT" in the weekday and hour bytes.
inline constexpr uint8_t kNoScheduleWeekday = 'K';
inline constexpr uint8_t kNoScheduleHour = 'T';

}  // namespace kestro::menu
