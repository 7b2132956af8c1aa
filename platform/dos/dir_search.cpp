#include "platform/dos/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/pc/cp437.h"

namespace kestro::platform {

namespace {

struct FoundEntry {
  std::string name;
  uint8_t attribute;
};

struct Search {
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// DOS wildcards, letter case ignored: ? one character, * any run.
bool wildcard_match(const char* pattern, const char* name) {
  for (; *pattern != '\0'; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (wildcard_match(pattern + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && upper_ascii(*pattern) != upper_ascii(*name)) return false;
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
