/*
 * Carries file requests to the host: paths are mapped, files opened and checked, bytes moved in
 * full, and errno turned into a DOS code. Opening, reading, writing and closing go through the
 * fs() table; stat, fstat, access and fcntl go straight to the system.
 */
#include "platform/dos/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_files.h"

namespace kestro::platform {

std::string parent_of(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

namespace {

// DOS tells a missing file in an existing directory (2) from a missing directory (3).
int missing_code(const std::string& host) {
  // For a missing /d/a.txt the answer is 2 while /d is a directory, 3 otherwise.
  struct stat st{};
  return stat(parent_of(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound
                                                                         : kPathNotFound;
}

}  // namespace

int dos_error_from_errno(int e, const std::string& host) {
  switch (e) {
    case ENOENT: return missing_code(host);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EXDEV: return kNotSameDevice;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EIO: return kWriteFault;
    default: return kAccessDenied;
  }
}


int host_path_of(const char* dos_path, std::string& host) {
  if (dos_path == nullptr || *dos_path == '\0') return kFileNotFound;
  return map_dos_path(dos_path, host) ? 0 : kPathNotFound;
}

bool read_only(const std::string& host, const struct stat& st) {
  return (st.st_mode & 0222) == 0 || access(host.c_str(), W_OK) != 0;
}

int open_existing(const std::string& host, int flags, int& error) {
  const int fd = fs().open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    error = dos_error_from_errno(errno, host);
    return -1;
  }
  struct stat st{};
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  // Checked on the descriptor, so that the file judged is the one opened. The mode bits are tested
  // because the superuser can open even a 0444 file for writing.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && (st.st_mode & 0222) == 0)) {
    fs().close(fd);
    error = kAccessDenied;
    return -1;
  }
  // O_NONBLOCK was needed only so that opening a pipe does not wait.
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  error = 0;
  return fd;
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = fs().write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure, or the loop might never end. After a short write,
    // say 4 of 10 bytes, the next pass writes the other 6.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}


bool read_to_end(int fd, std::string& bytes) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = fs().read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // What was read before the failure stays in bytes.
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace kestro::platform
