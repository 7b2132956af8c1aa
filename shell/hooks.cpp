/*
 * Fills the main loop's table with the program's own actions. Those that already fit a slot go in
 * directly; the blackout and editor functions take a context, so small wrappers build one and pass
 * it on. The context is made afresh at each call, from the shell state, settings and variant as
 * they are then.
 */
#include "shell/hooks.h"

#include "blackout/blackout_context.h"
#include "blackout/blackout_screen.h"
#include "blackout/message_editor.h"
#include "blackout/minutes_editor.h"
#include "editor/add_choice.h"
#include "editor/add_page.h"
#include "editor/delete_choice.h"
#include "editor/edit_context.h"
#include "menu/menu_model.h"
#include "menu/runner.h"
#include "menu/schedule.h"
#include "shell/banner.h"
#include "shell/help_screens.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/variant.h"

namespace kestro::shell {

namespace {

// What the idle screen and its dialogs use of the shell.
blackout::BlackoutContext blackout_context() {
  // idle_start goes in as an address, so the blackout code can reach the shell's own value.
  return {.screen_save_buffer = screen_save_buffer,
          .idle_start = &shell_state.idle_start,
          .save_blackout_minutes = save_blackout_minutes,
          .minutes_editor_restarts_idle = variant().idle_restarts_on_key};
}
uint8_t blackout_screen() { return blackout::show_blackout(blackout_context()); }
void message_editor() { blackout::edit_blackout_message(blackout_context()); }
void minutes_editor() { blackout::edit_blackout_minutes(blackout_context()); }

// What the menu editors need of the shell.
editor::EditContext edit_context() {
  // C++ requires these initialisers to follow the order in which EditContext declares its members.
  return editor::EditContext{
      .current_page = shell_state.current_page,
      .current_choice = shell_state.current_choice,
      .last_page = menu::last_page,
      .last_choice = shell_state.last_choice,
      .search_drives = settings.search_drives,
      .banner_line = banner_line,
      .screen_save_buffer = screen_save_buffer,
      .program_name = variant().program_name,
      .backs_up_on_delete = variant().backs_up_on_delete,
      .page_esc_closes_menu_file = variant().add_page_esc_reloads,
      .page_title_block_cursor = variant().page_title_block_cursor,
  };
}

// Asks for a reload whatever came of the dialog, whereas delete_choice and add_page pass on the
// editor's own answer.
uint8_t add_choice() {
  editor::add_choice(edit_context());
  return 1;
}
uint8_t delete_choice() { return editor::delete_choice(edit_context()); }
uint8_t add_page() { return editor::add_page(edit_context()); }

// A slot left out here would be a null pointer, and calling it would crash.
constexpr ShellHooks kOwnHooks{
    .run_choice = menu::run_choice,
    .hand_off = menu::hand_off,
    .check_schedule = menu::check_schedule,
    .show_blackout = blackout_screen,
    .show_help = show_help,
    .show_information = show_information,
    .edit_blackout_message = message_editor,
    .edit_blackout_minutes = minutes_editor,
    .add_choice = add_choice,
    .delete_choice = delete_choice,
    .add_page = add_page,
};

}  // namespace

// Returns a copy, so replacing a slot in it leaves this table unchanged.
ShellHooks own_shell_hooks() { return kOwnHooks; }

}  // namespace kestro::shell
