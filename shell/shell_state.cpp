#include "shell/shell_state.h"

#include <cstring>

namespace kestro::shell {

ShellState shell_state;
char menu_file_name[51];
uint8_t screen_save_buffer[4000];

void reset_shell_state() {
  shell_state = ShellState{};
  shell_state.key_code = 0xFF;
  std::strcpy(menu_file_name, "KeStRo.Mnu");
  std::memset(screen_save_buffer, 0, sizeof screen_save_buffer);
}

}  // namespace kestro::shell
