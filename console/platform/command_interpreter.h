// The command interpreter that takes over when the program ends with keys typed for it.
#pragma once

#include <cstdint>
#include <string>

namespace kestro::platform {

// With the menu's Esc switched off the batch is closed: keys typed while it runs stop the
// program it runs, never the batch itself, so that its last line brings the menu back.
void set_closed_batch(bool closed);
bool closed_batch();

// Runs the batch file that the typed line names (KT: kt.bat in the working directory) with the
// POSIX shell in place of this program.
[[noreturn]] void run_command_interpreter(const std::string& typed_line, uint8_t exit_code);

}  // namespace kestro::platform
