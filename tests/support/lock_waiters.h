// Whether a lock holder of the file is waiting for its lock, as the kernel lists the locks in
// /proc/locks: a line with "->" names a waiter, with the device and inode of the file.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kestro::testing {

inline bool lock_list_readable() { return std::ifstream("/proc/locks").good(); }

inline bool someone_waits_for_lock(const std::filesystem::path& file) {
  struct stat st{};
  if (stat(file.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

// Waits until a holder waits for the file's lock; false when none does within ten seconds.
inline bool wait_for_lock_waiter(const std::filesystem::path& file) {
  for (int i = 0; i < 10000; ++i) {
    if (someone_waits_for_lock(file)) return true;
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace kestro::testing
