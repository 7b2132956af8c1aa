/*
 * Defines the shared menu record and manages its file name and open file.
 */
#include "menu/menu_model.h"

#include <cstring>

namespace kestro::menu {

MenuState menu_state;

void set_menu_file_name(const char* name) {
  // Cuts at 4095 bytes, leaving room for the terminator.
  const size_t n = strnlen(name, sizeof menu_file_name - 1);
  std::memcpy(menu_file_name, name, n);
  menu_file_name[n] = '\0';
}

void close_menu_file() {
  if (menu_file != nullptr) platform::dos_fclose(menu_file);
  menu_file = nullptr;
}

}  // namespace kestro::menu
