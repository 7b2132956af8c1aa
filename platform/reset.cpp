#include "platform/reset.h"

#include "platform/batch/command_interpreter.h"
#include "platform/dos/file_system.h"

namespace kestro::platform {

void reset_platform() {
  set_file_system(posix_file_system());
  reset_command_interpreter();
}

}  // namespace kestro::platform
