#include "shell/shell.h"

#include "toolkit/input.h"
#include "platform/batch/command_interpreter.h"
#include "platform/pc/cp437.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"
#include "platform/system_log.h"
#include "toolkit/video.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "menu/schedule.h"
#include "shell/banner.h"
#include "shell/clock_status.h"
#include "shell/hooks.h"
#include "shell/menu_screen.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/variant.h"

namespace kestro::shell {

namespace {

// Where the loop goes after a key's action.
enum class Next { reload, resume };

namespace keys = platform::keys;

int32_t now() { return static_cast<int32_t>(platform::machine().clock().calendar_seconds); }

// The idle period is over once the calendar passes its start by the blackout minutes, taken
// as a 16-bit number of seconds.
bool idle_time_over() {
  const auto limit = static_cast<uint16_t>(settings.blackout_minutes * 60);
  const auto end = static_cast<int32_t>(static_cast<uint32_t>(shell_state.idle_start) + limit);
  return now() > end;
}

// A button is let go only when the mouse driver says so; meanwhile the back-end gets the
// chance to take in what the mouse reports.
void wait_release(uint8_t (*button)()) {
  while (button() != 0) platform::machine().fill_keyboard(platform::KeyWait::poll);
}

void start_up(int argc, char** argv) {
  if (argc > 1) menu::set_menu_file_name(argv[1]);
  menu::take_served_second();
  shell_state.mouse_buttons = toolkit::mouse_reset();
  platform::Machine& pc = platform::machine();
  prepare_banner();
  reset_settings();
  read_settings();
  if (variant().detects_adapter) {
    const platform::Adapter adapter = pc.detect_adapter();
    if (adapter == platform::Adapter::none) {
      pc.print("Kestro: Graphics Error -- Graphics hardware not detected\n\n");
      platform::report_fatal("Graphics Error -- Graphics hardware not detected",
                             pc.no_adapter_reason());
      pc.exit_program(1);
    }
    if (adapter == platform::Adapter::cga) toolkit::video.snow_check = 1;
  }
  toolkit::video.video_page = pc.active_page();
  if (pc.video_mode() == platform::kMonoMode) toolkit::video.video_seg = platform::kMonoSegment;
  toolkit::cursor_off();
}

void reload() {
  if (variant().idle_restarts_on_key) shell_state.idle_start = now();
  for (char* c = menu::menu_file_name; *c != '\0'; ++c) *c = platform::lower_ascii(*c);
  menu::load_menu(banner_line);
  // A menu that Esc cannot leave is not left through a choice's batch either.
  platform::set_closed_batch(!menu::esc_allowed());
  draw_frame();
  shell_state.current_choice = 0;
  shell_state.highlight_row = 8;
  shell_state.current_page = 0;
  draw_page_line(1);
  shell_state.last_choice = draw_choice_list(0);
  draw_title(0);
  highlight_on();
}

void resume() {
  toolkit::flush_keys();
  if (!variant().idle_restarts_on_key) shell_state.idle_start = now();
  draw_description();
}

[[noreturn]] void exit_to_dos() {
  platform::Machine& pc = platform::machine();
  pc.set_video_mode(pc.video_mode());
  pc.exit_program(0);
}

// Runs the highlighted choice, or choice k of the page when a label key picked it.
Next run(int label_choice) {
  if (!menu_has_pages()) return Next::resume;
  if (label_choice >= 0) {
    if (label_choice > shell_state.last_choice) return Next::resume;
    shell_state.current_choice = static_cast<int8_t>(label_choice);
  }
  if (shell_hooks.run_choice(shell_state.current_page, shell_state.current_choice) == 1) {
    return Next::reload;
  }
  shell_hooks.hand_off();
  return Next::resume;
}

// Moves of the bar and the pages need a page to act on.
Next move(void (*operation)()) {
  if (menu_has_pages()) operation();
  return Next::resume;
}

Next extended_key(uint8_t scan) {
  switch (scan) {
    case keys::kAltA.scan:
      shell_hooks.add_choice();
      return Next::reload;
    case keys::kAltD.scan:
      if (menu_has_pages() && shell_hooks.delete_choice() == 1) return Next::reload;
      return Next::resume;
    case keys::kF1.scan:
      shell_hooks.show_help();
      return Next::resume;
    case keys::kAltI.scan:
      shell_hooks.show_information();
      return Next::resume;
    case keys::kAltM.scan:
      shell_hooks.edit_blackout_message();
      return Next::resume;
    case keys::kUp.scan:
    case keys::kShiftTab.scan:
      return move(bar_up);
    case keys::kDown.scan:
      return move(bar_down);
    case keys::kPgUp.scan:
    case keys::kLeft.scan:
      return move(show_previous_page);
    case keys::kPgDn.scan:
    case keys::kRight.scan:
      return move(show_next_page);
    case keys::kHome.scan:
      return move(show_first_page);
    case keys::kEnd.scan:
      return move(show_last_page);
    case keys::kAltP.scan:
      if (shell_hooks.add_page() == 1 || variant().add_page_esc_reloads) return Next::reload;
      return Next::resume;
    case keys::kAltN.scan:
      toggle_label_style();
      redraw_after_label_toggle();
      return Next::resume;
    case keys::kAltB.scan:
      shell_hooks.edit_blackout_minutes();
      return Next::resume;
    default:
      return Next::resume;
  }
}

// The choice a label key stands for (0 for "1" and "A" ... 8 for "9" and "I"), or -1.
int label_choice(uint8_t key) {
  if (key >= '1' && key <= '9') return key - '1';
  const char letter = platform::upper_ascii(static_cast<char>(key));
  if (letter >= 'A' && letter <= 'I') return letter - 'A';
  return -1;
}

Next character_key(uint8_t key) {
  switch (key) {
    case keys::kEsc.character:
      if (menu::esc_allowed()) exit_to_dos();
      return Next::resume;
    case keys::kCtrlE.character:
      return shell_hooks.show_blackout() == 1 ? Next::reload : Next::resume;
    case keys::kSpace.character:
    case keys::kTab.character:
      if (shell_state.mouse_buttons != 0) wait_release(toolkit::mouse_middle);
      return move(bar_down);
    case keys::kBackspace.character:
      return move(bar_up);
    case keys::kEnter.character:
      return run(-1);
    default: {
      const int k = label_choice(key);
      return k >= 0 ? run(k) : Next::resume;
    }
  }
}

// One pass after another until a key arrives, keeping the bottom strip, the schedule and the
// idle timer going meanwhile; then the key's action.
Next wait_and_act(bool drawn_anew) {
  // The first pass after the menu is drawn anew serves the second it was drawn in; the wait for
  // the next second comes after it.
  for (bool first = drawn_anew;; first = false) {
    shell_state.key_code = first ? toolkit::poll_key_at_once() : toolkit::poll_key();
    // A button held down acts on the passes that wait, not on this one, or a button held on a
    // choice that reloads would reload without pause.
    if (shell_state.mouse_buttons != 0 && !first) {
      if (toolkit::mouse_left() != 0) shell_state.key_code = keys::kEnter.character;
      if (toolkit::mouse_middle() != 0) shell_state.key_code = keys::kSpace.character;
      if (toolkit::mouse_right() != 0) {
        wait_release(toolkit::mouse_right);
        move(show_next_page);
        return Next::resume;
      }
    }
    draw_clock();
    if (shell_hooks.check_schedule() == 1) return Next::reload;
    draw_status_line();
    if (idle_time_over() && shell_hooks.show_blackout() == 1) return Next::reload;
    if (shell_state.key_code != toolkit::kNoKey) break;
  }
  if (variant().idle_restarts_on_key) shell_state.idle_start = now();
  if (shell_state.key_code == 0) {
    shell_state.key_code = toolkit::poll_key();
    return extended_key(shell_state.key_code);
  }
  return character_key(shell_state.key_code);
}

}  // namespace

void shell_main(int argc, char** argv) {
  start_up(argc, argv);
  Next next = Next::reload;
  for (;;) {
    if (next == Next::reload) reload();
    resume();
    next = wait_and_act(next == Next::reload);
  }
}

}  // namespace kestro::shell
