#include "platform/dos/replacement_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_stream.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/host_files.h"

namespace kestro::platform {

namespace {

constexpr const char* kTemporaryMark = ".kestro-";
constexpr const char* kJournalMark = ".kestro-journal";
constexpr const char* kJournalHead = "kestro journal";
// Where the journal of a file in a directory that may not be written goes.
constexpr const char* kSharedJournalDirectory = "/var/tmp";

std::string directory_part(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

// The file's own name, cut so that the hidden names stay within the longest a directory holds.
std::string base_part(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return (slash == std::string::npos ? host : host.substr(slash + 1)).substr(0, 200);
}

std::string journal_beside(const std::string& host) {
  return directory_part(host) + "." + base_part(host) + kJournalMark;
}

std::string shared_journal(const struct stat& st) {
  char name[96];
  std::snprintf(name, sizeof name, "%s/.kestro-journal-%llu-%llu", kSharedJournalDirectory,
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return name;
}

// A program of this number no longer runs (one of another user's still answers EPERM).
bool program_gone(long pid) {
  if (pid <= 0) return true;
  if (pid == static_cast<long>(getpid())) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

bool document_target(const std::string& host, std::string& target) {
  target = host;
  for (int links = 0; links < 40; ++links) {
    struct stat st{};
    if (lstat(target.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode);
    if (st.st_uid != geteuid()) return false;
    char buffer[4096];
    const ssize_t n = readlink(target.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    buffer[n] = '\0';
    target = buffer[0] == '/' ? std::string(buffer) : parent_of(target) + "/" + buffer;
  }
  return false;
}

namespace {

// Gives the file its old bytes back from a journal, then removes the journal. A journal cut
// short was being written when its program ended: the file had not been touched yet.
void play_back(const std::string& journal, const std::string& target, const struct stat& file) {
  const int jfd = fs().open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (jfd < 0) return;
  struct stat jst{};
  std::string bytes;
  const bool readable = fstat(jfd, &jst) == 0 && S_ISREG(jst.st_mode) &&
                        (jst.st_uid == geteuid() || jst.st_uid == file.st_uid) &&
                        read_to_end(jfd, bytes);
  fs().close(jfd);
  if (!readable) return;
  long pid = 0;
  unsigned long long size = 0;
  int head = 0;
  if (std::sscanf(bytes.c_str(), "kestro journal %ld %llu\n%n", &pid, &size, &head) < 2 ||
      head <= 0) {
    pid = 0;
    size = ~0ULL;
  }
  if (!program_gone(pid)) return;
  if (bytes.size() - static_cast<size_t>(head) == size) {
    const int fd = fs().open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) return;
    const bool restored = fs().lseek(fd, 0, SEEK_SET) == 0 &&
                          write_all(fd, bytes.data() + head, static_cast<size_t>(size)) &&
                          fs().ftruncate(fd, static_cast<off_t>(size)) == 0 && fs().fsync(fd) == 0;
    fs().close(fd);
    if (!restored) return;
  }
  fs().unlink(journal.c_str());
}

// The temporary files in host's directory whose program is gone: any file's (a backup's, say),
// since a program that ended may have been writing more than one.
std::vector<std::string> left_temporaries(const std::string& host) {
  std::vector<std::string> left;
  const std::string dir = directory_part(host);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return left;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const size_t mark = name.rfind(kTemporaryMark);
    if (name[0] != '.' || mark == std::string::npos || mark == 0) continue;
    const char* number = name.c_str() + mark + std::char_traits<char>::length(kTemporaryMark);
    char* end = nullptr;
    const long pid = std::strtol(number, &end, 10);
    if (end == number || *end != '-' || std::strlen(end + 1) != 8) continue;
    if (program_gone(pid)) left.push_back(dir + name);
  }
  closedir(d);
  return left;
}

std::vector<std::string> journals_of(const std::string& target, const struct stat& st) {
  std::vector<std::string> found;
  for (const std::string& journal : {journal_beside(target), shared_journal(st)}) {
    struct stat jst{};
    if (lstat(journal.c_str(), &jst) == 0) found.push_back(journal);
  }
  return found;
}

}  // namespace

std::string temporary_prefix(const std::string& host) {
  return directory_part(host) + "." + base_part(host) + kTemporaryMark;
}

std::string temporary_name(const std::string& host, unsigned tag) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%ld-%08x", static_cast<long>(getpid()), tag);
  return temporary_prefix(host) + suffix;
}

bool write_journal(const std::string& target, const struct stat& st, const std::string& old,
                   std::string& journal_path, int& slot) {
  journal_path = access(parent_of(target).c_str(), W_OK) == 0 ? journal_beside(target)
                                                              : shared_journal(st);
  const int fd = fs().open(journal_path.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    journal_path.clear();
    return false;
  }
  // Any way out but a kill puts the old bytes back itself, and then removes the journal too.
  slot = remember_temporary(journal_path);
  char head[64];
  const int n = std::snprintf(head, sizeof head, "%s %ld %llu\n", kJournalHead,
                              static_cast<long>(getpid()),
                              static_cast<unsigned long long>(old.size()));
  bool ok = write_all(fd, head, static_cast<size_t>(n)) && write_all(fd, old.data(), old.size()) &&
            fs().fsync(fd) == 0;
  const int saved = errno;
  if (fs().close(fd) != 0) ok = false;
  if (!ok) {
    fs().unlink(journal_path.c_str());
    journal_path.clear();
    forget_temporary(slot);
    slot = -1;
    errno = saved;
  }
  return ok;
}

void recover_replacements(const std::string& host, bool only_when_seen) {
  std::string target;
  struct stat st{};
  if (!document_target(host, target) || stat(target.c_str(), &st) != 0) return;
  const std::vector<std::string> journals = journals_of(target, st);
  // A read sweeps the temporary files once a run (a forked program is a run of its own); an
  // edit each time.
  static std::vector<std::string> swept;
  static pid_t swept_by = 0;
  if (swept_by != getpid()) {
    swept.clear();
    swept_by = getpid();
  }
  bool sweep = !only_when_seen;
  if (only_when_seen && std::find(swept.begin(), swept.end(), target) == swept.end()) {
    swept.push_back(target);
    sweep = !left_temporaries(target).empty();
  }
  if (journals.empty() && !sweep) return;
  FileLock lock;
  if (!FileLock::held_here(st.st_dev, st.st_ino) && !lock.acquire_host(target)) return;
  for (const std::string& journal : journals_of(target, st)) play_back(journal, target, st);
  for (const std::string& left : left_temporaries(target)) fs().unlink(left.c_str());
}

void recover_replacements(const char* dos_path) {
  std::string host;
  if (host_path_of(dos_path, host) == 0) recover_replacements(host, false);
}

}  // namespace kestro::platform
