/*
 * Defines the shared DosState record; last_dos_error refers to its field, so both reset together.
 */
#include "platform/dos/dos_state.h"

#include "platform/dos/host_files.h"

namespace kestro::platform {

DosState dos_state;

int& last_dos_error = dos_state.last_dos_error;

}  // namespace kestro::platform
