/*
 * Copies permission bits between two files, reading them by name but setting them through an open
 * descriptor, so the file checked is the file changed.
 */
#include "platform/dos/file_mode.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/file_system.h"

namespace kestro::platform {

bool copy_permission_bits(const char* from_dos_path, const char* to_dos_path) {
  std::string from;
  std::string to;
  if (!map_dos_path(from_dos_path, from) || !map_dos_path(to_dos_path, to)) return false;
  struct stat model{};
  if (stat(from.c_str(), &model) != 0 || !S_ISREG(model.st_mode)) return false;
  // A symbolic link as the last name is refused, and O_NONBLOCK keeps a pipe from holding up the
  // open.
  const int fd = file_system().open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat copy{};
  bool ok = fstat(fd, &copy) == 0 && S_ISREG(copy.st_mode);
  if (ok) ok = file_system().fchmod(fd, model.st_mode & 07777) == 0;
  if (file_system().close(fd) != 0) ok = false;
  return ok;
}

}  // namespace kestro::platform
