#include "menu/menu_loader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "menu/menu_walk.h"
#include "menu/run_log.h"
#include "platform/pc/machine.h"
#include "toolkit/strings.h"
#include "toolkit/video.h"

namespace kestro::menu {

namespace {

// The most of the default description that a choice's description holds.
constexpr uint16_t kDefaultDescriptionMax = sizeof menu_model.choice_description[0][0] - 1;

void reset_choice(int page, int choice, const char* default_description) {
  ScheduleEntry& entry = menu_model.schedule[page][choice];
  entry.weekday = kNoScheduleWeekday;
  entry.hour = kNoScheduleHour;
  toolkit::copy_substring(default_description, menu_model.choice_description[page][choice], 0,
                          kDefaultDescriptionMax);
  std::strcpy(menu_model.choice_title[page][choice], "\r");
}

void reset_pages(const char* default_description) {
  for (int p = 0; p < kMaxPages; ++p) {
    menu_model.page_title[p][0] = '\0';
    for (int c = 0; c < kMaxChoices; ++c) reset_choice(p, c, default_description);
  }
}

// A page that got no choice line gives its slot to the next page; what a description or
// schedule line under its title put into its first choice goes with it.
void drop_empty_page(int page, const char* default_description) {
  walk().page_dropped(page);
  menu_model.page_title[page][0] = '\0';
  reset_choice(page, 0, default_description);
}

[[noreturn]] void unable_to_read() {
  platform::machine().print(std::string("\n\n\n\a\aKestro: Unable to Read ") +
                            menu_file_name + "\n\n\n");
  report_unreadable_menu();
  toolkit::cursor_on();
  platform::machine().exit_program(1);
}

// The colours of a menu file that sets none: without them every slot would be 0, black on
// black with Esc switched off, a screen nobody could read or leave.
constexpr uint8_t kDefaultColours[kColourSlots] = {0x17, 0x1F, 0x1E, 0x1B, 0x1A, 0x70,
                                                   0x1E, 0x1C, 0x1E, 0x70, 0x01};

// The colour values of a run of colour lines.
struct ColourValues {
  uint8_t colour[kColourSlots] = {};
  int lines = 0;
  bool sound = true;  // every colour line is two hexadecimal digits
};

// The colour section as read, kept apart from the model until the pages tell whether it counts;
// with the lines above its first end line, which is all a menu whose pages were deleted keeps.
struct ColourSection {
  ColourValues all;
  ColourValues above_end;
  bool end_line = false;
};

ColourSection read_colours(platform::DosFile* file) {
  ColourSection section;
  ColourValues& all = section.all;
  char line[kLoaderPiece + 1];
  for (;;) {
    const long at = platform::dos_ftell(file);
    if (!read_menu_line(file, menu_file_encoding, line)) {
      walk().colour_section_end(-1);
      break;
    }
    if (line[0] == '~') {
      walk().colour_section_end(at);
      platform::dos_rewind(file);
      break;
    }
    if (line[0] == ',') continue;
    if (line[0] == '!' && !section.end_line) {
      section.above_end = all;
      section.end_line = true;
    }
    const int k = all.lines++;
    char digits[4];
    toolkit::copy_substring(line, digits, 0, 3);
    const auto value = static_cast<uint8_t>(toolkit::parse_hex_byte(digits));
    walk().colour_line(at, k + 1, value, line);
    if (k >= kColourSlots) continue;
    all.sound = all.sound && written_as_colour(line);
    for (int slot = k; slot < kColourSlots; ++slot) all.colour[slot] = value;
  }
  return section;
}

// A menu without colour lines keeps the colours it had; only the first load has none to keep.
// A file that holds no page may be no menu at all, its lines no colours: it takes the colour
// lines above its end line only when they are written as colour lines are.
void take_colours(const ColourSection& section, bool holds_pages) {
  const ColourValues& own = holds_pages || !section.end_line ? section.all : section.above_end;
  if (own.lines > 0 && (holds_pages || own.sound)) {
    std::memcpy(menu_model.colour, own.colour, sizeof own.colour);
  } else if (!colours_loaded) {
    std::memcpy(menu_model.colour, kDefaultColours, sizeof kDefaultColours);
  }
  colours_loaded = true;
}

void cut(const char* line, int max, long at, CutText what) {
  if (static_cast<int>(std::strlen(line)) - 1 > max) walk().text_cut(at, what);
}

int8_t read_pages(platform::DosFile* file, const char* default_description) {
  char line[kLoaderPiece + 1];
  int pages = 0;   // page slots filled
  int choices = 0; // choice lines on the latest page, at most 9 counted
  int latest = 0;  // the choice that description and schedule lines belong to
  int page_lines = 0;
  for (;;) {
    const long at = platform::dos_ftell(file);
    if (!read_menu_line(file, menu_file_encoding, line)) break;
    const char kind = line[0];
    if (kind == '~') {
      if (pages > 0 && choices == 0) drop_empty_page(--pages, default_description);
      if (pages > 8) {
        walk().pages_cut(at);
        break;
      }
      walk().page_line(at, pages);
      cut(line, kPageTitleMax, at, CutText::page_title);
      page_line_of[pages] = page_lines++;
      toolkit::copy_substring(line, menu_model.page_title[pages], 1, kPageTitleMax);
      ++pages;
      choices = 0;
      latest = 0;
    } else if (pages == 0) {
      // Lines above the first page line belong to no page.
    } else if (kind == ':') {
      latest = choices;
      walk().choice_slot(at, pages - 1, choices);
      cut(line, kChoiceTitleMax, at, CutText::choice_title);
      toolkit::copy_substring(line, menu_model.choice_title[pages - 1][choices], 1,
                              kChoiceTitleMax);
      if (++choices > 8) choices = 8;
    } else if (kind == '?') {
      walk().description_line(at);
      cut(line, kDescriptionMax, at, CutText::description);
      toolkit::copy_substring(line, menu_model.choice_description[pages - 1][latest], 1,
                              kDescriptionMax);
    } else if (kind == '@') {
      walk().schedule_line(at, line);
      read_schedule_line(line, menu_model.schedule[pages - 1][latest]);
    }
  }
  if (choices == 0) {
    if (pages > 0) drop_empty_page(pages - 1, default_description);
    --pages;
  }
  return static_cast<int8_t>(pages - 1);
}

uint8_t schedule_field(const char* line, uint16_t pos, uint16_t count) {
  char field[3];
  toolkit::copy_substring(line, field, pos, count);
  return static_cast<uint8_t>(std::strtol(field, nullptr, 10));
}

}  // namespace

bool written_as_colour(const char* line) {
  toolkit::parse_hex_byte(line);
  return std::strlen(line) == 2 && toolkit::tk_status == 0;
}

bool read_menu_line(platform::DosFile* file, platform::TextEncoding encoding, char* line) {
  std::string bytes;
  if (!platform::read_piece(file, encoding, kLoaderPiece, bytes)) return false;
  platform::screen_text(bytes, encoding, line, kLoaderPiece + 1);
  toolkit::remove_char(line, '\n');
  return true;
}

void read_schedule_line(const char* line, ScheduleEntry& entry) {
  entry.weekday = schedule_field(line, 1, 1);
  entry.hour = schedule_field(line, 3, 2);
  entry.minute = schedule_field(line, 6, 2);
  entry.second = schedule_field(line, 9, 2);
}

int8_t load_menu(const char* default_description) {
  reset_pages(default_description);
  // A load that follows one whose file nobody closed takes the file over.
  close_menu_file();
  platform::DosFile* file = platform::dos_fopen(menu_file_name, "r");
  if (file == nullptr) unable_to_read();
  menu_file_encoding = platform::read_encoding(file);
  const ColourSection colours = read_colours(file);
  last_page = read_pages(file, default_description);
  take_colours(colours, last_page >= 0);
  // The empty menu says why it is empty where a choice's description stands.
  if (last_page < 0) {
    toolkit::copy_substring(kNoPageDescription, menu_model.choice_description[0][0], 0, 76);
  }
  platform::dos_rewind(file);
  menu_file = file;
  return last_page;
}

}  // namespace kestro::menu
