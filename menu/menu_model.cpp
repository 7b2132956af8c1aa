#include "menu/menu_model.h"

#include <cstring>

namespace kestro::menu {

MenuModel menu_model;
platform::DosFile* menu_file = nullptr;

void close_menu_file() {
  if (menu_file != nullptr) platform::dos_fclose(menu_file);
  menu_file = nullptr;
}

void reset_menu_model() {
  close_menu_file();
  std::memset(&menu_model, 0, sizeof menu_model);
}

}  // namespace kestro::menu
