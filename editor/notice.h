// The short messages of the menu editors, each in a box over the menu that a key closes: the
// menu file cannot be changed, it was changed meanwhile, or it could not be written. The label
// toggle says in the same box that the settings file could not be written.
#pragma once

#include <cstdint>
#include <string>

#include "editor/edit_context.h"
#include "editor/menu_rewrite.h"

namespace kestro::editor {

// The menu file may not be changed by its user (nor, then, by the editors): says so at once.
// True when it may be changed.
bool may_change_menu_file(const EditContext& context);

// Says what became of an edit that did not go through; nothing for one that did.
void tell_outcome(const EditContext& context, const MenuEdit& edit);

// A message in the box over the menu, saving what lies under it in save_buffer (4000 bytes)
// and putting it back after the key that closes it.
void show_notice(uint8_t* save_buffer, const std::string& text);

}  // namespace kestro::editor
