// Why a file cannot be read, in the system's own words ("No such file or directory", "Is a
// directory", "Permission denied"), for the messages that tell a user or an administrator.
#pragma once

#include <string>

namespace kestro::platform {

// Why reading the file of this DOS path fails now: an error number (ENOENT, EISDIR, EACCES...),
// kNotRegularFile for a pipe or a device, 0 when it can be read.
inline constexpr int kNotRegularFile = -1;
int read_failure(const char* dos_path);
// The system's words for a result of read_failure; "" for 0.
std::string read_failure_text(int failure);

}  // namespace kestro::platform
