#include "menu/schedule.h"

#include "console/platform/machine.h"
#include "menu/menu_model.h"
#include "menu/runner.h"

namespace kestro::menu {

namespace {

bool due(const ScheduleEntry& entry) {
  // The clock is read for every entry: a second that ends during the scan is seen by the later
  // entries only.
  const platform::ClockReading now = platform::machine().clock();
  return (entry.weekday == now.weekday || entry.weekday == 7) && entry.hour == now.hour &&
         entry.minute == now.minute && entry.second == now.second;
}

}  // namespace

uint8_t check_schedule() {
  for (int8_t page = 0; page < kMaxPages; ++page) {
    for (int8_t choice = 0; choice < kMaxChoices; ++choice) {
      if (!due(menu_model.schedule[page][choice])) continue;
      if (run_choice(page, choice) == 1) return 1;
      hand_off();
    }
    // Page 0 is always compared, even when the menu has no page.
    if (page + 1 > last_page) break;
  }
  return 0;
}

}  // namespace kestro::menu
