#include "menu/reset.h"

#include "menu/menu_model.h"
#include "menu/menu_walk.h"
#include "menu/runner.h"
#include "menu/schedule.h"

namespace kestro::menu {

void reset_menu() {
  reset_menu_model();
  walk_listener = nullptr;
  reset_runner();
  reset_schedule();
  hand_off_typing = HandOffTyping::into_bios_data_area;
}

}  // namespace kestro::menu
