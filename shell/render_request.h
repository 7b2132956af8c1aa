// What --render is asked to draw: which screen, which pages, in which form, at what time. The
// command line fills it in; the render draws it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestro::shell {

enum class RenderScreen : uint8_t { menu, help, info, blackout };
enum class RenderFormat : uint8_t { text, ansi, svg };

// The moment the clock stands still at, as the screen shows it. The default is the program's
// own example moment: Monday 7 March 1994, 09:15:00.
struct RenderTime {
  int year = 1994, month = 3, day = 7;
  int hour = 9, minute = 15, second = 0;
};

inline constexpr int kAllPages = 0;

struct RenderRequest {
  bool asked = false;         // --render was given
  bool page_given = false;    // --page was given
  bool options_given = false;  // --page, --format or --time was given
  RenderScreen screen = RenderScreen::menu;
  int page = 1;  // counted from 1; kAllPages for every page in turn
  RenderFormat format = RenderFormat::text;
  RenderTime time;
};

// Takes one argument of the command line if it belongs to --render (--render [SCREEN], --page,
// --format, --time, each also as --name=value); next is the argument after it, or null. The
// result: -1 when arg is not one of them, else how many of the following arguments it took
// (0 or 1). A wrong value leaves its reason in error.
int take_render_argument(std::string_view arg, const char* next, RenderRequest& request,
                         std::string& error);

// Why the options of --render cannot go with the rest of the command line, or empty.
std::string render_conflict(const RenderRequest& request, bool other_action, size_t menu_files);

// "YYYY-MM-DD HH:MM[:SS]" (or a T between date and time), or "now" for the local time; false
// for anything else, or a date that does not exist.
bool parse_render_time(std::string_view text, RenderTime& time);

}  // namespace kestro::shell
