/*
 * Fills the table of file calls with the POSIX ones and keeps the table in use in dos_state, so
 * that a table set there serves the calls made through file_system() from then on.
 */
#include "platform/dos/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_state.h"

namespace kestro::platform {

namespace {

// open takes variable arguments, so its own address does not fit the table's three-parameter
// pointer.
int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int reserve_space(int fd, off_t size) { return ::posix_fallocate(fd, 0, size); }
int exchange_names(const char* a, const char* b) {
#ifdef RENAME_EXCHANGE
  return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
#else
  static_cast<void>(a);
  static_cast<void>(b);
  // Gives the answer of a file system that cannot swap names.
  errno = EINVAL;
  return -1;
#endif
}

}  // namespace

FileSystem posix_file_system() {
  return FileSystem{open_file, ::read,    ::write,  ::lseek,      ::fsync,       ::close,
                    ::rename,  ::unlink,  ::fchmod, ::fchown,     reserve_space, ::ftruncate,
                    exchange_names};
}

const FileSystem& file_system() { return dos_state.file_system; }
void set_file_system(const FileSystem& replacement) { dos_state.file_system = replacement; }

}  // namespace kestro::platform
