/*
 * Closes the menu file before the record's defaults overwrite its handle with nullptr.
 */
#include "menu/reset.h"

#include "menu/menu_model.h"
#include "menu/menu_state.h"

namespace kestro::menu {

void reset_menu() {
  close_menu_file();
  menu_state = {};
}

}  // namespace kestro::menu
