/*
 * Turns the command-line arguments of --render into a RenderRequest, one argument per call, and
 * then checks the request against the rest of the command line. Each argument is split at its "=",
 * its value comes from there or from the next argument, and a table or a small parser converts it.
 * A wrong value shows only in error, not in the count take_render_argument returns.
 * render_conflict reads the flags those calls set, so it belongs after the last of them.
 */
#include "shell/render_request.h"

#include <charconv>
#include <ctime>

namespace kestro::shell {

namespace {

// The years the calendar of the clock counts, from DOS's first to the last second a 32-bit
// count of seconds holds.
constexpr int kFirstYear = 1980, kLastYear = 2037;

template <typename Value>
struct Named {
  std::string_view name;
  Value value;
};
constexpr Named<RenderScreen> kScreens[] = {{"menu", RenderScreen::menu},
                                            {"help", RenderScreen::help},
                                            {"info", RenderScreen::info},
                                            {"blackout", RenderScreen::blackout}};
constexpr Named<RenderFormat> kFormats[] = {
    {"text", RenderFormat::text}, {"ansi", RenderFormat::ansi}, {"svg", RenderFormat::svg}};

// The table's length is deduced from the array, so a new row needs no change here. Without a
// match, value keeps what it held.
template <typename Value, size_t N>
bool find_named(const Named<Value> (&table)[N], std::string_view name, Value& value) {
  for (const Named<Value>& entry : table) {
    if (entry.name == name) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

bool page_named(std::string_view text, int& page) {
  if (text == "all") {
    page = kAllPages;
    return true;
  }
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The parse has to reach the end of the text, so "3x" fails, and empty text fails through ec.
  // Zero is refused, so kAllPages comes only from "all".
  if (ec != std::errc{} || end != text.data() + text.size() || n < 1 || n > 9) return false;
  page = n;
  return true;
}

// Digits of exactly the given count at text[at], as a number; -1 where they are not.
int digits_at(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int n = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// 30 February 1994 comes back from timegm as 2 March, so the month no longer matches. A day of two
// digits cannot run on to the same month a year later, so the caller sets no upper limit for it.
bool date_exists(const RenderTime& t) {
  std::tm fields{};
  fields.tm_year = t.year - 1900;
  fields.tm_mon = t.month - 1;
  fields.tm_mday = t.day;
  fields.tm_hour = 12;
  timegm(&fields);  // normalises a day past the month's end into the next month
  return fields.tm_mon == t.month - 1 && fields.tm_mday == t.day;
}

// Splits "--name=value" into its name and value; value is null without an "=".
std::string_view option_name(std::string_view arg, std::string_view& value, bool& has_value) {
  const size_t equals = arg.find('=');
  has_value = equals != std::string_view::npos;
  if (!has_value) return arg;
  value = arg.substr(equals + 1);
  return arg.substr(0, equals);
}

// The value of --page, --format or --time: after its "=" or the next argument.
bool option_value(std::string_view name, bool has_value, std::string_view inline_value,
                  const char* next, std::string_view& value, int& taken, std::string& error) {
  // A value after "=" counts even when it is empty, as in "--page=", and next is then left for the
  // caller.
  if (has_value) {
    value = inline_value;
    return true;
  }
  if (next == nullptr) {
    error = std::string(name) + " needs a value";
    return false;
  }
  value = next;
  taken = 1;
  return true;
}

}  // namespace

bool parse_render_time(std::string_view text, RenderTime& time) {
  if (text == "now") {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
    return time.year >= kFirstYear && time.year <= kLastYear;
  }
  // YYYY-MM-DD HH:MM, then :SS or nothing.
  if ((text.size() != 16 && text.size() != 19) || text[4] != '-' || text[7] != '-' ||
      (text[10] != ' ' && text[10] != 'T') || text[13] != ':') {
    return false;
  }
  // The length check above guarantees these positions. A part that is not all digits comes back as
  // -1 and fails the range check below. The parts gather in t, so a rejected date leaves time as
  // it was.
  RenderTime t{digits_at(text, 0, 4), digits_at(text, 5, 2),  digits_at(text, 8, 2),
               digits_at(text, 11, 2), digits_at(text, 14, 2), 0};
  if (text.size() == 19) {
    if (text[16] != ':') return false;
    t.second = digits_at(text, 17, 2);
  }
  if (t.year < kFirstYear || t.year > kLastYear || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 ||
      t.second > 59 || !date_exists(t)) {
    return false;
  }
  time = t;
  return true;
}

int take_render_argument(std::string_view arg, const char* next, RenderRequest& request,
                         std::string& error) {
  std::string_view inline_value;
  bool has_value = false;
  const std::string_view name = option_name(arg, inline_value, has_value);
  if (name == "--render") {
    request.asked = true;
    if (has_value) {
      if (!find_named(kScreens, inline_value, request.screen)) {
        error = "--render= takes menu, help, info or blackout";
      }
      return 0;
    }
    // A bare --render only tries next: "--render help" uses it and returns 1, while a word that
    // names no screen gives 0 and stays for the caller, without an error.
    return next != nullptr && find_named(kScreens, next, request.screen) ? 1 : 0;
  }
  if (name != "--page" && name != "--format" && name != "--time") return -1;
  request.options_given = true;
  std::string_view value;
  int taken = 0;
  if (!option_value(name, has_value, inline_value, next, value, taken, error)) return taken;
  if (name == "--page") {
    // page is 1 by default, so render_conflict needs this flag to tell "--page 1" from no --page
    // at all.
    request.page_given = true;
    if (!page_named(value, request.page)) error = "--page takes a page number from 1 to 9, or all";
  } else if (name == "--format") {
    if (!find_named(kFormats, value, request.format)) error = "--format takes text, ansi or svg";
  } else if (!parse_render_time(value, request.time)) {
    error = "--time takes a date and time as 1994-03-07 09:15:00 (from 1980 to 2037), or now";
  }
  return taken;
}

std::string render_conflict(const RenderRequest& request, bool other_action, size_t menu_files) {
  // Without --render only stray options are reported; with it, the first conflict found is the one
  // returned.
  if (!request.asked) {
    return request.options_given ? "--page, --format and --time go with --render" : "";
  }
  if (other_action) return "--render cannot go with --check or --hash-password";
  if (menu_files > 1) return "--render draws one menu file";
  if (request.page_given && request.screen != RenderScreen::menu &&
      request.screen != RenderScreen::info) {
    return "--page goes with the menu's pages and the information screen's";
  }
  return "";
}

}  // namespace kestro::shell
