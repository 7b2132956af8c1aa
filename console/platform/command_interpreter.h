// The command interpreter that takes over when the program ends with keys typed for it.
#pragma once

#include <cstdint>
#include <string>

namespace kestro::platform {

// Runs the command line typed into the keyboard buffer (KT: the launch batch file) in place of
// the program; exit_code is the program's own.
[[noreturn]] void run_command_interpreter(const std::string& typed_line, uint8_t exit_code);

}  // namespace kestro::platform
