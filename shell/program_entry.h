// The start of both programs on a terminal: one variant, the drive table from the
// environment, the terminal machine bound, then the shell, which ends through exit_program.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "console/platform/command_interpreter.h"
#include "console/platform/dos_files.h"
#include "console/platform/terminal/terminal_machine.h"
#include "shell/shell.h"
#include "shell/variant.h"

namespace kestro::shell {

[[noreturn]] inline void run_on_terminal(const Variant& variant, int argc, char** argv) {
  // Started by a batch line that names a batch file: that file runs, and no menu.
  if (platform::chained_batch_asked()) platform::run_chained_batch(argc, argv);
  std::setlocale(LC_ALL, "");
  set_variant(variant);
  platform::configure_drives_from_environment();
  // Static, so that a plain exit still puts the terminal back through the destructor.
  static platform::terminal::TerminalMachine machine;
  platform::bind_machine(machine);
  machine.set_hand_over(platform::run_command_interpreter);
  // A program without adapter detection cannot report a missing screen itself.
  if (!variant.detects_adapter && !machine.has_terminal()) {
    std::fprintf(stderr,
                 "%s: needs a terminal: standard output is not one, or TERM is unset or dumb\n",
                 variant.program_name);
    std::exit(1);
  }
  shell_main(argc, argv);
}

}  // namespace kestro::shell
