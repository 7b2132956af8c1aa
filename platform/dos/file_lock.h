// An advisory lock on a file that several programs rewrite: one of them at a time holds it, from
// the moment it reads the file to the moment its new contents are in place, so that a second
// one waits and then reads the new file. Two kiosks that share one menu file over a network
// file system take the same lock.
#pragma once

#include <sys/types.h>

#include <string>

namespace kestro::platform {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits until the file that the DOS path names is locked for this holder alone, and makes sure
  // that the name still leads to the file locked (another holder may have put a new file in its
  // place meanwhile). False when the file cannot be opened.
  bool acquire(const char* dos_path);
  // The same for a host path.
  bool acquire_host(const std::string& host);
  void release();
  // This program holds the lock of the file with that device and inode, in some FileLock.
  static bool held_here(dev_t device, ino_t inode);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace kestro::platform
