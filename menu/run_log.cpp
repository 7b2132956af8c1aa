#include "menu/run_log.h"

#include <string>

#include "menu/menu_model.h"
#include "menu/menu_walk.h"
#include "platform/dos/read_failure.h"
#include "platform/pc/cp437.h"
#include "platform/system_log.h"

namespace kestro::menu {

namespace {

struct RunningChoice {
  int page = 0;
  std::string title;  // UTF-8, as the log takes text
};

RunningChoice running;

// "choice "Title" on page 2 of menu file main.mnu, user ann"
std::string choice_words() {
  return "choice \"" + running.title + "\" on page " + std::to_string(running.page + 1) +
         " of menu file " + menu_file_name + ", user " + platform::log_user();
}

}  // namespace

void note_running_choice(int8_t page, const char* title) {
  running.page = page;
  running.title = platform::cp437_to_utf8(title);
}

// A walk that stands in for the user (the menu checker) runs nothing and refuses nobody.
void log_choice_run() {
  if (!user_present()) return;
  platform::log_event(platform::LogFacility::user, platform::LogPriority::info,
                      "ran " + choice_words());
}

void log_refused_password() {
  if (!user_present()) return;
  platform::log_event(platform::LogFacility::authpriv, platform::LogPriority::notice,
                      "refused a wrong password for " + choice_words());
}

void log_refused_answer() {
  if (!user_present()) return;
  platform::log_event(platform::LogFacility::user, platform::LogPriority::notice,
                      "refused an answer that cannot go safely into a command line for " +
                          choice_words());
}

void report_unreadable_menu() {
  const std::string reason = platform::read_failure_text(platform::read_failure(menu_file_name));
  platform::report_fatal(menu_file_name, reason, std::string("menu file ") + menu_file_name);
}

}  // namespace kestro::menu
