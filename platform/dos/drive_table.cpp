#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/drive_table.h"
#include "platform/dos/dos_state.h"
#include "platform/host_text.h"
#include "platform/pc/cp437.h"

namespace kestro::platform {

DriveTable start_drive_table() {
  DriveTable t;
  t.drive_root[2] = std::string(1, '/');
  return t;
}

namespace {

// Joins a drive's host directory and the components of a path from that drive's root. The root
// of a DOS drive has no "..", so a path cannot climb out of its drive.
bool join_from_drive_root(const std::string& base, const std::string& rest, std::string& host) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  host = base;
  for (const std::string& part : parts) {
    if (host.empty() || host.back() != '/') host += '/';
    host += part;
  }
  return true;
}

bool same_but_for_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// The entry of directory dir whose name differs from name only in letter case: the first of
// them in sorted order; empty when there is none.
std::string entry_of_any_case(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> found;
  while (const dirent* e = readdir(d)) {
    if (same_but_for_case(e->d_name, name)) found.emplace_back(e->d_name);
  }
  closedir(d);
  if (found.empty()) return {};
  return *std::min_element(found.begin(), found.end());
}

}  // namespace

void set_drive_table(const DriveTable& t) { dos_state.drives = t; }
const DriveTable& drive_table() { return dos_state.drives; }

// KESTRO_DRIVES is a comma-separated list of LETTER=DIRECTORY with absolute directories; C:
// stays "/" unless the list names it. Items that are not of that form are passed over.
void configure_drives_from_environment() {
  DriveTable t = start_drive_table();
  if (const char* list = std::getenv("KESTRO_DRIVES")) {
    const std::string s = list;
    size_t start = 0;
    while (start <= s.size()) {
      size_t end = s.find(',', start);
      if (end == std::string::npos) end = s.size();
      const std::string item = trimmed(s.substr(start, end - start));
      const std::string dir = item.size() >= 2 ? trimmed(item.substr(2)) : std::string();
      if (item.size() >= 3 && item[1] == '=' && !dir.empty() && dir[0] == '/') {
        const char letter = static_cast<char>(item[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') t.drive_root[letter - 'A'] = dir;
      }
      start = end + 1;
    }
  }
  dos_state.drives = t;
}

std::string find_letter_case(const std::string& host) {
  // A name that stands as written is the common case, and every part of it then stands as
  // written too: one look at the whole spares one for each part (a walk reads thousands).
  struct stat whole{};
  if (!host.empty() && lstat(host.c_str(), &whole) == 0) return host;
  std::string done = host.empty() || host[0] != '/' ? "" : "/";
  size_t start = done.size();
  while (start < host.size()) {
    size_t end = host.find('/', start);
    if (end == std::string::npos) end = host.size();
    std::string part = host.substr(start, end - start);
    const std::string dir = done;
    const std::string here = done + part;
    struct stat st{};
    if (!part.empty() && part != "." && part != ".." && lstat(here.c_str(), &st) != 0) {
      const std::string other = entry_of_any_case(dir, part);
      // A name nothing has, in any case, is taken as written: a new file gets its name so.
      if (other.empty()) return here + host.substr(end);
      part = other;
    }
    done = dir + part;
    if (end < host.size()) done += '/';
    start = end + 1;
  }
  return done;
}

bool map_dos_path(const std::string& dos_path, std::string& host_path) {
  if (!map_dos_path(dos_path, dos_state.drives, host_path)) return false;
  host_path = find_letter_case(host_path);
  return true;
}

bool map_dos_path(const std::string& dos_path, const DriveTable& drives, std::string& host_path) {
  std::string rest = dos_path;
  int drive = -1;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char letter = static_cast<char>(rest[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') return false;
    drive = letter - 'A';
    rest = rest.substr(2);
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  if (drive >= 0 || (!rest.empty() && rest[0] == '/')) {
    if (drive < 0) drive = drives.current_drive;
    if (drive < 0 || drive >= 26 || drives.drive_root[drive].empty()) return false;
    // "C:name" is taken from the drive's root: a mapped drive has no current directory of its own.
    return join_from_drive_root(drives.drive_root[drive], rest, host_path);
  }
  std::string base = drives.working_directory;
  if (base.empty()) {
    host_path = rest.empty() ? "." : rest;
  } else {
    if (base.back() != '/') base += '/';
    host_path = base + rest;
  }
  return true;
}

}  // namespace kestro::platform
