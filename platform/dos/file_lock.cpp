#include "platform/dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/file_system.h"

namespace kestro::platform {

namespace {

// A lock of the open file itself rather than of the process: closing another handle of the same
// file (the menu file as the loader left it, a read of it) does not let it go, and it works over
// NFS, where the server keeps it. A file the user may only read gets a shared lock, which still
// waits for a writer.
bool lock_whole_file(int fd, bool for_writing) {
  struct flock region{};
  region.l_type = for_writing ? F_WRLCK : F_RDLCK;
  region.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLKW, &region) == 0) return true;
    if (errno == EINTR) continue;
    // A file system that keeps no locks (NFS without its lock service): the change still
    // replaces the file in one step, only without waiting for another program's.
    if (errno == ENOLCK || errno == EOPNOTSUPP) return true;
    if (errno != EINVAL) return false;
    // A kernel without locks of open files.
    while (flock(fd, for_writing ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
}

int open_for_lock(const std::string& host, bool& for_writing) {
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for_writing = true;
  int fd = file_system().open(host.c_str(), O_RDWR | flags, 0);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    for_writing = false;
    fd = file_system().open(host.c_str(), O_RDONLY | flags, 0);
  }
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    file_system().close(fd);
    return -1;
  }
  return fd;
}

bool same_file(int fd, const std::string& host) {
  struct stat locked{};
  struct stat named{};
  return fstat(fd, &locked) == 0 && stat(host.c_str(), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// The files this program holds locked, so that clearing up after another program does not
// wait for a lock this one holds.
std::vector<std::pair<dev_t, ino_t>> held_files;

}  // namespace

bool FileLock::held_here(dev_t device, ino_t inode) {
  return std::find(held_files.begin(), held_files.end(), std::make_pair(device, inode)) !=
         held_files.end();
}

bool FileLock::acquire(const char* dos_path) {
  std::string host;
  if (dos_path == nullptr || *dos_path == '\0' || !map_dos_path(dos_path, host)) return false;
  return acquire_host(host);
}

bool FileLock::acquire_host(const std::string& host) {
  release();
  for (;;) {
    bool for_writing = false;
    const int fd = open_for_lock(host, for_writing);
    if (fd < 0) return false;
    if (!lock_whole_file(fd, for_writing)) {
      file_system().close(fd);
      return false;
    }
    if (same_file(fd, host)) {
      struct stat st{};
      fstat(fd, &st);
      fd_ = fd;
      device_ = st.st_dev;
      inode_ = st.st_ino;
      held_files.emplace_back(device_, inode_);
      return true;
    }
    // The holder before this one replaced the file: the new one is the one to lock.
    file_system().close(fd);
  }
}

void FileLock::release() {
  if (fd_ < 0) return;
  const auto at = std::find(held_files.begin(), held_files.end(), std::make_pair(device_, inode_));
  if (at != held_files.end()) held_files.erase(at);
  file_system().close(fd_);
  fd_ = -1;
}

}  // namespace kestro::platform
