// The start of both programs on a terminal: one variant, the drive table from the
// environment, the terminal machine bound, then the shell, which ends through exit_program.
#pragma once

#include <clocale>
#include <cstdio>

#include "console/platform/command_interpreter.h"
#include "console/platform/dos_files.h"
#include "console/platform/terminal/terminal_machine.h"
#include "shell/shell.h"
#include "shell/variant.h"

namespace kestro::platform::terminal {

[[noreturn]] inline void run_program(const shell::Variant& variant, int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  shell::set_variant(variant);
  configure_drives_from_environment();
  // Static, so that a plain exit still puts the terminal back through the destructor.
  static TerminalMachine machine;
  bind_machine(machine);
  machine.set_hand_over(run_command_interpreter);
  // A program without adapter detection cannot report a missing screen itself.
  if (!variant.detects_adapter && !machine.has_terminal()) {
    std::fprintf(stderr,
                 "%s: needs a terminal: standard output is not one, or TERM is unset or dumb\n",
                 variant.program_name);
    std::exit(1);
  }
  shell::shell_main(argc, argv);
}

}  // namespace kestro::platform::terminal
