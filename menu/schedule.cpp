#include "menu/schedule.h"

#include <cstdlib>
#include <string>

#include "platform/batch/command_interpreter.h"
#include "platform/pc/machine.h"
#include "menu/menu_model.h"
#include "menu/runner.h"

namespace kestro::menu {

namespace {

constexpr const char* kServedVariable = "KESTRO_SCHEDULED_SECOND";
int64_t& served_second = menu_state.served_second;

bool due(const ScheduleEntry& entry) {
  // The clock is read for every entry: a second that ends during the scan is seen by the later
  // entries only.
  const platform::ClockReading now = platform::machine().clock();
  return (entry.weekday == now.weekday || entry.weekday == 7) && entry.hour == now.hour &&
         entry.minute == now.minute && entry.second == now.second;
}

}  // namespace

uint8_t check_schedule() {
  if (platform::machine().clock().calendar_seconds == served_second) return 0;
  for (int8_t page = 0; page < kMaxPages; ++page) {
    for (int8_t choice = 0; choice < kMaxChoices; ++choice) {
      if (!due(menu_model.schedule[page][choice])) continue;
      served_second = platform::machine().clock().calendar_seconds;
      platform::hand_on(kServedVariable, std::to_string(served_second));
      if (run_choice(page, choice) == 1) return 1;
      hand_off();
    }
    // Page 0 is always compared, even when the menu has no page.
    if (page + 1 > last_page) break;
  }
  return 0;
}

void take_served_second() {
  const std::string value = platform::handed_on(kServedVariable);
  served_second = value.empty() ? -1 : std::strtoll(value.c_str(), nullptr, 10);
}

}  // namespace kestro::menu
