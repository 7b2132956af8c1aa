// Actions of the main loop that open screens and dialogs of their own, and the choice runner.
//
// The loop reaches them through this table so that each can be built, and tested, apart from
// the loop; a test can also put its own action in a slot to see when the loop calls it. An
// action that can ask for a reload returns 1 for it.
#pragma once

#include <cstdint>

namespace kestro::shell {

struct ShellHooks {
  uint8_t (*run_choice)(int8_t page, int8_t choice);  // 1 = reload, else hand off
  void (*hand_off)();                                  // ends the program
  uint8_t (*check_schedule)();                         // 1 = reload
  uint8_t (*show_blackout)();                          // 1 = reload
  void (*show_help)();
  void (*show_information)();
  void (*edit_blackout_message)();
  void (*edit_blackout_minutes)();
  uint8_t (*add_choice)();
  uint8_t (*delete_choice)();  // 1 = a choice was deleted
  uint8_t (*add_page)();       // 1 = a page was added
};

extern ShellHooks& shell_hooks;

// The program's own action in every slot.
ShellHooks own_shell_hooks();

}  // namespace kestro::shell
