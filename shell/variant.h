// What sets kestro and kestro2 apart: one record of switches, one constant instance each.
#pragma once

#include <cstdint>

namespace kestro::shell {

struct Variant {
  const char* program_name;   // the executable's name; the add-a-choice search looks for it
  bool detects_adapter;       // identifies the display adapter at start-up (snow avoidance on CGA)
  bool uses_bios_twins;       // draws strings, runs, titles and regions through the video BIOS
  bool banner_pass;           // keeps the banner in a stored form made readable at start-up
  bool backs_up_on_delete;    // keeps a backup of the menu file when a choice is deleted
  bool idle_restarts_on_key;  // kestro: the idle period restarts at each key and reload;
                              // kestro2: on each return to the menu
  bool stuffs_with_bios;      // hand-off types K, T, Enter with the keyboard service (kestro2)
                              // rather than writing the BIOS data area (kestro)
  int16_t default_label_style;  // label style without a settings file: 0 letters, >0 digits
  bool add_page_esc_reloads;  // Alt-P reloads even when the new page was abandoned with Esc
  bool page_title_block_cursor;  // Alt-P's title field shows a full-height block cursor
};

extern const Variant kestro_variant;
extern const Variant kestro2_variant;

// The variant that the running program (or test) is. Setting it also hands the menu the switches
// of its own that the variant decides (how the hand-off types its keys).
const Variant& variant();
void set_variant(const Variant& v);

}  // namespace kestro::shell
