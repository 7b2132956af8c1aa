// Choice passwords: the hidden answer compared with the choice's password lines.
#pragma once

#include <cstdint>

namespace kestro::menu {

// Asks for the password with nothing of the answer shown; menu_file stands at the first password
// line. 0: the answer equals one of the password lines (line_buffer holds the first line after
// them, or line_at_end is set when the file ended there); 0E9h: it equals none.
uint8_t check_password();

}  // namespace kestro::menu
