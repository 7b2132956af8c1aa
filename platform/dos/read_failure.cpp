#include "platform/dos/read_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_files.h"

namespace kestro::platform {

int read_failure(const char* dos_path) {
  std::string host;
  if (dos_path == nullptr || *dos_path == '\0' || !map_dos_path(dos_path, host)) return ENOENT;
  // Opened as the file services open a file to read: without waiting on a device or a pipe.
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st{};
  const int error = fstat(fd, &st) != 0 ? errno : 0;
  close(fd);
  if (error != 0) return error;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
}

std::string read_failure_text(int failure) {
  if (failure == 0) return "";
  if (failure == kNotRegularFile) return "Not a regular file";
  return std::strerror(failure);
}

}  // namespace kestro::platform
