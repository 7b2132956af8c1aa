/*
 * Enters the shell with kestro2_variant through a call that never returns.
 */
#include "shell/program_entry.h"

int main(int argc, char** argv) {
  kestro::shell::run_on_terminal(kestro::shell::kestro2_variant, argc, argv);
}
