#include "platform/terminal/screen_layout.h"

#include <cstdlib>
#include <cstring>

namespace kestro::platform::terminal {

namespace {

bool repeats_row_above(const std::array<uint8_t, kPageBytes>& cells, int row) {
  const size_t row_bytes = kColumns * 2;
  return std::memcmp(cells.data() + row * row_bytes, cells.data() + (row - 1) * row_bytes,
                     row_bytes) == 0;
}

// The row kept if it still repeats; else the repeat nearest to it (the lower on a tie), so that
// the fewest rows move; the lowest repeat when nothing was left out yet, so that the rows
// above it stand where they stand on a full screen. The cursor's row is never left out while
// another can be.
int row_to_leave_out(const std::array<uint8_t, kPageBytes>& cells, int cursor_row, int previous) {
  int best = -1;
  for (int row = 1; row < kRows; ++row) {
    if (row == cursor_row || !repeats_row_above(cells, row)) continue;
    if (row == previous) return row;
    if (previous < 0 || best < 0 || std::abs(row - previous) <= std::abs(best - previous)) {
      best = row;
    }
  }
  return best >= 0 ? best : kRows - 1;
}

}  // namespace

int ScreenLayout::window_row(int screen_row) const {
  if (left_out >= 0 && screen_row >= left_out) --screen_row;
  return top + screen_row;
}

int ScreenLayout::screen_row(int row) const {
  row -= top;
  if (row < 0 || row >= shown_rows()) return -1;
  return left_out >= 0 && row >= left_out ? row + 1 : row;
}

bool ScreenLayout::contains(int row, int column) const {
  return screen_row(row) >= 0 && column >= left && column < left + kColumns;
}

bool window_fits(int rows, int columns) { return rows >= kLeastRows && columns >= kColumns; }

ScreenLayout layout_for(int rows, int columns, const std::array<uint8_t, kPageBytes>& cells,
                        int cursor_row, int previous_left_out) {
  ScreenLayout layout;
  layout.window_rows = rows;
  layout.window_columns = columns;
  layout.left = (columns - kColumns) / 2;
  if (rows == kLeastRows) {
    layout.left_out = row_to_leave_out(cells, cursor_row, previous_left_out);
  } else {
    layout.top = (rows - kRows) / 2;
  }
  return layout;
}

}  // namespace kestro::platform::terminal
