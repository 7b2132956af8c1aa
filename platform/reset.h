// The platform's globals back as the program starts: the DOS services' record (the real system
// calls under them, the drive table, no error) and the command interpreter's (a batch that the
// keys may stop, nothing handed on). A new global of the platform goes into one of them.
#pragma once

namespace kestro::platform {

void reset_platform();

}  // namespace kestro::platform
