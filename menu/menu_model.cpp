#include "menu/menu_model.h"

#include <cstring>

namespace kestro::menu {

namespace {
// The name the program starts with, and a test's reset gives back.
constexpr char kDefaultMenuFileName[] = "KeStRo.Mnu";
}  // namespace

MenuModel menu_model;
platform::DosFile* menu_file = nullptr;
platform::TextEncoding menu_file_encoding = platform::TextEncoding::utf8;
char menu_file_name[kMenuFileNameSize] = "KeStRo.Mnu";
int page_line_of[kMaxPages] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
int8_t last_page = 0;
bool colours_loaded = false;

void set_menu_file_name(const char* name) {
  const size_t n = strnlen(name, sizeof menu_file_name - 1);
  std::memcpy(menu_file_name, name, n);
  menu_file_name[n] = '\0';
}

void close_menu_file() {
  if (menu_file != nullptr) platform::dos_fclose(menu_file);
  menu_file = nullptr;
}

void reset_menu_model() {
  close_menu_file();
  std::memset(&menu_model, 0, sizeof menu_model);
  std::strcpy(menu_file_name, kDefaultMenuFileName);
  last_page = 0;
  colours_loaded = false;
  menu_file_encoding = platform::TextEncoding::utf8;
  for (int p = 0; p < kMaxPages; ++p) page_line_of[p] = p;
}

}  // namespace kestro::menu
