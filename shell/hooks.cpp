#include "shell/hooks.h"

#include "blackout/blackout_context.h"
#include "blackout/blackout_screen.h"
#include "blackout/message_editor.h"
#include "blackout/minutes_editor.h"
#include "menu/runner.h"
#include "menu/schedule.h"
#include "shell/help_screens.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/variant.h"

namespace kestro::shell {

namespace {

// What the idle screen and its dialogs use of the shell.
blackout::BlackoutContext blackout_context() {
  return {.screen_save_buffer = screen_save_buffer,
          .idle_start = &shell_state.idle_start,
          .save_blackout_minutes = save_blackout_minutes,
          .minutes_editor_restarts_idle = variant().idle_restarts_on_key};
}
uint8_t blackout_screen() { return blackout::show_blackout(blackout_context()); }
void message_editor() { blackout::edit_blackout_message(blackout_context()); }
void minutes_editor() { blackout::edit_blackout_minutes(blackout_context()); }

// The menu's own actions for the slots whose screens the shell does not have yet: each one
// leaves the menu as it is, so the key that reaches it does nothing.
uint8_t no_add_choice() { return 0; }
uint8_t no_delete_choice() { return 0; }
uint8_t no_add_page() { return 0; }

constexpr ShellHooks kOwnHooks{
    .run_choice = menu::run_choice,
    .hand_off = menu::hand_off,
    .check_schedule = menu::check_schedule,
    .show_blackout = blackout_screen,
    .show_help = show_help,
    .show_information = show_information,
    .edit_blackout_message = message_editor,
    .edit_blackout_minutes = minutes_editor,
    .add_choice = no_add_choice,
    .delete_choice = no_delete_choice,
    .add_page = no_add_page,
};

}  // namespace

ShellHooks shell_hooks = kOwnHooks;

void reset_shell_hooks() { shell_hooks = kOwnHooks; }

}  // namespace kestro::shell
