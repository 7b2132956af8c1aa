/*
 * Keeps the process's one drive table and turns DOS paths into host paths through it. The table
 * starts with only C: mapped, to /, and is replaced whole, either by the setter or from the
 * environment. Mapping works on the text alone and does not check that the path exists.
 */
#include <cstdlib>
#include <string>

#include "console/platform/dos_files.h"

namespace kestro::platform {

namespace {
DriveTable table = [] {
  DriveTable t;
  t.drive_root[2] = "/";
  return t;
}();
}  // namespace

void set_drive_table(const DriveTable& t) { table = t; }
const DriveTable& drive_table() { return table; }

// KESTRO_DRIVES is a comma-separated list of LETTER=DIRECTORY; C: stays "/" unless it is named.
void configure_drives_from_environment() {
  // Built from fresh defaults, so an earlier table's mappings, current drive and working directory
  // do not survive.
  DriveTable t;
  t.drive_root[2] = "/";
  if (const char* spec = std::getenv("KESTRO_DRIVES")) {
    std::string s = spec;
    size_t start = 0;
    while (start <= s.size()) {
      size_t end = s.find(',', start);
      if (end == std::string::npos) end = s.size();
      const std::string item = s.substr(start, end - start);
      if (item.size() >= 3 && item[1] == '=' && item[2] == '/') {
        // Clearing bit 0x20 folds lower case to upper: 'd' (0x64) becomes 'D' (0x44).
        const char letter = static_cast<char>(item[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') t.drive_root[letter - 'A'] = item.substr(2);
      }
      start = end + 1;
    }
  }
  table = t;
}

bool map_dos_path(const std::string& dos_path, std::string& host_path) {
  std::string rest = dos_path;
  int drive = -1;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char letter = static_cast<char>(rest[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') return false;
    drive = letter - 'A';
    rest = rest.substr(2);
  }
  // A C-string file call would stop at an embedded NUL and reach a different file.
  if (rest.find('\0') != std::string::npos) return false;
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  std::string base;
  if (drive >= 0 || (!rest.empty() && rest[0] == '/')) {
    if (drive < 0) drive = table.current_drive;
    base = table.drive_root[drive];
    if (base.empty()) return false;
    // "C:name" is relative to the drive's root here: the drive has no current directory.
    if (!rest.empty() && rest[0] == '/') rest = rest.substr(1);
    if (base.back() != '/') base += '/';
    // With D: at /media/data, D:\docs\a.txt gives /media/data/docs/a.txt.
    host_path = base + rest;
    return true;
  }
  base = table.working_directory;
  if (base.empty()) {
    host_path = rest.empty() ? "." : rest;
  } else {
    if (base.back() != '/') base += '/';
    host_path = base + rest;
  }
  return true;
}

}  // namespace kestro::platform
