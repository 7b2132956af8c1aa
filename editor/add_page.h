// Add a page (Alt-P): a titled page with a ready-made "Exit to DOS" choice, put into the menu
// definition file right after the current page.
#pragma once

#include <cstdint>

#include "editor/edit_context.h"

namespace kestro::editor {

// 1 when a title was entered (the file changed, or could not be, and the menu is to be loaded
// again); 0 after Esc, with the screen under the box as it was.
uint8_t add_page(const EditContext& context);

}  // namespace kestro::editor
