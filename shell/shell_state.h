// The shell's global state: where the menu stands on screen, and the screen buffer.
#pragma once

#include <cstdint>

namespace kestro::shell {

struct ShellState {
  int8_t current_page;
  int8_t current_choice;
  uint8_t highlight_row;  // 8 + current_choice
  int8_t last_choice;     // -1 when the page has no choice
  uint8_t key_code;       // FFh: no key
  int32_t idle_start;     // calendar seconds at which the idle period began
  uint16_t mouse_buttons; // 0: no mouse
};

extern ShellState shell_state;
extern uint8_t screen_save_buffer[4000];

void reset_shell_state();

}  // namespace kestro::shell
