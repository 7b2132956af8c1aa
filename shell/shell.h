// The program: start-up, the main loop and its ways out.
#pragma once

namespace kestro::shell {

// Runs the shell on the bound machine; it ends through the machine's exit_program.
[[noreturn]] void shell_main(int argc, char** argv);

}  // namespace kestro::shell
