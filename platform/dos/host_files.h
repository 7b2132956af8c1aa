// What the DOS file services share of the host: the DOS error code of a failed call, the host
// path of a DOS path, and the opening of an existing regular file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/dos/file_system.h"

namespace kestro::platform {

// The code that dos_last_error reports.
extern int& last_dos_error;

inline const FileSystem& fs() { return file_system(); }

std::string parent_of(const std::string& host);
// The DOS error code of a failed call's errno, for the host path it was about.
int dos_error_from_errno(int e, const std::string& host);
// The host path of a DOS path, or the DOS error code when there is none.
int host_path_of(const char* dos_path, std::string& host);
// A file without any write permission is read-only for everybody, the superuser too, as a file
// with the DOS read-only attribute is; any other file is read-only for a user who may not write it.
bool read_only(const std::string& host, const struct stat& st);
// Opens an existing file without waiting on a device or a pipe. Only a regular file is one the
// system reads or writes: a directory, a pipe or a device is refused as DOS refuses a directory
// (access denied), and so is writing a read-only file. Returns the descriptor, or -1 with the
// DOS error code in error.
int open_existing(const std::string& host, int flags, int& error);
bool write_all(int fd, const char* data, size_t size);
// Appends the rest of the file to bytes; false when a read failed.
bool read_to_end(int fd, std::string& bytes);

}  // namespace kestro::platform
