// The shell's globals in one record, which the program's start and each test put back with
// `= {}`: where the menu stands on screen, the screen buffer, the settings, the banner, the
// loop's actions and the variant the program is. Each is reached by its own name, a reference to
// its member here.
#pragma once

#include <cstdint>

#include "platform/pc/machine.h"
#include "shell/banner.h"
#include "shell/hooks.h"
#include "shell/settings.h"
#include "shell/variant.h"

namespace kestro::shell {

struct ShellState {
  int8_t current_page = 0;
  int8_t current_choice = 0;
  uint8_t highlight_row = 8;  // 8 + current_choice
  int8_t last_choice = 0;     // -1 when the page has no choice
  uint8_t key_code = 0xFF;    // FFh: no key
  int32_t idle_start = 0;     // calendar seconds at which the idle period began
  uint16_t mouse_buttons = 0; // 0: no mouse

  // The menu waits here while the blackout screen or a dialog covers it.
  uint8_t screen_save_buffer[platform::kPageBytes] = {};
  Settings settings = start_settings(kestro_variant);
  BannerText banner = readable_banner();
  ShellHooks hooks = own_shell_hooks();
  const Variant* variant = &kestro_variant;
};

extern ShellState shell_state;

inline constinit uint8_t (&screen_save_buffer)[platform::kPageBytes] =
    shell_state.screen_save_buffer;

}  // namespace kestro::shell
