// load_menu: reads the menu definition file named by menu_file_name into the menu model.
//
// Two passes: the colour section (every line before the first page line; a comment line ","
// does not count) sets the colour slots, then the pages, choices, descriptions and schedules
// are read. The file stays open and rewound as menu_file for the choice runner and the editors.
#pragma once

#include <cstdint>

#include "menu/menu_model.h"

namespace kestro::menu {

// The description line of a menu file that holds no page.
inline constexpr const char* kNoPageDescription = "This menu file holds no menu page";

// Longest piece of a line that one read takes; the rest of a longer line is read as a line of
// its own and judged by its own first character.
inline constexpr int kMenuLineLimit = 97;

// The most of a page title, a choice title and a description that the model keeps.
inline constexpr int kPageTitleMax = 61;
inline constexpr int kChoiceTitleMax = 52;
inline constexpr int kDescriptionMax = 70;

// Reads the next piece of a line as the loader does (at most kMenuLineLimit characters, as
// the screen counts them) without its newline, in code page 437; false at the end of the file.
bool read_menu_line(platform::DosFile* file, platform::TextEncoding encoding, char* line);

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
