// Add a choice (Alt-A): asks for a title, a program and the batch file that brings the menu back,
// finds the program, the menu program and the directory of the system's commands on the drives,
// and puts a new choice that runs the program as the first choice of the current page.
#pragma once

#include "editor/edit_context.h"

namespace kestro::editor {

// Always followed by the shell's reload, whether a choice was added or not.
void add_choice(const EditContext& context);

}  // namespace kestro::editor
