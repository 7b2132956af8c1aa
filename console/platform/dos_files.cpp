#include "console/platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace kestro::platform {

namespace {
int last_error = 0;

int dos_error_from_errno(int e) {
  switch (e) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    default: return kAccessDenied;
  }
}
}  // namespace

struct DosFile {
  FILE* stream = nullptr;
  bool writing_new = false;  // "w": contents go to temp_path, renamed over host_path at close
  bool write_failed = false;
  bool at_end = false;       // a Ctrl-Z was read: the file ends there
  std::string host_path;
  std::string temp_path;
  mode_t mode = 0644;
};

int dos_last_error() { return last_error; }

DosFile* dos_fopen(const char* dos_path, const char* mode) {
  std::string host;
  if (dos_path == nullptr || *dos_path == '\0' || !map_dos_path(dos_path, host)) {
    last_error = kPathNotFound;
    return nullptr;
  }
  auto file = new DosFile;
  file->host_path = host;
  const std::string m = mode;
  if (m == "w") {
    struct stat st{};
    if (lstat(host.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && access(host.c_str(), W_OK) != 0)) {
        last_error = kAccessDenied;
        delete file;
        return nullptr;
      }
      if (!S_ISLNK(st.st_mode)) file->mode = st.st_mode & 07777;
    }
    const size_t slash = host.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
    const std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    std::string temp = dir + "/." + base + ".kestro-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      last_error = dos_error_from_errno(errno);
      delete file;
      return nullptr;
    }
    file->stream = fdopen(fd, "wb");
    file->temp_path = temp;
    file->writing_new = true;
  } else {
    const int flags = (m == "r+" ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const int fd = open(host.c_str(), flags);
    struct stat st{};
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
      close(fd);
      last_error = kAccessDenied;
      delete file;
      return nullptr;
    }
    if (fd < 0) {
      last_error = dos_error_from_errno(errno);
      delete file;
      return nullptr;
    }
    file->stream = fdopen(fd, m == "r+" ? "r+b" : "rb");
  }
  if (file->stream == nullptr) {
    last_error = kTooManyOpenFiles;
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
    const bool ok = !file->write_failed && std::fflush(file->stream) == 0 &&
                    fchmod(fileno(file->stream), file->mode) == 0 && fsync(fileno(file->stream)) == 0;
    if (std::fclose(file->stream) != 0 || !ok ||
        std::rename(file->temp_path.c_str(), file->host_path.c_str()) != 0) {
      unlink(file->temp_path.c_str());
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
  int c = std::fgetc(file->stream);
  if (c == 0x1A) {
    file->at_end = true;
    return -1;
  }
  if (c == '\r') {
    const int next = std::fgetc(file->stream);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file->stream);
  }
  return c == EOF ? -1 : c;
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
  if (n == 0) return nullptr;
  buffer[n] = '\0';
  return buffer;
}

int dos_fputc(int ch, DosFile* file) {
  if (std::fputc(ch, file->stream) == EOF) {
    file->write_failed = true;
    return -1;
  }
  return ch;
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
  file->at_end = false;
  return std::fseek(file->stream, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
}

void dos_rewind(DosFile* file) { dos_fseek(file, 0, 0); }

bool dos_feof(DosFile* file) { return file->at_end || std::feof(file->stream) != 0; }

}  // namespace kestro::platform
