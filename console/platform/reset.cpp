/*
 * Puts back the POSIX file calls and clears the closed-batch state, undoing earlier changes.
 */
#include "console/platform/reset.h"

#include "console/platform/command_interpreter.h"
#include "console/platform/file_system.h"

namespace kestro::platform {

void reset_platform() {
  set_file_system(posix_file_system());
  set_closed_batch(false);
}

}  // namespace kestro::platform
