/*
 * Compares the exact bytes chosen for a change of pen or a cursor move with tables of before and
 * after states. Both functions have to pick the shortest of several equivalent forms, and return
 * an empty string when nothing changes.
 */
#include "platform/terminal/escape_forms.h"

#include <gtest/gtest.h>

namespace kestro::platform::terminal {
namespace {

TEST(EscapeForms, PenChangesAreTheShortestOfDifferencesAndAReset) {
  Pen bold_blink;
  bold_blink.bold = bold_blink.blink = true;
  bold_blink.fg = 33;
  bold_blink.bg = 44;
  Pen blue = bold_blink;
  blue.bold = blue.blink = false;
  Pen plain;
  plain.fg = 37;
  struct Case {
    const char* name;
    Pen from, to;
    const char* bytes;
  };
  // From bold_blink to plain, the differences would be "\x1b[22;25;37;49m", 14 bytes, while a
  // reset and the one colour take 7.
  const Case cases[] = {
      {"the same pen", blue, blue, ""},
      {"one colour", Pen{}, plain, "\x1b[37m"},
      {"two attributes off: differences", bold_blink, blue, "\x1b[22;25m"},
      {"all off but one colour: a reset is shorter", bold_blink, plain, "\x1b[0;37m"},
      {"back to the terminal's own", bold_blink, Pen{}, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pen_change(c.from, c.to), c.bytes);
  }
}

TEST(EscapeForms, CursorMovesTakeTheShortestForm) {
  const MoveForms ansi;
  const MoveForms xterm{true, true};
  struct Case {
    const char* name;
    MoveForms forms;
    int row, column, to_row, to_column;
    const char* bytes;
  };
  // Positions count from 0 and -1 is unknown, but the sequences count from 1: row 9, column 19 is
  // sent as 10;20. A line feed is expected to keep the column, so reaching the next line's start
  // takes a carriage return as well.
  const Case cases[] = {
      {"nowhere", ansi, 3, 4, 3, 4, ""},
      {"home from nowhere known", ansi, -1, -1, 0, 0, "\x1b[H"},
      {"a row from nowhere known", ansi, -1, -1, 9, 0, "\x1b[10H"},
      {"a cell from nowhere known", ansi, -1, -1, 9, 19, "\x1b[10;20H"},
      {"the next line's start", ansi, 4, 30, 5, 0, "\n\r"},
      {"down one in the column", ansi, 4, 30, 5, 30, "\n"},
      {"back two", ansi, 4, 30, 4, 28, "\b\b"},
      {"forward", ansi, 4, 30, 4, 40, "\x1b[10C"},
      {"forward one", ansi, 4, 30, 4, 31, "\x1b[C"},
      {"up and back", ansi, 20, 70, 7, 19, "\x1b[8;20H"},
      {"column unknown: a carriage return", ansi, 4, -1, 4, 2, "\r\x1b[2C"},
      {"to a column", xterm, 4, 100, 4, 5, "\x1b[6G"},
      {"to a row from nowhere known", xterm, -1, 5, 40, 5, "\x1b[41d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cursor_move(c.forms, c.row, c.column, c.to_row, c.to_column), c.bytes);
  }
}

}  // namespace
}  // namespace kestro::platform::terminal
