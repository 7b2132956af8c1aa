#include "shell/shell_state.h"

#include <cstring>

namespace kestro::shell {

namespace {
// The program starts with this, and a test's reset gives it back.
constexpr ShellState kStartState{.current_page = 0,
                                 .current_choice = 0,
                                 .highlight_row = 8,
                                 .last_choice = 0,
                                 .key_code = 0xFF,
                                 .idle_start = 0,
                                 .mouse_buttons = 0};
}  // namespace

ShellState shell_state = kStartState;
uint8_t screen_save_buffer[4000];

void reset_shell_state() {
  shell_state = kStartState;
  std::memset(screen_save_buffer, 0, sizeof screen_save_buffer);
}

}  // namespace kestro::shell
