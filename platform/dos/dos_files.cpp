#include "platform/dos/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/file_system.h"

namespace kestro::platform {

namespace {
int last_error = 0;

const FileSystem& fs() { return file_system(); }

std::string parent_of(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

// DOS tells a missing file in an existing directory (2) from a missing directory (3).
int missing_code(const std::string& host) {
  struct stat st{};
  return stat(parent_of(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound
                                                                         : kPathNotFound;
}

int dos_error_from_errno(int e, const std::string& host) {
  switch (e) {
    case ENOENT: return missing_code(host);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EXDEV: return kNotSameDevice;
    default: return kAccessDenied;
  }
}

// The host path of a DOS path, or the DOS error code when there is none.
int host_path_of(const char* dos_path, std::string& host) {
  if (dos_path == nullptr || *dos_path == '\0') return kFileNotFound;
  return map_dos_path(dos_path, host) ? 0 : kPathNotFound;
}

// A file without any write permission is read-only for everybody, the superuser too, as a file
// with the DOS read-only attribute is; any other file is read-only for a user who may not write it.
bool read_only(const std::string& host, const struct stat& st) {
  return (st.st_mode & 0222) == 0 || access(host.c_str(), W_OK) != 0;
}

// Opens an existing file without waiting on a device or a pipe. Only a regular file is one the
// system reads or writes: a directory, a pipe or a device is refused as DOS refuses a directory
// (access denied), and so is writing a read-only file. Returns the descriptor, or -1 with the
// DOS error code in error.
int open_existing(const std::string& host, int flags, int& error) {
  const int fd = fs().open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    error = dos_error_from_errno(errno, host);
    return -1;
  }
  struct stat st{};
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && (st.st_mode & 0222) == 0)) {
    fs().close(fd);
    error = kAccessDenied;
    return -1;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  error = 0;
  return fd;
}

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

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = fs().write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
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

constexpr size_t kBufferSize = 4096;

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

// An open file: a descriptor with a buffer of its own. A replacement ("w") is written in full
// before anything of the old file changes.
struct DosFile {
  int fd = -1;
  bool text = true;     // CR LF reads as LF and a Ctrl-Z ends the file
  bool writes = false;  // "r+": writes go to the file at the current position
  bool at_end = false;  // a Ctrl-Z was read: the file ends there
  bool failed = false;  // a read or a seek failed: what follows cannot be trusted
  // Reading: buffer[next, filled) are the bytes at file offsets from buffer_start + next on.
  char buffer[kBufferSize];
  size_t next = 0, filled = 0;
  off_t buffer_start = 0;
  // Replacing.
  bool replacing = false;
  bool in_place = false;    // the new contents overwrite the file itself (see dos_fopen)
  bool write_failed = false;
  FileRole role = FileRole::document;
  std::string target;       // the host file that gets the new contents
  std::string temp_path;
  int temp_slot = -1;
  bool keep = false;        // an existing file is replaced: its mode, owner and group stay
  mode_t mode = 0;
  std::string contents;     // what an overwrite in place will write; pending writes otherwise
};

int dos_last_error() { return last_error; }

namespace {

bool fill(DosFile* file) {
  file->buffer_start += static_cast<off_t>(file->filled);
  file->next = file->filled = 0;
  if (file->failed) return false;
  for (;;) {
    const ssize_t n = fs().read(file->fd, file->buffer, sizeof file->buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file->failed = true;
    if (n <= 0) return false;
    file->filled = static_cast<size_t>(n);
    return true;
  }
}

// The next byte as it is on disk, or -1 at the end.
int next_byte(DosFile* file) {
  if (file->next == file->filled && !fill(file)) return -1;
  return static_cast<unsigned char>(file->buffer[file->next++]);
}

bool flush_pending(DosFile* file) {
  if (file->in_place || file->contents.empty()) return true;
  const bool ok = write_all(file->fd, file->contents.data(), file->contents.size());
  file->contents.clear();
  if (!ok) file->write_failed = true;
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
      last_error = kAccessDenied;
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
      last_error = error;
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
  last_error = 0;
  return file;
}

// Overwrites the file itself. Its old contents are read first: whatever fails once the first
// byte has changed, and a signal that ends the program meanwhile, puts them back.
bool close_in_place(DosFile* file) {
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | (file->role == FileRole::launch ? O_NOFOLLOW : 0);
  const int fd = fs().open(file->target.c_str(), flags, 0);
  if (fd < 0) {
    last_error = dos_error_from_errno(errno, file->target);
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
  if (!ok && last_error == 0) last_error = kAccessDenied;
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
      last_error = dos_error_from_errno(errno, file->target);
      fs().rename(file->temp_path.c_str(), file->target.c_str());
      ok = false;
    }
  } else if (ok && fs().rename(file->temp_path.c_str(), file->target.c_str()) != 0) {
    last_error = dos_error_from_errno(errno, file->target);
    ok = false;
  }
  if (!ok) fs().unlink(file->temp_path.c_str());
  forget_temporary(file->temp_slot);
  if (!ok && last_error == 0) last_error = kAccessDenied;
  return ok;
}

}  // namespace

DosFile* dos_fopen(const char* dos_path, const char* mode, FileRole role) {
  std::string host;
  last_error = host_path_of(dos_path, host);
  if (last_error != 0) return nullptr;
  const std::string m = mode == nullptr ? "" : mode;
  if (m == "w") return open_replacement(host, role);
  if (m != "r" && m != "rb" && m != "r+") {
    last_error = kAccessDenied;
    return nullptr;
  }
  int error = 0;
  const int fd = open_existing(host, m == "r+" ? O_RDWR : O_RDONLY, error);
  if (fd < 0) {
    last_error = error;
    return nullptr;
  }
  auto file = new DosFile;
  file->fd = fd;
  file->text = m != "rb";
  file->writes = m == "r+";
  last_error = 0;
  return file;
}

int dos_fclose(DosFile* file) {
  if (file == nullptr) return -1;
  bool ok = true;
  if (file->replacing) {
    last_error = 0;
    ok = file->in_place ? close_in_place(file) : close_renamed(file);
  } else if (fs().close(file->fd) != 0) {
    ok = false;
  }
  delete file;
  return ok ? 0 : -1;
}

void dos_fdiscard(DosFile* file) {
  if (file == nullptr) return;
  if (file->replacing && !file->in_place) {
    fs().close(file->fd);
    fs().unlink(file->temp_path.c_str());
    forget_temporary(file->temp_slot);
  } else if (!file->replacing) {
    fs().close(file->fd);
  }
  delete file;
}

// Text mode: CR LF reads as LF, a Ctrl-Z ends the file.
int dos_fgetc(DosFile* file) {
  if (file->at_end || file->replacing) return -1;
  const int c = next_byte(file);
  if (c < 0 || !file->text) return c;
  if (c == 0x1A) {
    file->at_end = true;
    return -1;
  }
  if (c == '\r') {
    const int next = next_byte(file);
    if (next == '\n') return '\n';
    if (next >= 0) --file->next;  // the byte stays to be read next
  }
  return c;
}

char* dos_fgets(char* buffer, int size, DosFile* file) {
  if (size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    const int c = dos_fgetc(file);
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0 && size > 1) return nullptr;
  buffer[n] = '\0';
  return buffer;
}

namespace {

// How many of the bytes waiting in the buffer, at most max, text mode passes on as they are:
// up to a CR or a Ctrl-Z, which are read alone, and with to_line_end up to and including a
// newline. The caller takes them from file->buffer + file->next.
size_t plain_run(const DosFile* file, size_t max, bool to_line_end) {
  if (file->at_end || file->replacing || file->next >= file->filled) return 0;
  const char* from = file->buffer + file->next;
  size_t run = std::min(max, file->filled - file->next);
  auto stop_at = [&](char c, size_t after) {
    if (const void* hit = std::memchr(from, c, run)) {
      run = static_cast<size_t>(static_cast<const char*>(hit) - from) + after;
    }
  };
  if (file->text) {
    stop_at('\r', 0);
    stop_at(0x1A, 0);
  }
  if (to_line_end) stop_at('\n', 1);
  return run;
}

}  // namespace

size_t dos_fgets(std::string& bytes, size_t max, DosFile* file) {
  size_t done = 0;
  while (done < max) {
    const size_t run = plain_run(file, max - done, true);
    bytes.append(file->buffer + file->next, run);
    file->next += run;
    done += run;
    if (run > 0 && bytes.back() == '\n') break;
    if (done == max) break;
    const int c = dos_fgetc(file);
    if (c < 0) break;
    bytes += static_cast<char>(c);
    ++done;
    if (c == '\n') break;
  }
  return done;
}

size_t dos_fread(void* buffer, size_t size, DosFile* file) {
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < size) {
    const size_t run = plain_run(file, size - done, false);
    std::memcpy(out + done, file->buffer + file->next, run);
    file->next += run;
    done += run;
    if (done == size) break;
    const int c = dos_fgetc(file);
    if (c < 0) break;
    out[done++] = static_cast<char>(c);
  }
  return done;
}

size_t dos_fwrite(const void* data, size_t size, DosFile* file) {
  const auto* bytes = static_cast<const char*>(data);
  if (file->replacing) {
    if (file->write_failed) return 0;
    file->contents.append(bytes, size);
    if (!file->in_place && file->contents.size() >= kBufferSize && !flush_pending(file)) return 0;
    return size;
  }
  if (!file->writes) return 0;
  // Writing where reading stands: what was read ahead is given back first.
  const off_t at = file->buffer_start + static_cast<off_t>(file->next);
  file->buffer_start = at;
  file->next = file->filled = 0;
  if (fs().lseek(file->fd, at, SEEK_SET) != at || !write_all(file->fd, bytes, size)) return 0;
  file->buffer_start += static_cast<off_t>(size);
  return size;
}

int dos_fputc(int ch, DosFile* file) {
  const char c = static_cast<char>(ch);
  return dos_fwrite(&c, 1, file) == 1 ? (ch & 0xFF) : -1;
}

int dos_fputs(const char* text, DosFile* file) {
  const size_t n = std::strlen(text);
  return dos_fwrite(text, n, file) == n ? 0 : -1;
}

long dos_ftell(DosFile* file) {
  if (file->replacing) return static_cast<long>(file->contents.size());
  return static_cast<long>(file->buffer_start + static_cast<off_t>(file->next));
}

int dos_fseek(DosFile* file, long offset, int origin) {
  if (file->replacing) return -1;
  off_t base = 0;
  if (origin == 1) base = file->buffer_start + static_cast<off_t>(file->next);
  if (origin == 2) {
    struct stat st{};
    if (fstat(file->fd, &st) != 0) return -1;
    base = st.st_size;
  }
  const off_t at = base + offset;
  if (at < 0) return -1;
  if (at >= file->buffer_start && at <= file->buffer_start + static_cast<off_t>(file->filled)) {
    file->next = static_cast<size_t>(at - file->buffer_start);
  } else {
    if (fs().lseek(file->fd, at, SEEK_SET) != at) {
      file->failed = true;
      return -1;
    }
    file->buffer_start = at;
    file->next = file->filled = 0;
  }
  file->at_end = false;
  return 0;
}

void dos_rewind(DosFile* file) { dos_fseek(file, 0, 0); }

bool dos_ferror(DosFile* file) { return file->failed; }

bool dos_feof(DosFile* file) {
  if (file->at_end) return true;
  if (file->next < file->filled) return false;
  if (!fill(file)) return true;
  return false;
}

// A file the user may not write is protected as a read-only file is on DOS: it can be neither
// deleted nor renamed, so that no way round its permissions remains.
int dos_remove(const char* dos_path) {
  std::string host;
  if (const int error = host_path_of(dos_path, host)) return error;
  struct stat st{};
  if (lstat(host.c_str(), &st) != 0) return dos_error_from_errno(errno, host);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  if (!S_ISLNK(st.st_mode) && read_only(host, st)) return kAccessDenied;
  return fs().unlink(host.c_str()) == 0 ? 0 : dos_error_from_errno(errno, host);
}

int dos_rename(const char* old_path, const char* new_path) {
  std::string old_host;
  std::string new_host;
  if (const int error = host_path_of(old_path, old_host)) return error;
  if (const int error = host_path_of(new_path, new_host)) return error == kFileNotFound ? kPathNotFound : error;
  struct stat st{};
  if (lstat(old_host.c_str(), &st) != 0) return dos_error_from_errno(errno, old_host);
  if (S_ISREG(st.st_mode) && read_only(old_host, st)) return kAccessDenied;
  // DOS never renames over an existing name.
  if (renameat2(AT_FDCWD, old_host.c_str(), AT_FDCWD, new_host.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno == EEXIST) return kAccessDenied;
  if (errno != EINVAL && errno != ENOSYS) return dos_error_from_errno(errno, new_host);
  // A file system without the no-replace rename: test, then rename.
  if (lstat(new_host.c_str(), &st) == 0) return kAccessDenied;
  return fs().rename(old_host.c_str(), new_host.c_str()) == 0 ? 0 : dos_error_from_errno(errno, new_host);
}

int dos_test_open(const char* dos_path) {
  std::string host;
  if (const int error = host_path_of(dos_path, host)) return error;
  int error = 0;
  const int fd = open_existing(host, O_RDONLY, error);
  if (fd >= 0) fs().close(fd);
  return error;
}

// --- directory search

namespace {

struct FoundEntry {
  std::string name;
  uint8_t attribute;
};

struct Search {
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// DOS wildcards, letter case ignored: ? one character, * any run.
bool wildcard_match(const char* pattern, const char* name) {
  for (; *pattern != '\0'; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (wildcard_match(pattern + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*name == '\0' || (*pattern != '?' && upper(*pattern) != upper(*name))) return false;
  }
  return *name == '\0';
}

// *.* names every entry, and NAME.* a name without an extension too, as on DOS.
bool name_matches(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  if (wildcard_match(pattern.c_str(), name.c_str())) return true;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos) {
    return wildcard_match(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  }
  return false;
}

// The drive whose root a DOS path starts from: its letter, or the current drive.
int drive_of(const std::string& dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') return (dos_path[0] & ~0x20) - 'A';
  return drive_table().current_drive;
}

bool is_drive_root(const struct stat& dir, int drive) {
  if (drive < 0 || drive >= 26 || drive_table().drive_root[drive].empty()) return false;
  struct stat root{};
  return stat(drive_table().drive_root[drive].c_str(), &root) == 0 && root.st_dev == dir.st_dev &&
         root.st_ino == dir.st_ino;
}

// Reads a directory's entries that the pattern and the mask select, sorted by name.
int list_directory(const std::string& dos_dir, const std::string& name_pattern, uint8_t mask,
                   std::vector<FoundEntry>& found) {
  std::string host;
  if (!map_dos_path(dos_dir, host)) return kPathNotFound;
  if (host.empty()) host.assign(1, '.');
  const int dir_fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return kPathNotFound;
  struct stat dir_st{};
  DIR* dir = fstat(dir_fd, &dir_st) == 0 ? fdopendir(dir_fd) : nullptr;
  if (dir == nullptr) {
    close(dir_fd);
    return kPathNotFound;
  }
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !name_matches(name_pattern, name)) continue;
    uint8_t attribute = name[0] == '.' ? kAttrHidden : 0;
    if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
      struct stat st{};
      // Only a real directory on the same file system counts: a walk neither loops through a
      // link nor wanders into another mount.
      if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
          st.st_dev == dir_st.st_dev) {
        attribute |= kAttrDirectory;
      }
    }
    if ((attribute & kAttrHidden) != 0 && (mask & kAttrHidden) == 0) continue;
    if ((attribute & kAttrDirectory) != 0 && (mask & kAttrDirectory) == 0) continue;
    found.push_back({name, attribute});
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  // A subdirectory lists itself and its parent first; the root of a drive has neither.
  if ((mask & kAttrDirectory) != 0 && name_matches(name_pattern, ".") &&
      !is_drive_root(dir_st, drive_of(dos_dir))) {
    found.insert(found.begin(), {{".", kAttrDirectory}, {"..", kAttrDirectory}});
  }
  return 0;
}

void fill_record(FindRecord& record, const FoundEntry& entry) {
  record.attribute = entry.attribute;
  const size_t n = std::min(entry.name.size(), sizeof record.name - 1);
  std::memcpy(record.name, entry.name.data(), n);
  record.name[n] = '\0';
}

}  // namespace

int dos_find_first(const char* pattern, uint8_t mask, FindRecord& record) {
  dos_find_close(record);
  const std::string p = pattern == nullptr ? "" : pattern;
  const size_t cut = p.find_last_of("\\/");
  std::string dir;
  std::string name;
  if (cut != std::string::npos) {
    dir = p.substr(0, cut + 1);
    name = p.substr(cut + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    dir = p.substr(0, 2);
    name = p.substr(2);
  } else {
    name = p;
  }
  if (name.empty()) return kNoMoreFiles;
  auto search = new Search;
  if (const int error = list_directory(dir, name, mask, search->entries)) {
    delete search;
    return error;
  }
  if (search->entries.empty()) {
    delete search;
    return kNoMoreFiles;
  }
  record.search = search;
  return dos_find_next(record);
}

int dos_find_next(FindRecord& record) {
  auto search = static_cast<Search*>(record.search);
  if (search == nullptr) return kNoMoreFiles;
  if (search->next >= search->entries.size()) {
    dos_find_close(record);
    return kNoMoreFiles;
  }
  fill_record(record, search->entries[search->next++]);
  return 0;
}

void dos_find_close(FindRecord& record) {
  delete static_cast<Search*>(record.search);
  record.search = nullptr;
}

}  // namespace kestro::platform
