/*
 * Assigns a fresh DOS record, then has the interpreter reset its own.
 */
#include "platform/reset.h"

#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_state.h"

namespace kestro::platform {

void reset_platform() {
  dos_state = {};
  reset_command_interpreter();
}

}  // namespace kestro::platform
