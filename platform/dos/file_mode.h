// Permission bits carried from one file to another: a copy of a file (kestro's backup of the menu
// file) may be read and written by no one the file itself does not allow.
#pragma once

namespace kestro::platform {

// Gives the file that to_dos_path names the permission bits of the one from_dos_path names;
// false when either is not a regular file or the bits cannot be given.
bool copy_permission_bits(const char* from_dos_path, const char* to_dos_path);

}  // namespace kestro::platform
