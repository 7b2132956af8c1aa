/*
 * Holds the replaceable table of file calls, which starts with the POSIX functions;
 * set_file_system swaps all of them at once.
 */
#include "console/platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro::platform {

namespace {

int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
// posix_fallocate returns the error number itself and leaves errno alone, unlike the calls beside
// it.
int reserve_space(int fd, off_t size) { return ::posix_fallocate(fd, 0, size); }

FileSystem calls = posix_file_system();

}  // namespace

FileSystem posix_file_system() {
  return FileSystem{open_file, ::read,    ::write,  ::lseek,      ::fsync,   ::close,
                    ::rename,  ::unlink,  ::fchmod, ::fchown,     reserve_space, ::ftruncate};
}

const FileSystem& file_system() { return calls; }
void set_file_system(const FileSystem& replacement) { calls = replacement; }

}  // namespace kestro::platform
