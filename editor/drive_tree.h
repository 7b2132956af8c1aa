// A drive's directory tree read for the add-a-choice search, shown moving on the screen.
//
// The terminal shows the screen only while the program waits for a key, and a search of a large
// drive does not wait: the search brings the screen up to date itself, a few times a second,
// with the running count of the directories read and the path being tried.
#pragma once

#include <cstdint>

#include "toolkit/tree_search.h"

namespace kestro::editor {

// The row of the running count, which stands after the row's message.
inline constexpr uint8_t kCountRow = 20;

// scan_tree of the whole drive (up to kTreeMaxEntries entries) with the running count on screen
// at count_col while it reads; the count is taken off the screen again at the end.
uint16_t read_drive_tree(toolkit::TreeEntry* table, toolkit::TreeWorkArea& work, uint8_t drive,
                         uint8_t count_col);

// True a few times a second: time to show the screen as it now stands.
bool screen_due();

}  // namespace kestro::editor
