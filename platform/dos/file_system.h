// The system calls the file services make, gathered in one table, so that a test can make any
// of them fail (platform/memory/faulty_file_system.h) and see what the user is left with.
#pragma once

#include <sys/types.h>

namespace kestro::platform {

struct FileSystem {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  // Reserves the space of a file of size bytes: 0, or an error number as posix_fallocate gives.
  int (*reserve)(int fd, off_t size);
  int (*ftruncate)(int fd, off_t size);
  // Swaps what two existing names lead to, in one step; EINVAL where the file system cannot.
  int (*exchange)(const char* a, const char* b);
};

// The calls themselves.
FileSystem posix_file_system();

const FileSystem& file_system();
void set_file_system(const FileSystem& calls);

}  // namespace kestro::platform
