// Parameter prompts: the prompt screen with its input fields and pick lists, filling %1 to %9.
#pragma once

#include <cstdint>
#include <string>

#include "menu/menu_state.h"

namespace kestro::menu {

// The answers %1 to %9 (answers, answer_typed, pick_answers) are members of MenuState.

// Shows the prompt block whose first line is in line_buffer and reads the rest of it from
// menu_file. 1: Esc in a pick list abandoned the choice; 0E9h: answered (line_buffer holds the
// first line after the block, or line_at_end is set when the file ended inside it).
uint8_t run_prompts();

}  // namespace kestro::menu
