// DOS directory search over POSIX: find-first and find-next through a find record.
//
// A directory's entries are reported sorted by name, so that every walk is repeatable. A
// directory has the attribute 10h; a name beginning with "." is also hidden (02h); a symbolic
// link is not reported as a directory, so a walk never loops, and a walk does not cross into
// another mounted file system.
#pragma once

#include <cstdint>

namespace kestro::platform {

// The find record that find-first and find-next fill (the disk transfer area's entry).
struct FindRecord {
  uint8_t attribute = 0;
  char name[256] = {};  // the host name as listed (POSIX names run past DOS's 8 + 1 + 3)
  // Internal state of the search.
  void* search = nullptr;
};

// find-first: entries of the directory named by pattern (a path ending in \*.* or a name
// pattern), sorted by name; with kAttrDirectory in mask directories are listed as well as
// files. 0, or a DOS error code (kNoMoreFiles, kPathNotFound...).
int dos_find_first(const char* pattern, uint8_t mask, FindRecord& record);
int dos_find_next(FindRecord& record);
void dos_find_close(FindRecord& record);  // ends a search early

}  // namespace kestro::platform
