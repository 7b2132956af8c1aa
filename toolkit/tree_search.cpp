#include "toolkit/tree_search.h"

#include <cstring>

#include "toolkit/video.h"

namespace kestro::toolkit {

namespace {

constexpr char kAllEntries[] = "\\*.*";
constexpr int kAllEntriesLength = 4;
constexpr int kDrivePrefixLength = 2;
// The longest path of a directory that can still be searched and rebuilt.
constexpr int kLongestPath = kTreePathSize - 1 - kDrivePrefixLength - kAllEntriesLength;

int path_length(uint16_t index, const TreeEntry* table) {
  int length = 0;
  for (uint16_t e = index; e != 0; e = table[e].parent) {
    length += 1 + static_cast<int>(std::strlen(table[e].name));
  }
  return length;
}

// Writes the entry's path so that it ends just before end, each name after a backslash.
void write_path_before(char* end, uint16_t index, const TreeEntry* table) {
  for (uint16_t e = index; e != 0; e = table[e].parent) {
    const size_t n = std::strlen(table[e].name);
    end -= n;
    std::memcpy(end, table[e].name, n);
    *--end = '\\';
  }
}

// The walk's working values, kept for the length of one call.
struct Walk {
  int next_free;
  int reading;
  uint8_t status;
};

// The search pattern of the directory being read: [drive:]path\*.*; its path length goes to
// path_len.
void build_pattern(char* pattern, uint16_t reading, const TreeEntry* table, uint8_t drive,
                   int& path_len) {
  path_len = path_length(reading, table);
  char* p = pattern;
  if (drive != 0) {
    *p++ = static_cast<char>(64 + drive);
    *p++ = ':';
  }
  write_path_before(p + path_len, reading, table);
  std::memcpy(p + path_len, kAllEntries, kAllEntriesLength + 1);
}

// Reads one directory; false when the table filled up.
bool read_directory(Walk& walk, TreeEntry* table, TreeWorkArea& work, uint16_t max,
                    uint8_t drive) {
  const auto reading = static_cast<uint16_t>(walk.reading);
  int path_len = 0;
  build_pattern(work.pattern, reading, table, drive, path_len);
  uint16_t previous = 0;
  for (int rc = platform::dos_find_first(work.pattern, platform::kAttrDirectory, work.find); rc == 0;
       rc = platform::dos_find_next(work.find)) {
    if (work.find.attribute != platform::kAttrDirectory || work.find.name[0] == '.') continue;
    const size_t name_len = std::strlen(work.find.name);
    if (name_len >= static_cast<size_t>(kTreeNameSize) ||
        path_len + 1 + static_cast<int>(name_len) > kLongestPath) {
      continue;
    }
    if (walk.next_free > max) {
      platform::dos_find_close(work.find);
      return false;
    }
    const auto index = static_cast<uint16_t>(walk.next_free);
    TreeEntry& entry = table[index];
    std::memcpy(entry.name, work.find.name, name_len + 1);
    entry.parent = reading;
    entry.prev_sibling = previous;
    if (previous != 0) {
      table[previous].next_sibling = index;
    } else if (reading != 0) {
      table[reading].first_child = index;
    }
    previous = index;
    ++walk.next_free;
  }
  return true;
}

}  // namespace

uint16_t scan_tree(TreeEntry* table, TreeWorkArea& work, uint16_t max, uint8_t drive,
                   TreeProgress progress) {
  Walk walk{1, 0, 0};
  if (max != 0) {
    for (int e = 1; e <= max; ++e) {
      table[e].parent = table[e].first_child = table[e].prev_sibling = table[e].next_sibling = 0;
    }
    // Breadth-first: the directories to read are the entries themselves, in index order.
    while (true) {
      if (!read_directory(walk, table, work, max, drive)) {
        walk.status = 2;
        break;
      }
      if (progress != nullptr) progress(static_cast<uint16_t>(walk.next_free - 1));
      ++walk.reading;
      if (walk.reading == walk.next_free) break;
    }
  }
  tree_count = static_cast<uint16_t>(walk.next_free - 1);
  tk_status = tree_count == 0 ? 1 : walk.status;
  return tree_count;
}

void tree_path(char* dst, uint16_t index, const TreeEntry* table) {
  dst[0] = '\0';
  if (index == 0 || index > tree_count) {
    tk_status = 1;
    return;
  }
  const int length = path_length(index, table);
  dst[length] = '\0';
  write_path_before(dst + length, index, table);
  tk_status = 0;
}

uint8_t test_file(const char* path) {
  if (path == nullptr || path[0] == '\0') return platform::kFileNotFound;
  return static_cast<uint8_t>(platform::dos_test_open(path));
}

}  // namespace kestro::toolkit
