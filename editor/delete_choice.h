// Delete a choice (Alt-D): after a yes/no question, the highlighted choice and its lines go from
// the menu definition file; the only choice of a page takes its page with it.
#pragma once

#include <cstdint>
#include <string>

#include "editor/edit_context.h"

namespace kestro::editor {

// 1 when the question was answered yes (the file changed, or could not be, and the menu is to be
// loaded again); 0 when it was declined, with the screen under the box as it was.
uint8_t delete_choice(const EditContext& context);

// kestro's backup of the menu file: the name cut just before the last 'u' of the file's own name;
// empty when that name has none (no backup is kept).
std::string backup_name(const char* menu_file_name);

}  // namespace kestro::editor
