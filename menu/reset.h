// The menu's globals back as the program starts: the model with its file, name and last page,
// the runner's line and launch state, the answers and pick items of the prompts, and the
// hand-off typing. A new global of the menu is reset here too.
#pragma once

namespace kestro::menu {

void reset_menu();

}  // namespace kestro::menu
