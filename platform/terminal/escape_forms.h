// The shortest forms of the two things a frame writes most besides text: a change of colours
// and attributes, and a cursor move.
#pragma once

#include <string>

namespace kestro::platform::terminal {

struct Pen {
  int fg = 39, bg = 49;  // SGR colour codes; 39 and 49 are the terminal's own
  bool bold = false, blink = false, underline = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

void append_number(std::string& out, int n);

// The shortest select-graphic-rendition sequence that turns the pen from into to: the codes
// that differ, or a reset and what to has; empty when they are the same.
std::string pen_change(const Pen& from, const Pen& to);

// The cursor moves a terminal has beyond the ANSI ones every terminal has (absolute position,
// up, down, forward, back, carriage return, line feed, backspace).
struct MoveForms {
  bool column_form = false;  // terminfo hpa
  bool row_form = false;     // terminfo vpa
};

// The shortest bytes that take the cursor from (row, column) to (to_row, to_column), all from 0;
// a row or column of -1 is not known and is not moved from. Line feeds move straight down:
// output processing is off.
std::string cursor_move(const MoveForms& forms, int row, int column, int to_row, int to_column);

}  // namespace kestro::platform::terminal
