#include "menu/menu_loader.h"

#include <cstdlib>
#include <cstring>
#include <string>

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
constexpr uint8_t kDefaultColours[11] = {0x17, 0x1F, 0x1E, 0x1B, 0x1A, 0x70,
                                         0x1E, 0x1C, 0x1E, 0x70, 0x01};

void read_colours(platform::DosFile* file) {
  char line[kMenuLineLimit + 1];
  int k = 0;
  while (read_menu_line(file, menu_file_encoding, line)) {
    if (line[0] == '~') {
      platform::dos_rewind(file);
      break;
    }
    if (line[0] == ',') continue;
    if (k < 11) {
      char digits[4];
      toolkit::copy_substring(line, digits, 0, 3);
      const auto value = static_cast<uint8_t>(toolkit::parse_hex_byte(digits));
      for (int slot = k; slot < 11; ++slot) menu_model.colour[slot] = value;
    }
    ++k;
  }
  if (k == 0) std::memcpy(menu_model.colour, kDefaultColours, sizeof kDefaultColours);
}

int8_t read_pages(platform::DosFile* file, const char* default_description) {
  char line[kMenuLineLimit + 1];
  int pages = 0;   // page slots filled
  int choices = 0; // choice lines on the latest page, at most 9 counted
  int latest = 0;  // the choice that description and schedule lines belong to
  int page_lines = 0;
  while (read_menu_line(file, menu_file_encoding, line)) {
    const char kind = line[0];
    if (kind == '~') {
      if (pages > 0 && choices == 0) drop_empty_page(--pages, default_description);
      if (pages > 8) break;
      page_line_of[pages] = page_lines++;
      toolkit::copy_substring(line, menu_model.page_title[pages], 1, kPageTitleMax);
      ++pages;
      choices = 0;
      latest = 0;
    } else if (pages == 0) {
      // Lines above the first page line belong to no page.
    } else if (kind == ':') {
      latest = choices;
      toolkit::copy_substring(line, menu_model.choice_title[pages - 1][choices], 1,
                              kChoiceTitleMax);
      if (++choices > 8) choices = 8;
    } else if (kind == '?') {
      toolkit::copy_substring(line, menu_model.choice_description[pages - 1][latest], 1,
                              kDescriptionMax);
    } else if (kind == '@') {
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

bool read_menu_line(platform::DosFile* file, platform::TextEncoding encoding, char* line) {
  std::string bytes;
  if (!platform::read_piece(file, encoding, kMenuLineLimit, bytes)) return false;
  platform::screen_text(bytes, encoding, line, kMenuLineLimit + 1);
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
  read_colours(file);
  last_page = read_pages(file, default_description);
  // The empty menu says why it is empty where a choice's description stands, in colours that
  // can be read and with Esc allowed: whatever the file's colour lines say (zeros, or bytes that
  // were never meant as colours), a menu without a page offers nothing else to do.
  if (last_page < 0) {
    toolkit::copy_substring(kNoPageDescription, menu_model.choice_description[0][0], 0, 76);
    std::memcpy(menu_model.colour, kDefaultColours, sizeof kDefaultColours);
  }
  platform::dos_rewind(file);
  menu_file = file;
  return last_page;
}

}  // namespace kestro::menu
