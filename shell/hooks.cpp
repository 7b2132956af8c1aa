#include "shell/hooks.h"

#include "menu/runner.h"
#include "menu/schedule.h"

namespace kestro::shell {

namespace {

// The menu's own actions for the slots whose screens the shell does not have yet: each one
// leaves the menu as it is, so the key that reaches it does nothing.
uint8_t no_blackout() { return 0; }
void no_help() {}
void no_information() {}
void no_message_editor() {}
void no_minutes_editor() {}
uint8_t no_add_choice() { return 0; }
uint8_t no_delete_choice() { return 0; }
uint8_t no_add_page() { return 0; }

constexpr ShellHooks kOwnHooks{
    .run_choice = menu::run_choice,
    .hand_off = menu::hand_off,
    .check_schedule = menu::check_schedule,
    .show_blackout = no_blackout,
    .show_help = no_help,
    .show_information = no_information,
    .edit_blackout_message = no_message_editor,
    .edit_blackout_minutes = no_minutes_editor,
    .add_choice = no_add_choice,
    .delete_choice = no_delete_choice,
    .add_page = no_add_page,
};

}  // namespace

ShellHooks shell_hooks = kOwnHooks;

void reset_shell_hooks() { shell_hooks = kOwnHooks; }

}  // namespace kestro::shell
