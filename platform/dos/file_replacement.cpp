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

#include "platform/dos/dos_state.h"
#include "platform/dos/dos_stream.h"
#include "platform/dos/host_files.h"
#include "platform/dos/replacement_journal.h"

namespace kestro::platform {

namespace {

// --- temporary files, removed on every way out

// The temporary files being written, in fixed slots that a signal handler can read.
constexpr int kTemporarySlots = 8;
char temporary_names[kTemporarySlots][PATH_MAX];
volatile std::sig_atomic_t temporary_used[kTemporarySlots];

}  // namespace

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

namespace {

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
// else can have taken (O_EXCL), never through a symbolic link, readable by its user alone until
// it takes the old one's place.
int create_beside(const std::string& host, std::string& temp, int& error) {
  static const bool cleaned_at_exit = std::atexit(remove_temporary_files_at_exit) == 0;
  static_cast<void>(cleaned_at_exit);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    ++counter;
    const auto tag = static_cast<unsigned>((static_cast<unsigned long>(std::time(nullptr)) << 8) ^ counter);
    temp = temporary_name(host, tag);
    const int fd = fs().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
  if (!ok) {
    file->write_failed = true;
    file->error = dos_error_from_errno(errno, file->target);
  }
  return ok;
}

namespace {

// Keeps the reason of the first step of a replacement that failed.
bool noted(bool ok, const std::string& host) {
  if (!ok && last_dos_error == 0) last_dos_error = dos_error_from_errno(errno, host);
  return ok;
}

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

DosFile* refused(DosFile* file, int error) {
  last_dos_error = error;
  if (file->role == FileRole::document) dos_state.replacement_failure = error;
  delete file;
  return nullptr;
}

// Where the new contents go: the file the name reaches through the user's own links. A link
// of anybody else's at a document is neither followed nor replaced, so that the file stays
// as its owner made it; at kt.bat the link itself is replaced.
bool find_target(DosFile* file, const std::string& host, struct stat& st, bool& exists) {
  exists = lstat(host.c_str(), &st) == 0;
  if (!exists || !S_ISLNK(st.st_mode)) return true;
  if (file->role == FileRole::launch) {
    exists = false;
    return true;
  }
  std::string target;
  if (!own_link_chain_target(host, target)) return false;
  file->target = target;
  exists = stat(target.c_str(), &st) == 0;
  return true;
}

}  // namespace

DosFile* open_replacement(const std::string& host, FileRole role) {
  recover_replacements(host, true);
  auto file = new DosFile;
  file->replacing = true;
  file->role = role;
  file->target = host;
  struct stat st{};
  bool exists = false;
  if (!find_target(file, host, st, exists)) return refused(file, kAccessDenied);
  if (exists) {
    // The create of DOS fails on a file that may not be written; so does this one, rather than
    // let a rename put new contents in its place.
    if (!S_ISREG(st.st_mode) || read_only(file->target, st)) return refused(file, kAccessDenied);
    file->keep = true;
    file->mode = st.st_mode & 07777;
    file->in_place = replace_in_place(file->target, st);
  }
  int error = 0;
  if (!file->in_place) {
    file->fd = create_beside(file->target, file->temp_path, error);
    if (file->fd < 0) return refused(file, error);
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

namespace {



// Writes the new contents over the old, once the room for them is taken, so that a full disk
// changes nothing. A failure, and a signal that ends the program meanwhile, puts the old bytes
// back; a kill leaves the journal that does.
bool overwrite_with(DosFile* file, int fd, const std::string& old) {
  const auto new_size = static_cast<off_t>(file->contents.size());
  if (new_size > 0) {
    const int reserve_error = fs().reserve(fd, new_size);
    if (reserve_error != 0) {
      errno = reserve_error;
      noted(false, file->target);
      // The size the reservation gave is taken back; the old bytes are all still there.
      put_back_old_contents(fd, old.data(), old.size());
      return false;
    }
  }
  overwrite.fd = fd;
  overwrite.old = old.data();
  overwrite.old_size = old.size();
  overwrite.active = 1;
  bool ok = noted(fs().lseek(fd, 0, SEEK_SET) == 0, file->target) &&
            noted(write_all(fd, file->contents.data(), file->contents.size()), file->target) &&
            noted(fs().ftruncate(fd, new_size) == 0, file->target);
  if (ok && file->role == FileRole::document) ok = noted(fs().fsync(fd) == 0, file->target);
  overwrite.active = 0;
  if (!ok) put_back_old_contents(fd, old.data(), old.size());
  return ok;
}

// Overwrites the file itself. A document's old bytes go to its journal first, which goes last.
bool close_in_place(DosFile* file) {
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | (file->role == FileRole::launch ? O_NOFOLLOW : 0);
  const int fd = fs().open(file->target.c_str(), flags, 0);
  if (!noted(fd >= 0, file->target)) return false;
  struct stat st{};
  std::string old;
  std::string journal;
  int journal_slot = -1;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && noted(read_to_end(fd, old), file->target);
  if (ok && file->role == FileRole::document) {
    ok = noted(write_journal(file->target, st, old, journal, journal_slot), file->target);
  }
  if (ok) ok = overwrite_with(file, fd, old);
  if (ok && !journal.empty() && !noted(fs().unlink(journal.c_str()) == 0, file->target)) {
    // A journal left behind would give the old file back: the old file it is, now.
    put_back_old_contents(fd, old.data(), old.size());
    ok = false;
  }
  if (!ok && !journal.empty()) fs().unlink(journal.c_str());
  forget_temporary(journal_slot);
  if (!noted(fs().close(fd) == 0, file->target)) ok = false;
  return ok;
}

// The permission bits the new file takes: the old file's, kt.bat's own (its user's alone), or
// those a new file gets.
mode_t new_file_mode(const DosFile* file) {
  if (file->role == FileRole::launch) return 0600;
  if (file->keep) return file->mode;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool close_renamed(DosFile* file) {
  if (file->write_failed) last_dos_error = file->error;
  bool ok = !file->write_failed && flush_pending(file);
  if (!ok && last_dos_error == 0) last_dos_error = file->error;
  if (ok) ok = noted(fs().fchmod(file->fd, new_file_mode(file)) == 0, file->target);
  // The menu, settings and message files reach the disk before they take the old one's place.
  if (ok && file->role == FileRole::document) ok = noted(fs().fsync(file->fd) == 0, file->target);
  if (!noted(fs().close(file->fd) == 0, file->target)) ok = false;
  // Renamed over an old file, ext4 first sends the new contents towards the disk, as if for a
  // document; kt.bat, which lives for one run, exchanges names with its old one instead, which
  // then goes. Should the old one not go, it comes back and the new one is not run, so that
  // nothing but kt.bat is left.
  if (ok && file->role == FileRole::launch &&
      fs().exchange(file->temp_path.c_str(), file->target.c_str()) == 0) {
    if (!noted(fs().unlink(file->temp_path.c_str()) == 0, file->target)) {
      fs().rename(file->temp_path.c_str(), file->target.c_str());
      ok = false;
    }
  } else if (ok) {
    ok = noted(fs().rename(file->temp_path.c_str(), file->target.c_str()) == 0, file->target);
  }
  if (!ok) fs().unlink(file->temp_path.c_str());
  forget_temporary(file->temp_slot);
  return ok;
}

}  // namespace

bool close_replacement(DosFile* file) {
  last_dos_error = 0;
  const bool ok = file->in_place ? close_in_place(file) : close_renamed(file);
  if (!ok && last_dos_error == 0) last_dos_error = kAccessDenied;
  if (!ok && file->role == FileRole::document) dos_state.replacement_failure = last_dos_error;
  return ok;
}

void discard_replacement(DosFile* file) {
  if (file->in_place) return;
  fs().close(file->fd);
  fs().unlink(file->temp_path.c_str());
  forget_temporary(file->temp_slot);
}

int replacement_failure() { return dos_state.replacement_failure; }
void clear_replacement_failure() { dos_state.replacement_failure = 0; }

std::string could_not_be_written(const std::string& what, int error) {
  const char* why = "permission was denied";
  if (error == kDiskFull) why = "the disk is full";
  if (error == kWriteFault) why = "the disk reported an error";
  return what + " could not be written: " + why + ".";
}

}  // namespace kestro::platform
