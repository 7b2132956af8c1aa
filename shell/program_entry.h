// The start of both programs on a terminal: one variant, the drive table from the environment,
// the options that draw no screen, then the system log and the terminal machine bound and the
// shell, which ends through exit_program.
#pragma once

#include <clocale>
#include <cstdlib>

#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_files.h"
#include "platform/system_log.h"
#include "platform/terminal/terminal_machine.h"
#include "shell/command_line.h"
#include "shell/render/render.h"
#include "shell/shell.h"
#include "shell/variant.h"

namespace kestro::shell {

[[noreturn]] inline void run_on_terminal(const Variant& variant, int argc, char** argv) {
  // Started by a batch line that names a batch file: that file runs, and no menu.
  if (platform::chained_batch_asked()) platform::run_chained_batch(argc, argv);
  // The character set is all the program takes from the locale: the rest is not loaded.
  std::setlocale(LC_CTYPE, "");
  set_variant(variant);
  platform::configure_drives_from_environment();
  // Help, the version, a check or a hash need no terminal, and run before anything looks for one.
  const CommandLine line = parse_command_line(argc, argv);
  if (line.action == CommandAction::render) std::exit(render::run_render(line, variant));
  if (line.action != CommandAction::show_menu) std::exit(run_option(line, variant));

  static const platform::SystemLogBinding log(platform::process_system_log(variant.program_name));
  // Static, so that a plain exit still puts the terminal back through the destructor.
  static platform::terminal::TerminalMachine machine;
  static const platform::MachineBinding binding(machine);
  machine.set_hand_over(platform::run_command_interpreter);
  // login(1), getty and sshd start a login shell with a "-" before its name.
  machine.set_login_shell(argv[0] != nullptr && argv[0][0] == '-');
  // A program without adapter detection cannot report a missing screen itself.
  if (!variant.detects_adapter && !machine.has_terminal()) {
    platform::report_fatal("needs a terminal", machine.no_terminal_reason());
    machine.exit_program(1);
  }
  // The shell takes the menu file as the first argument after the program's name; the options
  // and a "--" before it are gone, and later menu files are ignored, as they always were.
  char* shell_arguments[] = {argv[0], nullptr, nullptr};
  if (!line.menu_files.empty()) shell_arguments[1] = const_cast<char*>(line.menu_files[0].c_str());
  shell_main(line.menu_files.empty() ? 1 : 2, shell_arguments);
}

}  // namespace kestro::shell
