#include "console/platform/terminal/program_entry.h"

int main(int argc, char** argv) {
  kestro::platform::terminal::run_program(kestro::shell::kestro2_variant, argc, argv);
}
