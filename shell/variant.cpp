/*
 * Keeps two constant records of switches and, in shell_state, a pointer to the one in force;
 * set_variant also passes two of the switches down to the toolkit and the menu.
 */
#include "shell/variant.h"

#include "toolkit/twin_drawing.h"
#include "menu/runner.h"
#include "shell/shell_state.h"

namespace kestro::shell {

const Variant kestro_variant = {
    .program_name = "kestro",
    .detects_adapter = true,
    .uses_bios_twins = true,
    .banner_pass = false,
    .backs_up_on_delete = true,
    .idle_restarts_on_key = true,
    .stuffs_with_bios = false,
    .default_label_style = 0,
    .add_page_esc_reloads = false,
    .page_title_block_cursor = false,
};

const Variant kestro2_variant = {
    .program_name = "kestro2",
    .detects_adapter = false,
    .uses_bios_twins = false,
    .banner_pass = true,
    .backs_up_on_delete = false,
    .idle_restarts_on_key = false,
    .stuffs_with_bios = true,
    .default_label_style = 9,
    .add_page_esc_reloads = true,
    .page_title_block_cursor = true,
};

const Variant& variant() { return *shell_state.variant; }
void set_variant(const Variant& v) {
  // Only the address is kept, so v must live as long as it is in force.
  shell_state.variant = &v;
  // These settings do not follow the pointer: after shell_state = {} they stay as they were until
  // set_variant runs again.
  toolkit::bios_twins = v.uses_bios_twins;
  menu::hand_off_typing = v.stuffs_with_bios ? menu::HandOffTyping::through_keyboard_service
                                             : menu::HandOffTyping::into_bios_data_area;
}

}  // namespace kestro::shell
