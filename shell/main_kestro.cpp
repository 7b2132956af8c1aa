/*
 * Runs shell_main on a terminal with kestro_variant; the runner's result becomes the exit code.
 */
#include "console/platform/terminal/terminal_machine.h"
#include "shell/shell.h"
#include "shell/variant.h"

int main(int argc, char** argv) {
  return kestro::platform::run_on_terminal(kestro::shell::kestro_variant, argc, argv,
                                           kestro::shell::shell_main);
}
