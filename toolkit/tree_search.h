// Directory tree search and file test: a drive's directories read breadth-first into a flat
// table of records linked by 16-bit indices, the path of an entry rebuilt from its links, and a
// test whether a file can be opened.
#pragma once

#include <cstdint>

#include "platform/dos/dos_files.h"
#include "toolkit/toolkit_state.h"

namespace kestro::toolkit {

// A host directory name runs to 255 bytes; the entry holds any of them whole, so that the path
// rebuilt from the table always names the real directory.
inline constexpr int kTreeNameSize = 256;
// Room for a path from tree_path, terminator included. scan_tree takes no directory whose path
// would not fit, together with a drive, a colon and "\*.*".
inline constexpr int kTreePathSize = 4096;
// The most entries a table can hold: indices are 16-bit and 0 stands for the root.
inline constexpr uint16_t kTreeMaxEntries = 65535;

struct TreeEntry {
  char name[kTreeNameSize];
  uint16_t parent;        // 0: in the root
  uint16_t first_child;   // 0: none taken
  uint16_t prev_sibling;  // 0: the first of its directory
  uint16_t next_sibling;  // 0: the last of its directory
};

// The caller's work area of a walk: the find record of the directory search and the search
// pattern of the directory being read.
struct TreeWorkArea {
  platform::FindRecord find;
  char pattern[kTreePathSize];
};

// Told after each directory that a walk has read, with the number of entries found so far, so
// that a long walk can be shown moving.
using TreeProgress = void (*)(uint16_t found);

// Reads every directory of drive (0 the current drive, 1 A:, 2 B:, 3 C: ...) into records 1 to
// max of table (max + 1 records). Returns the count; tk_status 0 complete, 1 no directory found,
// 2 the table filled up first.
uint16_t scan_tree(TreeEntry* table, TreeWorkArea& work, uint16_t max, uint8_t drive,
                   TreeProgress progress = nullptr);
// dst (kTreePathSize bytes) gets the entry's path from the root, such as \DOS\UTIL; tk_status 1
// and an empty dst for index 0 or one past tree_count.
void tree_path(char* dst, uint16_t index, const TreeEntry* table);
// 0 when the file opens for reading, else the DOS error code; 2 for an empty path.
uint8_t test_file(const char* path);

}  // namespace kestro::toolkit
