#include "platform/dos/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos/dos_stream.h"
#include "platform/dos/host_files.h"

namespace kestro::platform {

namespace {

// --- temporary files, removed on every way out

// The temporary files being written, in fixed slots that a signal handler can read.
constexpr int kTemporarySlots = 8;
char temporary_names[kTemporarySlots][PATH_MAX];
volatile std::sig_atomic_t temporary_used[kTemporarySlots];

int remember_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    if (temporary_used[slot]) continue;
    std::memcpy(temporary_names[slot], path.c_str(), path.size() + 1);
    temporary_used[slot] = 1;
    return slot;
  }
  return -1;
}

void forget_temporary(int slot) {
  if (slot >= 0) temporary_used[slot] = 0;
}

// A file being overwritten in place, with its old contents, which a signal handler writes back.
struct Overwrite {
  volatile std::sig_atomic_t active = 0;
  int fd = -1;
  const char* old = nullptr;
  size_t old_size = 0;
};
Overwrite overwrite;

void put_back_old_contents(int fd, const char* old, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, old + done, size - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (ftruncate(fd, static_cast<off_t>(size)) == 0) fsync(fd);
}

void remove_temporary_files_at_exit() { remove_temporary_files(); }

// Creates the file that will hold new contents, beside the file it replaces, with a name nobody
// else can have taken (O_EXCL), never through a symbolic link.
int create_beside(const std::string& host, std::string& temp, int& error) {
  static const bool cleaned_at_exit = std::atexit(remove_temporary_files_at_exit) == 0;
  static_cast<void>(cleaned_at_exit);
  const size_t slash = host.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
  // Cut so that the temporary name stays within the longest name a directory can hold.
  const std::string base = (slash == std::string::npos ? host : host.substr(slash + 1)).substr(0, 200);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    ++counter;
    const unsigned long tag = (static_cast<unsigned long>(getpid()) << 20) ^
                              (static_cast<unsigned long>(std::time(nullptr)) << 8) ^ counter;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".kestro-%08lx", tag & 0xFFFFFFFFUL);
    temp = dir + "." + base + suffix;
    const int fd = fs().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = dos_error_from_errno(errno, host);
      return -1;
    }
  }
  error = kAccessDenied;
  return -1;
}

// Where a symbolic link the user made leads: the name its own target has, relative to the
// link's directory where the target is relative.
bool own_link_target(const std::string& link, const struct stat& st, std::string& target) {
  if (st.st_uid != geteuid()) return false;
  char buffer[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return false;
  buffer[n] = '\0';
  target = buffer[0] == '/' ? std::string(buffer) : parent_of(link) + "/" + buffer;
  return true;
}

// Where a chain of symbolic links the user made leads: a shared file may be reached through
// more than one (a link to a link in a shared directory). False where a link on the way is
// somebody else's, or the chain goes round (as many links as the system follows).
bool own_link_chain_target(const std::string& link, std::string& target) {
  constexpr int kMostLinks = 40;
  std::string at = link;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat st{};
    // A link to nothing leads to the name where the file is to be made.
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = at;
      return links > 0;
    }
    std::string next;
    if (!own_link_target(at, st, next)) return false;
    at = next;
  }
  return false;
}

}  // namespace

void remove_temporary_files() {
  if (overwrite.active) {
    overwrite.active = 0;
    put_back_old_contents(overwrite.fd, overwrite.old, overwrite.old_size);
  }
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    if (!temporary_used[slot]) continue;
    unlink(temporary_names[slot]);
    temporary_used[slot] = 0;
  }
}

bool flush_pending(DosFile* file) {
  if (file->in_place || file->contents.empty()) return true;
  const bool ok = write_all(file->fd, file->contents.data(), file->contents.size());
  file->contents.clear();
  if (!ok) file->write_failed = true;
  return ok;
}

namespace {

// "w" on an existing regular file: the new contents are written beside it and renamed over it,
// unless that would change what the user has: another name of the same file (a hard link),
// an owner the program cannot give the new file, or a directory that may not be written
// while the file may. Then the file is overwritten in place once the room for the new
// contents is reserved.
bool replace_in_place(const std::string& host, const struct stat& st) {
  if (st.st_nlink > 1) return true;
  if (st.st_uid != geteuid() && geteuid() != 0) return true;
  return access(parent_of(host).c_str(), W_OK) != 0;
}

}  // namespace

DosFile* open_replacement(const std::string& host, FileRole role) {
  auto file = new DosFile;
  file->replacing = true;
  file->role = role;
  file->target = host;
  struct stat st{};
  bool exists = lstat(host.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // A link the user made leads to the file meant (a settings file shared by a link); any
    // other link, and every link at kt.bat, is replaced by the new file, never followed.
    std::string target;
    if (role == FileRole::document && own_link_chain_target(host, target)) {
      file->target = target;
      exists = stat(target.c_str(), &st) == 0;
    } else {
      exists = false;
    }
  }
  if (exists) {
    // The create of DOS fails on a file that may not be written; so does this one, rather than
    // let a rename put new contents in its place.
    if (!S_ISREG(st.st_mode) || read_only(file->target, st)) {
      last_dos_error = kAccessDenied;
      delete file;
      return nullptr;
    }
    file->keep = true;
    file->mode = st.st_mode & 07777;
    file->in_place = replace_in_place(file->target, st);
  }
  int error = 0;
  if (!file->in_place) {
    file->fd = create_beside(file->target, file->temp_path, error);
    if (file->fd < 0) {
      last_dos_error = error;
      delete file;
      return nullptr;
    }
    file->temp_slot = remember_temporary(file->temp_path);
    // Owner and group stay as they were where the user may give them (the superuser may).
    if (file->keep && fs().fchown(file->fd, st.st_uid, st.st_gid) != 0 &&
        fs().fchown(file->fd, static_cast<uid_t>(-1), st.st_gid) != 0 && st.st_uid != geteuid()) {
      // Renamed, the file would change hands: it is overwritten in place after all.
      fs().close(file->fd);
      fs().unlink(file->temp_path.c_str());
      forget_temporary(file->temp_slot);
      file->fd = -1;
      file->temp_slot = -1;
      file->in_place = true;
    }
  }
  last_dos_error = 0;
  return file;
}

// Overwrites the file itself. Its old contents are read first: whatever fails once the first

namespace {

// byte has changed, and a signal that ends the program meanwhile, puts them back.
bool close_in_place(DosFile* file) {
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | (file->role == FileRole::launch ? O_NOFOLLOW : 0);
  const int fd = fs().open(file->target.c_str(), flags, 0);
  if (fd < 0) {
    last_dos_error = dos_error_from_errno(errno, file->target);
    return false;
  }
  struct stat st{};
  std::string old;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char chunk[kBufferSize];
  while (ok) {
    const ssize_t n = fs().read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    old.append(chunk, static_cast<size_t>(n));
  }
  const auto new_size = static_cast<off_t>(file->contents.size());
  // A full disk must change nothing: the room is taken before a byte of the old file changes.
  if (ok && new_size > 0 && fs().reserve(fd, new_size) != 0) {
    if (ftruncate(fd, static_cast<off_t>(old.size())) != 0) {
      // The size the reservation gave stays; the old bytes are all still there.
    }
    ok = false;
  } else if (ok) {
    overwrite.fd = fd;
    overwrite.old = old.data();
    overwrite.old_size = old.size();
    overwrite.active = 1;
    ok = fs().lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, file->contents.data(), file->contents.size());
    if (ok) ok = fs().ftruncate(fd, new_size) == 0;
    if (ok && file->role == FileRole::document) ok = fs().fsync(fd) == 0;
    overwrite.active = 0;
    if (!ok) put_back_old_contents(fd, old.data(), old.size());
  }
  if (fs().close(fd) != 0) ok = false;
  if (!ok && last_dos_error == 0) last_dos_error = kAccessDenied;
  return ok;
}

bool close_renamed(DosFile* file) {
  bool ok = !file->write_failed && flush_pending(file);
  if (ok && file->keep) ok = fs().fchmod(file->fd, file->mode) == 0;
  // The menu, settings and message files reach the disk before they take the old one's place.
  if (ok && file->role == FileRole::document) ok = fs().fsync(file->fd) == 0;
  if (fs().close(file->fd) != 0) ok = false;
  // Renamed over an old file, ext4 first sends the new contents towards the disk, as if for a
  // document; kt.bat, which lives for one run, exchanges names with its old one instead, which
  // then goes. Should the old one not go, it comes back and the new one is not run, so that
  // nothing but kt.bat is left.
  if (ok && file->role == FileRole::launch &&
      fs().exchange(file->temp_path.c_str(), file->target.c_str()) == 0) {
    if (fs().unlink(file->temp_path.c_str()) != 0) {
      last_dos_error = dos_error_from_errno(errno, file->target);
      fs().rename(file->temp_path.c_str(), file->target.c_str());
      ok = false;
    }
  } else if (ok && fs().rename(file->temp_path.c_str(), file->target.c_str()) != 0) {
    last_dos_error = dos_error_from_errno(errno, file->target);
    ok = false;
  }
  if (!ok) fs().unlink(file->temp_path.c_str());
  forget_temporary(file->temp_slot);
  if (!ok && last_dos_error == 0) last_dos_error = kAccessDenied;
  return ok;
}

}  // namespace

bool close_replacement(DosFile* file) {
  last_dos_error = 0;
  return file->in_place ? close_in_place(file) : close_renamed(file);
}

void discard_replacement(DosFile* file) {
  if (file->in_place) return;
  fs().close(file->fd);
  fs().unlink(file->temp_path.c_str());
  forget_temporary(file->temp_slot);
}

}  // namespace kestro::platform
