// Where the 80 x 25 screen stands in a window of any size.
//
// A larger window shows the screen whole and centred. A window exactly 24 rows high shows it
// less one row that repeats the row above it, so that nothing that differs from its neighbour
// is lost; the row is kept while it stays a repeat, so that the picture does not jump while the
// user works on one screen, and the last row goes where no row repeats another.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/machine.h"

namespace kestro::platform::terminal {

// The fewest rows and columns the screen is shown on.
inline constexpr int kLeastRows = kRows - 1;

struct ScreenLayout {
  int top = 0, left = 0;  // the window cell (from 0) of the screen's top-left cell
  int left_out = -1;      // the screen row not shown, -1 none
  int window_rows = kRows, window_columns = kColumns;

  int shown_rows() const { return left_out < 0 ? kRows : kRows - 1; }
  // The window row of a screen row; the row left out stands where the row it repeats does.
  int window_row(int screen_row) const;
  // The screen row shown on a window row, -1 when the row is outside the screen.
  int screen_row(int window_row) const;
  bool contains(int window_row, int window_column) const;
  bool operator==(const ScreenLayout&) const = default;
};

// Too small a window shows no screen at all.
bool window_fits(int rows, int columns);

// The layout of a window (at least 80 x 24) for the given cells, with the cursor's row if it
// shows (-1 otherwise); previous_left_out is the row the window left out last time, -1 none.
ScreenLayout layout_for(int rows, int columns, const std::array<uint8_t, kPageBytes>& cells,
                        int cursor_row, int previous_left_out);

}  // namespace kestro::platform::terminal
