/*
 * Opens, reads, writes and seeks DOS-style files on the host, and removes, renames or tests them
 * by DOS path. A path is first turned into a host path; dos_fopen then either opens the existing
 * file or hands "w" to open_replacement, whose handle takes writes until dos_fclose puts them in
 * place or dos_fdiscard drops them. Reads go through the handle's buffer, where the position is
 * buffer_start + next while the descriptor itself stands further on, at the end of what was read
 * ahead. Whatever moves one of these has to keep the others in step.
 */
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/dos_stream.h"
#include "platform/dos/host_files.h"
#include "platform/dos/replacement_journal.h"

namespace kestro::platform {

int dos_last_error() { return last_dos_error; }

namespace {

// Called once the buffer is used up: buffer_start moves past the old bytes before they are
// dropped, so after a first full read of 4096 it goes from 0 to 4096. At the end filled stays 0,
// so calling again moves nothing. After a failure it reads no more until the handle is closed.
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
  // The cast keeps a byte 0xFF at 255, apart from the -1 that means the end.
  return static_cast<unsigned char>(file->buffer[file->next++]);
}

}  // namespace

DosFile* dos_fopen(const char* dos_path, const char* mode, FileRole role) {
  std::string host;
  last_dos_error = host_path_of(dos_path, host);
  if (last_dos_error != 0) return nullptr;
  // A null mode becomes an empty one, which is refused below like any other unknown mode.
  const std::string m = mode == nullptr ? "" : mode;
  if (m == "w") return open_replacement(host, role);
  if (m != "r" && m != "rb" && m != "r+") {
    last_dos_error = kAccessDenied;
    return nullptr;
  }
  // A replacement that another program left half done is put right before anything reads it.
  recover_replacements(host, true);
  int error = 0;
  const int fd = open_existing(host, m == "r+" ? O_RDWR : O_RDONLY, error);
  if (fd < 0) {
    last_dos_error = error;
    return nullptr;
  }
  auto file = new DosFile;
  file->fd = fd;
  // dos_fsnapshot later compares against this state to notice a change since the open.
  fstat(fd, &file->opened);
  file->text = m != "rb";
  file->writes = m == "r+";
  last_dos_error = 0;
  return file;
}

namespace {

long long modified_ns(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

// The snapshot stays unknown unless size and modification time still match those at opening and
// every byte could be read.
FileSnapshot dos_fsnapshot(DosFile* file) {
  FileSnapshot snapshot;
  struct stat now{};
  if (file == nullptr || file->replacing || fstat(file->fd, &now) != 0 ||
      now.st_size != file->opened.st_size || modified_ns(now) != modified_ns(file->opened)) {
    return snapshot;
  }
  // FNV-1a over every byte, read where they lie without moving the file's own position.
  unsigned long long hash = 14695981039346656037ULL;
  char chunk[kBufferSize];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(file->fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return snapshot;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      hash = (hash ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ULL;
    }
    at += n;
  }
  // The file grew or shrank while it was being hashed, so the hash belongs to no single state of
  // it.
  if (at != now.st_size) return snapshot;
  snapshot = {.known = true, .size = at, .modified_ns = modified_ns(now), .hash = hash};
  return snapshot;
}

// The handle is freed even when closing fails, so it must not be used again after -1. For a
// replacement, -1 is how the caller learns that the new contents did not go in.
int dos_fclose(DosFile* file) {
  if (file == nullptr) return -1;
  bool ok = true;
  if (file->replacing) {
    ok = close_replacement(file);
  } else if (fs().close(file->fd) != 0) {
    ok = false;
  }
  delete file;
  return ok ? 0 : -1;
}

void dos_fdiscard(DosFile* file) {
  if (file == nullptr) return;
  if (file->replacing) {
    discard_replacement(file);
  } else {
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
    // The step back cannot pass the buffer's start: even if next_byte had to refill, it has just
    // advanced next to 1.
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
  // Nothing read means the end, but a size of 1 has room for the terminator only and yields an
  // empty string.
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
  // Each call can only shorten the run, so the nearest stop wins. With "ab\ncd\r" waiting, the CR
  // cuts 6 to 5 and the newline, itself included, cuts that to 3.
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

// Appends to bytes and returns how many were added. Plain runs are copied whole, and dos_fgetc
// handles what stops them: a CR, a Ctrl-Z or an empty buffer. From "ab\r\ncd" the run gives "ab",
// then dos_fgetc turns CR LF into a newline, and 3 is returned.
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

// Works like the string dos_fgets but does not stop at newlines. In text mode the count can be
// smaller than the bytes consumed, as each CR LF counts once.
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
    // Pending bytes go out once 4096 have gathered; an overwrite in place holds them all until
    // closing, since the old file must stay whole until then.
    if (!file->in_place && file->contents.size() >= kBufferSize && !flush_pending(file)) return 0;
    return size;
  }
  if (!file->writes) return 0;
  // Writing where reading stands: what was read ahead is given back first.
  const off_t at = file->buffer_start + static_cast<off_t>(file->next);
  file->buffer_start = at;
  file->next = file->filled = 0;
  // The descriptor stands after the bytes read ahead: with 4096 read and 10 consumed, it is moved
  // back from 4096 to 10 before writing.
  if (fs().lseek(file->fd, at, SEEK_SET) != at || !write_all(file->fd, bytes, size)) return 0;
  file->buffer_start += static_cast<off_t>(size);
  return size;
}

int dos_fputc(int ch, DosFile* file) {
  const char c = static_cast<char>(ch);
  // Masking returns 0xFF as 255, so that it is not taken for the failure value.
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

// Any origin other than 1 (current position) or 2 (end of file) counts from the start.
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
  // A target inside the buffer, its end included, only moves next; the descriptor already stands
  // at that end, so a following fill reads on correctly.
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
  // The new position may lie before the Ctrl-Z that ended the file, so reading is allowed again.
  file->at_end = false;
  return 0;
}

void dos_rewind(DosFile* file) { dos_fseek(file, 0, 0); }

bool dos_ferror(DosFile* file) { return file->failed; }

// May read from the file to find out. A failed read also gives true; dos_ferror tells the two
// apart.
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
  // A symbolic link is exempt, because unlink removes the link and not the file it leads to.
  if (!S_ISLNK(st.st_mode) && read_only(host, st)) return kAccessDenied;
  return fs().unlink(host.c_str()) == 0 ? 0 : dos_error_from_errno(errno, host);
}

int dos_rename(const char* old_path, const char* new_path) {
  std::string old_host;
  std::string new_host;
  if (const int error = host_path_of(old_path, old_host)) return error;
  // A new name that does not exist yet is normal, so a "file not found" here is reported as a bad
  // path.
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

bool dos_may_execute(const char* dos_path) {
  std::string host;
  struct stat st{};
  // Directories can carry execute bits too, hence the test for a regular file.
  return host_path_of(dos_path, host) == 0 && stat(host.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 && access(host.c_str(), X_OK) == 0;
}

// Asks about the file that document_target settles on, not the name given; a file that does not
// exist gives false.
bool dos_may_change(const char* dos_path) {
  std::string host;
  std::string target;
  struct stat st{};
  return host_path_of(dos_path, host) == 0 && document_target(host, target) &&
         stat(target.c_str(), &st) == 0 && !read_only(target, st);
}

int dos_test_open(const char* dos_path) {
  std::string host;
  if (const int error = host_path_of(dos_path, host)) return error;
  int error = 0;
  const int fd = open_existing(host, O_RDONLY, error);
  if (fd >= 0) fs().close(fd);
  return error;
}

}  // namespace kestro::platform
