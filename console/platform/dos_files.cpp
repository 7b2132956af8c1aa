#include "console/platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace kestro::platform {

namespace {
int last_error = 0;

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

// Opens an existing file without waiting on a device or a pipe; a directory is refused as DOS
// refuses it (access denied), and so is writing a read-only file. Returns the descriptor, or -1
// with the DOS error code in error.
int open_existing(const std::string& host, int flags, int& error) {
  const int fd = open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = dos_error_from_errno(errno, host);
    return -1;
  }
  struct stat st{};
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (writing && (st.st_mode & 0222) == 0)) {
    close(fd);
    error = kAccessDenied;
    return -1;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  error = 0;
  return fd;
}

// Creates the file that will hold new contents, beside the file it replaces, with a name nobody
// else can have taken (O_EXCL); a new file gets the permissions the user's umask allows.
int create_beside(const std::string& host, std::string& temp, int& error) {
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
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = dos_error_from_errno(errno, host);
      return -1;
    }
  }
  error = kAccessDenied;
  return -1;
}
}  // namespace

struct DosFile {
  FILE* stream = nullptr;
  bool writing_new = false;  // "w": contents go to temp_path, renamed over host_path at close
  bool write_failed = false;
  bool at_end = false;       // a Ctrl-Z was read: the file ends there
  bool keep_mode = false;    // an existing file is replaced: its permission bits stay
  mode_t mode = 0;
  std::string host_path;
  std::string temp_path;
};

int dos_last_error() { return last_error; }

DosFile* dos_fopen(const char* dos_path, const char* mode) {
  std::string host;
  last_error = host_path_of(dos_path, host);
  if (last_error != 0) return nullptr;
  const std::string m = mode == nullptr ? "" : mode;
  if (m != "r" && m != "r+" && m != "w") {
    last_error = kAccessDenied;
    return nullptr;
  }
  auto file = new DosFile;
  file->host_path = host;
  int error = 0;
  int fd = -1;
  if (m == "w") {
    struct stat st{};
    if (lstat(host.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      // The create of DOS fails on a file that may not be written; so does this one, rather than
      // let the rename put new contents in its place.
      if (!S_ISREG(st.st_mode) || read_only(host, st)) {
        last_error = kAccessDenied;
        delete file;
        return nullptr;
      }
      file->keep_mode = true;
      file->mode = st.st_mode & 0777;
    }
    fd = create_beside(host, file->temp_path, error);
    if (fd >= 0 && file->keep_mode) {
      // Keeps the group where the user may; the owner becomes the user, as with any new file.
      const int kept_group = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      static_cast<void>(kept_group);
    }
    file->writing_new = true;
  } else {
    fd = open_existing(host, m == "r+" ? O_RDWR : O_RDONLY, error);
  }
  if (fd >= 0) {
    file->stream = fdopen(fd, m == "r" ? "rb" : m == "r+" ? "r+b" : "wb");
    if (file->stream == nullptr) {
      close(fd);
      if (file->writing_new) unlink(file->temp_path.c_str());
      error = kTooManyOpenFiles;
    }
  }
  if (file->stream == nullptr) {
    last_error = error;
    delete file;
    return nullptr;
  }
  last_error = 0;
  return file;
}

int dos_fclose(DosFile* file) {
  if (file == nullptr) return -1;
  int result = 0;
  if (file->writing_new) {
    last_error = 0;
    const int fd = fileno(file->stream);
    bool ok = !file->write_failed && std::fflush(file->stream) == 0 && std::ferror(file->stream) == 0;
    if (ok && file->keep_mode) ok = fchmod(fd, file->mode) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (std::fclose(file->stream) != 0) ok = false;
    if (ok && std::rename(file->temp_path.c_str(), file->host_path.c_str()) != 0) {
      last_error = dos_error_from_errno(errno, file->host_path);
      ok = false;
    }
    if (!ok) {
      unlink(file->temp_path.c_str());
      if (last_error == 0) last_error = kAccessDenied;
      result = -1;
    }
  } else if (std::fclose(file->stream) != 0) {
    result = -1;
  }
  delete file;
  return result;
}

// Text mode: CR LF reads as LF, a Ctrl-Z ends the file.
int dos_fgetc(DosFile* file) {
  if (file->at_end) return -1;
  const int c = std::fgetc(file->stream);
  if (c == EOF) return -1;
  if (c == 0x1A) {
    file->at_end = true;
    return -1;
  }
  if (c == '\r') {
    const int next = std::fgetc(file->stream);
    if (next == '\n') return '\n';
    if (next == EOF) {
      // The CR is still a character of its own; the end is reported by the next read.
      if (std::ferror(file->stream) == 0) std::clearerr(file->stream);
    } else {
      std::ungetc(next, file->stream);
    }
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

int dos_fputc(int ch, DosFile* file) {
  if (std::fputc(ch, file->stream) == EOF) {
    file->write_failed = true;
    return -1;
  }
  return ch & 0xFF;
}

int dos_fputs(const char* text, DosFile* file) {
  if (std::fputs(text, file->stream) == EOF) {
    file->write_failed = true;
    return -1;
  }
  return 0;
}

long dos_ftell(DosFile* file) { return std::ftell(file->stream); }

int dos_fseek(DosFile* file, long offset, int origin) {
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (std::fseek(file->stream, offset, whence) != 0) return -1;
  file->at_end = false;
  return 0;
}

void dos_rewind(DosFile* file) { dos_fseek(file, 0, 0); }

bool dos_feof(DosFile* file) { return file->at_end || std::feof(file->stream) != 0; }

// A file the user may not write is protected as a read-only file is on DOS: it can be neither
// deleted nor renamed, so that no way round its permissions remains.
int dos_remove(const char* dos_path) {
  std::string host;
  if (const int error = host_path_of(dos_path, host)) return error;
  struct stat st{};
  if (lstat(host.c_str(), &st) != 0) return dos_error_from_errno(errno, host);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  if (!S_ISLNK(st.st_mode) && read_only(host, st)) return kAccessDenied;
  return unlink(host.c_str()) == 0 ? 0 : dos_error_from_errno(errno, host);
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
  return std::rename(old_host.c_str(), new_host.c_str()) == 0 ? 0 : dos_error_from_errno(errno, new_host);
}

int dos_test_open(const char* dos_path) {
  std::string host;
  if (const int error = host_path_of(dos_path, host)) return error;
  int error = 0;
  const int fd = open_existing(host, O_RDONLY, error);
  if (fd >= 0) close(fd);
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
