// A password typed for a command-line option: one line of standard input, not echoed when that
// is a terminal.
#pragma once

#include <string>

namespace kestro::platform {

bool input_is_terminal();

// Reads one line of standard input, without its line end, as UTF-8; false when the input ends
// before any character or line end. On a terminal the prompt goes to standard error, nothing
// typed is echoed, and a locale that is not UTF-8 has its ISO 8859-1 converted, as the menu's
// keyboard reads it; the terminal's modes are put back before this returns, and also when a
// signal ends the program while it waits. Other input is taken to be UTF-8 as it stands.
bool read_password_line(const char* prompt, std::string& line);

}  // namespace kestro::platform
