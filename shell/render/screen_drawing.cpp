#include "shell/render/screen_drawing.h"

#include <cstring>
#include <functional>

#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "shell/banner.h"
#include "shell/clock_status.h"
#include "shell/help_screens.h"
#include "shell/hooks.h"
#include "shell/menu_screen.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/variant.h"
#include "toolkit/input.h"
#include "toolkit/video.h"

namespace kestro::render {

namespace {

using shell::RenderScreen;

ScreenCells cells_of(const platform::MemoryMachine& pc) {
  ScreenCells cells;
  std::memcpy(cells.data(), pc.page(pc.active_page()), cells.size());
  return cells;
}

// As the program starts: the banner, the settings, the adapter and the video page.
void start_up(const std::string& menu_file) {
  menu::set_menu_file_name(menu_file.c_str());
  shell::shell_state.mouse_buttons = toolkit::mouse_reset();
  shell::prepare_banner();
  shell::reset_settings();
  shell::read_settings();
  platform::Machine& pc = platform::machine();
  if (shell::variant().detects_adapter && pc.detect_adapter() == platform::Adapter::cga) {
    toolkit::video.snow_check = 1;
  }
  toolkit::video.video_page = pc.active_page();
  if (pc.video_mode() == platform::kMonoMode) toolkit::video.video_seg = platform::kMonoSegment;
  toolkit::cursor_off();
}

// No choice starts by itself while the screen is drawn: the clock stands at the moment asked
// for, which may be a choice's.
void drop_schedules() {
  for (auto& page : menu::menu_model.schedule) {
    for (menu::ScheduleEntry& entry : page) {
      entry.weekday = menu::kNoScheduleWeekday;
      entry.hour = menu::kNoScheduleHour;
    }
  }
}

// The load and the first screen of the program: page 1, the bar on its first choice. False when
// the menu file cannot be read.
bool load_and_draw() {
  for (char* c = menu::menu_file_name; *c != '\0'; ++c) {
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
  try {
    menu::load_menu(shell::banner_line);
  } catch (const platform::ProgramExit&) {
    return false;
  }
  drop_schedules();
  shell::draw_frame();
  shell::shell_state.current_choice = 0;
  shell::shell_state.highlight_row = 8;
  shell::shell_state.current_page = 0;
  shell::draw_page_line(1);
  shell::shell_state.last_choice = shell::draw_choice_list(0);
  shell::draw_title(0);
  shell::highlight_on();
  return true;
}

// What the main loop draws before it waits for the first key: the description, the clock and
// the status line.
void finish_menu_screen() {
  shell::draw_description();
  shell::draw_clock();
  shell::draw_status_line();
}

// Opens a screen that waits for keys, and takes a picture each time it waits: after each
// picture one key turns the page, until pictures pages are taken.
void capture_waiting(platform::MemoryMachine& pc, int pictures, std::vector<ScreenCells>& out,
                     const std::function<void()>& open) {
  for (int i = 0; i < pictures; ++i) {
    pc.then([&pc, &out] { out.push_back(cells_of(pc)); });
    if (i + 1 < pictures) pc.key(platform::keys::kEnter);
  }
  try {
    open();
  } catch (const platform::ScriptEnd&) {
  }
}

void draw_menu_pages(const shell::RenderRequest& request, platform::MemoryMachine& pc,
                     DrawnScreens& drawn) {
  // A menu without a page still has its screen, as the program shows it.
  drawn.pages = shell::menu_has_pages() ? menu::last_page + 1 : 0;
  const int screens = drawn.pages > 0 ? drawn.pages : 1;
  if (request.page > screens) {
    drawn.outcome = DrawOutcome::no_such_page;
    return;
  }
  const int first = request.page == shell::kAllPages ? 1 : request.page;
  const int end = request.page == shell::kAllPages ? screens : request.page;
  for (int page = 1; page <= end; ++page) {
    if (page > 1) shell::show_next_page();
    if (page < first) continue;
    finish_menu_screen();
    drawn.screens.push_back(cells_of(pc));
  }
}

void draw_information(const shell::RenderRequest& request, platform::MemoryMachine& pc,
                      DrawnScreens& drawn) {
  drawn.pages = 2;
  const int page = request.page_given ? request.page : shell::kAllPages;
  if (page > drawn.pages) {
    drawn.outcome = DrawOutcome::no_such_page;
    return;
  }
  std::vector<ScreenCells> both;
  capture_waiting(pc, 2, both, shell::shell_hooks.show_information);
  if (page == shell::kAllPages) {
    drawn.screens = both;
  } else {
    drawn.screens.push_back(both[static_cast<size_t>(page - 1)]);
  }
}

}  // namespace

DrawnScreens draw_screens(const shell::RenderRequest& request, const std::string& menu_file,
                          platform::MemoryMachine& pc) {
  const shell::RenderTime& t = request.time;
  pc.set_clock(t.year, t.month, t.day, t.hour, t.minute, t.second);
  DrawnScreens drawn;
  start_up(menu_file);
  if (!load_and_draw()) {
    drawn.outcome = DrawOutcome::unreadable;
    return drawn;
  }
  if (request.screen == RenderScreen::menu) {
    draw_menu_pages(request, pc, drawn);
    return drawn;
  }
  finish_menu_screen();
  shell::shell_state.idle_start = static_cast<int32_t>(pc.clock().calendar_seconds);
  if (request.screen == RenderScreen::info) {
    draw_information(request, pc, drawn);
    return drawn;
  }
  drawn.pages = 1;
  if (request.screen == RenderScreen::help) {
    capture_waiting(pc, 1, drawn.screens, shell::shell_hooks.show_help);
  } else {
    capture_waiting(pc, 1, drawn.screens, [] { shell::shell_hooks.show_blackout(); });
  }
  return drawn;
}

}  // namespace kestro::render
