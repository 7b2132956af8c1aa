// The platform's globals back as the program starts: the real system calls under the file
// services, and a batch that the keys may stop. A new global of the platform is reset here too.
#pragma once

namespace kestro::platform {

void reset_platform();

}  // namespace kestro::platform
