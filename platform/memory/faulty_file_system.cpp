/*
 * Counts the system calls of the file services and makes a chosen one fail. inject_fault installs
 * a table of wrappers; each wrapper first asks fails(), which does the counting, and then either
 * reports failure or hands the call to the real table. The count, the chosen number and the fault
 * are shared by the wrappers without a lock, and remove_fault puts the real table back.
 */
#include "platform/memory/faulty_file_system.h"

#include <cerrno>
#include <csignal>

#include "platform/dos/file_system.h"

namespace kestro::platform::memory {

namespace {

FileSystem real = posix_file_system();
int counted = 0;
int failing = 0;
Fault fault_kind = Fault::none;

// True when this call is the one that fails: errno is set, or the program ends here.
bool fails() {
  // Only an exact match fails, so later calls work again: with failing at 3, calls 1, 2 and 4 go
  // through.
  if (++counted != failing) return false;
  switch (fault_kind) {
    case Fault::none: return false;
    case Fault::no_space: errno = ENOSPC; return true;
    case Fault::permission: errno = EACCES; return true;
    case Fault::io_error: errno = EIO; return true;
    case Fault::end_program:
      std::raise(SIGTERM);
      // Reached when a handler for SIGTERM returns, or the signal is ignored or blocked; the call
      // then looks interrupted.
      errno = EINTR;
      return true;
    case Fault::kill:
      std::raise(SIGKILL);
      return true;
  }
  return false;
}

int open_call(const char* path, int flags, mode_t mode) { return fails() ? -1 : real.open(path, flags, mode); }
ssize_t read_call(int fd, void* buffer, size_t size) { return fails() ? -1 : real.read(fd, buffer, size); }
ssize_t write_call(int fd, const void* buffer, size_t size) {
  return fails() ? -1 : real.write(fd, buffer, size);
}
off_t lseek_call(int fd, off_t offset, int whence) { return fails() ? -1 : real.lseek(fd, offset, whence); }
int fsync_call(int fd) { return fails() ? -1 : real.fsync(fd); }
int close_call(int fd) {
  // A close that fails has still let the descriptor go.
  if (fails()) {
    real.close(fd);
    return -1;
  }
  return real.close(fd);
}
int rename_call(const char* from, const char* to) { return fails() ? -1 : real.rename(from, to); }
int unlink_call(const char* path) { return fails() ? -1 : real.unlink(path); }
int fchmod_call(int fd, mode_t mode) { return fails() ? -1 : real.fchmod(fd, mode); }
int fchown_call(int fd, uid_t owner, gid_t group) { return fails() ? -1 : real.fchown(fd, owner, group); }
// Failure is reported here by the error number itself, not by -1.
int reserve_call(int fd, off_t size) { return fails() ? errno : real.reserve(fd, size); }
int ftruncate_call(int fd, off_t size) { return fails() ? -1 : real.ftruncate(fd, size); }
int exchange_call(const char* a, const char* b) { return fails() ? -1 : real.exchange(a, b); }

}  // namespace

void inject_fault(int at, Fault fault) {
  counted = 0;
  failing = at;
  fault_kind = fault;
  set_file_system(FileSystem{open_call, read_call, write_call, lseek_call, fsync_call, close_call,
                             rename_call, unlink_call, fchmod_call, fchown_call, reserve_call,
                             ftruncate_call, exchange_call});
}

int file_calls() { return counted; }

// The count is left alone, so file_calls() still answers afterwards.
void remove_fault() {
  failing = 0;
  fault_kind = Fault::none;
  set_file_system(real);
}

}  // namespace kestro::platform::memory
