/*
 * Drives the screen routines on an emulated machine and compares characters, attributes, cursor
 * and retrace waits with expected pictures. The routines come in two families, direct ones that
 * write the text buffer and BIOS twins; both must put the same cells, but they may leave the
 * cursor in different places. They take their page, segment, snow setting and saved cursor shape
 * from the shared video record, so a test sets those fields before its calls. Columns and rows
 * count from 1, except in get_cursor, which counts from 0. Many tests fill the screen with a
 * pattern first, so that a cell wrongly written or wrongly left alone shows up.
 */
#include "toolkit/video.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/screen_picture.h"
#include "toolkit/toolkit_fixture.h"

namespace kestro::toolkit {
namespace {

using platform::kPageBytes;

using VideoTest = ToolkitTest;

// A, B and C take columns 78 to 80 of row 3 and D starts row 4, so the cursor ends in column 2
// there.
TEST_F(VideoTest, PutTextRunsOnToTheNextRowAndLeavesTheCursorAfterIt) {
  put_text("ABCD", 78, 3, 0x1F);
  EXPECT_SCREEN(m(), 78, 3, {"ABC"});
  EXPECT_SCREEN(m(), 1, 4, {"D "});
  EXPECT_SCREEN_ATTRS(m(), 77, 3, {".aaa"}, {{'a', 0x1F}, {'.', 0x07}});
  EXPECT_SCREEN_ATTRS(m(), 1, 4, {"a."}, {{'a', 0x1F}, {'.', 0x07}});
  EXPECT_EQ(cursor(), std::make_pair(2, 4));
}

TEST_F(VideoTest, EmptyTextMovesOnlyTheDirectCursor) {
  set_cursor(40, 10);
  // The BIOS twin goes first, while the cursor is still at the marked place; the direct routine
  // then moves it to the given position although it writes nothing.
  put_text_bios("", 5, 6, 0x1F);
  EXPECT_EQ(cursor(), std::make_pair(40, 10));
  put_text("", 5, 6, 0x1F);
  EXPECT_EQ(cursor(), std::make_pair(5, 6));
  EXPECT_WHOLE_SCREEN(m(), {});
}

TEST_F(VideoTest, PutTextAddressesTheCursorOfTheVideoPage) {
  video.video_page = 2;
  put_text("ab", 10, 5, 0x07);
  uint8_t col = 0;
  uint8_t row = 0;
  m().get_cursor(2, col, row);
  EXPECT_EQ(col, 11);  // column 12, 0-based
  EXPECT_EQ(row, 4);
  // The cursor of page 0 must not have moved, even though the text appears on that page.
  m().get_cursor(0, col, row);
  EXPECT_EQ(col, 0);
  EXPECT_SCREEN(m(), 10, 5, {"ab"});  // the text itself always goes to the first page
}

TEST_F(VideoTest, PutCenteredPutsTheOddBlankOnTheRight) {
  struct Case {
    const char* name;
    const char* text;
    uint8_t width;
    const char* picture;  // from column 10, row 5, with the cell after the field
    const char* attrs;
    uint8_t status;
  };
  // Three characters in a field of 8 leave 5 blanks, 2 on the left and 3 on the right. Text wider
  // than its field is written whole, not cut, and reported with status 1.
  const Case cases[] = {
      {"odd fill", "abc", 8, "  abc   x", "pptttpppx", 0},
      {"even fill", "ab", 6, "  ab  x", "ppttppx", 0},
      {"exact width", "abc", 3, "abcx", "tttx", 0},
      {"empty text", "", 3, "   x", "pppx", 0},
      {"wider than the field", "abc", 2, "abcx", "tttx", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The x cells on both sides of the field show a write that starts too early or runs too far.
    fill_region('x', 1, 5, 80, 1, 0x07);
    tk_status = 0xEE;
    put_centered(c.text, 10, 5, c.width, 0x70, 0x1F);
    EXPECT_EQ(tk_status, c.status);
    EXPECT_SCREEN(m(), 9, 5, {std::string("x") + c.picture});
    EXPECT_SCREEN_ATTRS(m(), 9, 5, {std::string("x") + c.attrs},
                        {{'p', 0x70}, {'t', 0x1F}, {'x', 0x07}});
  }
}

// A length, width or height of 0 must mean no cells, not a counter that wraps round to a long run.
TEST_F(VideoTest, RunsAndFillsOfNoCellsChangeNothing) {
  fill_pattern();
  const std::vector<uint8_t> before = video_ram();
  attr_run(5, 5, 0, 0x70);
  attr_run_bios(5, 5, 0, 0x70);
  attr_column(5, 5, 0, 0x70);
  fill_region('#', 5, 5, 0, 3, 0x70);
  fill_region('#', 5, 5, 3, 0, 0x70);
  EXPECT_EQ(video_ram(), before);
}

TEST_F(VideoTest, AttributeRunsRecolourWithoutTouchingCharacters) {
  put_text("abcdef", 1, 2, 0x07);
  // The run covers columns 2 to 4 of row 2, the column run rows 1 to 3 of column 6. Row 4 and the
  // cells between must keep 0x07.
  attr_run(2, 2, 3, 0x70);
  attr_column(6, 1, 3, 0x4E);
  EXPECT_SCREEN(m(), 1, 2, {"abcdef"});
  EXPECT_SCREEN_ATTRS(m(), 1, 1, {".....r", ".bbb.r", ".....r", "......"},
                      {{'b', 0x70}, {'r', 0x4E}, {'.', 0x07}});
}

TEST_F(VideoTest, FillRegionFillsTheRectangleOnly) {
  // Arguments are column, row, width and height: columns 3 to 6 of rows 2 and 3. Character 0xB0 of
  // the PC character set appears as a light shade in the picture.
  fill_region(0xB0, 3, 2, 4, 2, 0x1E);
  EXPECT_SCREEN(m(), 1, 1, {"        ", "  ░░░░  ", "  ░░░░  ", "        "});
  EXPECT_SCREEN_ATTRS(m(), 1, 1, {"........", "..ffff..", "..ffff..", "........"},
                      {{'f', 0x1E}, {'.', 0x07}});
}

TEST_F(VideoTest, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  // On a patterned screen both the blanks and the attribute have to be written to pass.
  fill_pattern();
  set_cursor(30, 12);
  clear_screen(video.video_page, 0x1F);
  EXPECT_WHOLE_SCREEN(m(), {});
  for (int row = 1; row <= 25; ++row) {
    EXPECT_SCREEN_ATTRS(m(), 1, row, {std::string(80, 'a')}, {{'a', 0x1F}});
  }
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// Each output routine and its BIOS twin put the same cells; the table names where each leaves
// the cursor, which is where the two families differ.
TEST_F(VideoTest, BiosTwinsPutTheSameCellsAsTheDirectRoutines) {
  // Both functions of a case must be given the same arguments, since their whole buffers are
  // compared.
  struct Case {
    const char* name;
    std::function<void()> direct;
    std::function<void()> bios;
    std::pair<int, int> direct_cursor;  // (0, 0): the routine leaves the cursor alone
    std::pair<int, int> bios_cursor;
  };
  // Positions run on from cell to cell: column 83 of row 2 is column 3 of row 3, and three
  // characters later the cursor is at (6, 3). attr_run_bios ends on its last cell, 4 + 6 - 1 = 9,
  // while text ends one past it. For "Title" in 12 columns from 20, the 7 blanks put 3 on the
  // left, so the text starts at 23 and the cursor ends at 28. Past row 25 the column still runs on
  // but the row stays 25, as with "tail".
  const Case cases[] = {
      {"text", [] { put_text("Hello", 10, 3, 0x1F); }, [] { put_text_bios("Hello", 10, 3, 0x1F); },
       {15, 3}, {15, 3}},
      {"text over the row end", [] { put_text("wrap", 79, 7, 0x2A); },
       [] { put_text_bios("wrap", 79, 7, 0x2A); }, {3, 8}, {3, 8}},
      {"text from a column past 80", [] { put_text("far", 83, 2, 0x2A); },
       [] { put_text_bios("far", 83, 2, 0x2A); }, {6, 3}, {6, 3}},
      {"text off the end of the page", [] { put_text("tail", 78, 25, 0x3B); },
       [] { put_text_bios("tail", 78, 25, 0x3B); }, {2, 25}, {2, 25}},
      {"text from column 0", [] { put_text("xyz", 0, 1, 0x3B); },
       [] { put_text_bios("xyz", 0, 1, 0x3B); }, {3, 1}, {3, 1}},
      {"attribute run", [] { attr_run(4, 9, 6, 0x70); }, [] { attr_run_bios(4, 9, 6, 0x70); },
       {0, 0}, {9, 9}},
      {"attribute run over the row end", [] { attr_run(78, 9, 5, 0x70); },
       [] { attr_run_bios(78, 9, 5, 0x70); }, {0, 0}, {2, 10}},
      {"attribute run off the page", [] { attr_run(79, 25, 255, 0x70); },
       [] { attr_run_bios(79, 25, 255, 0x70); }, {0, 0}, {80, 25}},
      {"centred text", [] { put_centered("Title", 20, 1, 12, 0x70, 0x1F); },
       [] { put_centered_bios("Title", 20, 1, 12, 0x70, 0x1F); }, {0, 0}, {28, 1}},
      {"centred text wider than its field", [] { put_centered("Title", 20, 1, 3, 0x70, 0x1F); },
       [] { put_centered_bios("Title", 20, 1, 3, 0x70, 0x1F); }, {0, 0}, {25, 1}},
      {"centred text off the page", [] { put_centered("end", 75, 25, 20, 0x70, 0x1F); },
       [] { put_centered_bios("end", 75, 25, 20, 0x70, 0x1F); }, {0, 0}, {6, 25}},
  };
  // No case expects this position as a result, so a cursor left alone can be told from a moved
  // one.
  const std::pair<int, int> start{33, 17};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_pattern();
    set_cursor(start.first, start.second);
    c.direct();
    const std::vector<uint8_t> direct_screen = video_ram();
    EXPECT_EQ(cursor(), c.direct_cursor.first == 0 ? start : c.direct_cursor);
    // Kept before the BIOS twin runs, because both report through the same tk_status.
    const uint8_t direct_status = tk_status;

    // The pattern and cursor are set afresh, so the twin has to write its cells itself and cannot
    // pass on those left by the direct routine.
    fill_pattern();
    set_cursor(start.first, start.second);
    c.bios();
    EXPECT_EQ(cursor(), c.bios_cursor.first == 0 ? start : c.bios_cursor);
    EXPECT_EQ(tk_status, direct_status);
    EXPECT_TRUE(video_ram() == direct_screen) << "the two families put different cells";
  }
}

TEST_F(VideoTest, CellsPastTheLastRowAreDropped) {
  const std::vector<uint8_t> before = video_ram();
  // The part of the text buffer behind the first page, which the calls below must leave unchanged
  // although each of them asks for more cells than the page has left.
  const std::vector<uint8_t> past_page(before.begin() + kPageBytes, before.end());
  const std::string long_text(200, 'Q');
  put_text(long_text.c_str(), 1, 25, 0x4F);
  attr_run(70, 25, 255, 0x4F);
  attr_column(80, 20, 255, 0x4F);
  put_centered(long_text.c_str(), 70, 25, 255, 0x4F, 0x4F);
  put_text_bios(long_text.c_str(), 1, 25, 0x4F);
  attr_run_bios(70, 25, 255, 0x4F);
  put_centered_bios("x", 70, 25, 255, 0x4F, 0x4F);
  fill_region('#', 60, 20, 100, 50, 0x4F);
  const std::vector<uint8_t> after = video_ram();
  EXPECT_TRUE(std::vector<uint8_t>(after.begin() + kPageBytes, after.end()) == past_page);
  // fill_region ran last, so its character in the final cells shows that the part which fits is
  // still written.
  EXPECT_SCREEN(m(), 79, 25, {"##"});
}

// cursor_off stores the current shape in video before hiding the cursor, and cursor_on sets the
// stored shape again.
TEST_F(VideoTest, CursorOffHidesAndCursorOnRestoresTheShape) {
  m().set_cursor_shape(6, 7);
  cursor_off();
  EXPECT_FALSE(m().cursor_visible());
  EXPECT_EQ(video.cursor_start, 6);
  EXPECT_EQ(video.cursor_end, 7);
  cursor_on();
  uint8_t start = 0;
  uint8_t end = 0;
  m().get_cursor_shape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

TEST_F(VideoTest, CursorOffTwiceKeepsTheCursorHidden) {
  cursor_off();
  // The second call stores the hidden shape, 0x14 and 0, over the visible one, so cursor_on brings
  // back a hidden cursor. Calls must therefore come in pairs.
  cursor_off();
  cursor_on();
  EXPECT_FALSE(m().cursor_visible());
  EXPECT_EQ(video.cursor_start, 0x14);
  EXPECT_EQ(video.cursor_end, 0);
}

// col and row are the start, end_col and end_row the values put_wrapped must hand back through its
// reference parameters.
struct WrapCase {
  const char* name;
  const char* text;
  uint8_t col, row, left, right;
  std::vector<std::string> picture;  // columns 1-12 from the starting row on
  uint8_t end_col, end_row;
};

TEST_F(VideoTest, PutWrappedFlowsTextBetweenTheMargins) {
  // Margins 3 and 10 make a band of 8 columns. In the first case "efg" reaches column 10 and h has
  // no room, so the begun word is removed and written again on row 3, where its 7 letters end at
  // column 9. Text that fills the band moves on to column 3 of the next row at once, and a blank
  // coming next is dropped. On row 25 there is no next row: the rest of the text is lost and the
  // column stays at 11, one past the margin.
  const WrapCase cases[] = {
      {"a word taken back to the next row", "abcd efghijk", 3, 2, 3, 10,
       {"  abcd      ", "  efghijk   "}, 10, 3},
      {"text ending at the right margin", "abc efgh", 3, 2, 3, 10,
       {"  abc efgh  ", "            "}, 3, 3},
      {"a word longer than the band is split", "abcdefghijkl", 3, 2, 3, 10,
       {"  abcdefgh  ", "  ijkl      "}, 7, 3},
      {"a blank at the margin is dropped", "abcdefgh ijk", 3, 2, 3, 10,
       {"  abcdefgh  ", "  ijk       "}, 6, 3},
      {"two blanks at the start of a row are dropped", "  ab", 3, 2, 3, 10,
       {"  ab        "}, 5, 2},
      {"three blanks at the start of a row are kept", "   ab", 3, 2, 3, 10,
       {"     ab     "}, 8, 2},
      {"a lone blank at the margin ends the text", " ", 3, 2, 3, 10, {"            "}, 3, 2},
      {"continuing inside a row", "xy z", 6, 2, 3, 10, {"     xy z   "}, 10, 2},
      {"the last row of the screen ends the text", "abcdefghij", 3, 25, 3, 10,
       {"  abcdefgh  "}, 11, 25},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Blanks left of a word or after it are part of the picture, so the cells of the previous case
    // must go.
    clear_screen(0, 0x07);
    uint8_t col = c.col;
    uint8_t row = c.row;
    put_wrapped(c.text, col, row, c.left, c.right, 0x1F);
    EXPECT_SCREEN(m(), 1, c.row, c.picture);
    EXPECT_EQ(col, c.end_col);
    EXPECT_EQ(row, c.end_row);
  }
}

TEST_F(VideoTest, PutWrappedKeepsFlowingAcrossCalls) {
  uint8_t col = 3;
  uint8_t row = 1;
  // The 8 characters end at column 10, so "three" begins at column 11 in the second call. It does
  // not fit and is taken back to row 2 as within one text; "three four" then fills all 10 columns,
  // which moves the position to row 3.
  put_wrapped("one two ", col, row, 3, 12, 0x07);
  put_wrapped("three four", col, row, 3, 12, 0x07);
  EXPECT_SCREEN(m(), 1, 1, {"  one two   ", "  three four"});
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 3);
}

TEST_F(VideoTest, PutWrappedRefusesPositionsOutsideTheBand) {
  struct Case {
    const char* name;
    uint8_t col, row, left, right;
  };
  // Both margins and the position are checked before anything is written: 1 <= left < right <= 80,
  // the column within the margins and the row from 1 to 25.
  const Case cases[] = {
      {"column left of the margin", 2, 5, 3, 10},
      {"column right of the margin", 11, 5, 3, 10},
      {"left equals right", 5, 5, 5, 5},
      {"left past right", 5, 5, 10, 3},
      {"row 0", 5, 0, 3, 10},
      {"row 26", 5, 26, 3, 10},
      {"column 0 and margin 0", 0, 5, 0, 10},
      {"right margin 81", 5, 5, 3, 81},
  };
  // Filled once for all cases, because none of them may change a cell.
  fill_pattern();
  const std::vector<uint8_t> before = video_ram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t col = c.col;
    uint8_t row = c.row;
    put_wrapped("some text", col, row, c.left, c.right, 0x1F);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
    EXPECT_TRUE(video_ram() == before);
  }
  uint8_t col = 5;
  uint8_t row = 5;
  // The position is valid here; empty text simply writes nothing and keeps the column.
  put_wrapped("", col, row, 3, 10, 0x1F);
  EXPECT_EQ(col, 5);
  EXPECT_TRUE(video_ram() == before);
}

TEST_F(VideoTest, PutLineScrollsSoThatRow25StaysFree) {
  struct Case {
    const char* name;
    int length;
    int col, row;  // cursor before
    std::vector<std::string> bottom;  // rows 22-25, first 4 columns
    std::pair<int, int> cursor_after;
  };
  // The 100 characters fill row 24 and 20 cells of row 25; one scroll then moves them to rows 23
  // and 24, where the second row starts with c because 80 % 26 is 2. Text ending at column 80 goes
  // down one row, not two. Empty text goes down one row from column 1 but two from column 7.
  const Case cases[] = {
      {"one character on row 25", 1, 1, 25, {"r23 ", "r24 ", "a   ", "    "}, {1, 25}},
      {"one character on row 24", 1, 1, 24, {"r22 ", "r23 ", "a24 ", "    "}, {1, 25}},
      {"100 characters from row 24", 100, 1, 24, {"r23 ", "abcd", "cdef", "    "}, {1, 25}},
      {"text ending at column 80", 80, 1, 22, {"abcd", "r23 ", "r24 ", "    "}, {1, 23}},
      {"text in mid row", 3, 4, 22, {"r22a", "r23 ", "r24 ", "    "}, {1, 23}},
      {"empty text at column 1", 0, 1, 22, {"r22 ", "r23 ", "r24 ", "    "}, {1, 23}},
      {"empty text on row 25", 0, 1, 25, {"r23 ", "r24 ", "    ", "    "}, {1, 25}},
      {"empty text away from column 1", 0, 7, 22, {"r22 ", "r23 ", "r24 ", "    "}, {1, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_screen(0, 0x07);
    // Each row carries its own number, so the picture shows how far the screen scrolled.
    for (uint8_t r = 1; r <= 24; ++r) put_text(("r" + std::to_string(r)).c_str(), 1, r, 0x07);
    std::string text;
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    // Must come after the labels, since put_text moves the cursor and put_line starts from it.
    set_cursor(c.col, c.row);
    put_line(text.c_str(), 0x1E);
    EXPECT_SCREEN(m(), 1, 22, c.bottom);
    EXPECT_EQ(cursor(), c.cursor_after);
  }
}

TEST_F(VideoTest, PutLineFillsScrolledRowsWithItsAttribute) {
  set_cursor(1, 25);
  put_line("x", 0x1E);
  // The x written on row 25 has moved up to row 24, where the rest of the row keeps its old
  // attribute; the new row 25 takes the attribute of put_line.
  EXPECT_SCREEN_ATTRS(m(), 1, 24, {"f.", std::string(80, 'f')}, {{'f', 0x1E}, {'.', 0x07}});
}

// The snow-avoidance protocol: one retrace wait per access to the text buffer, interrupts held
// off until the routine returns. The BIOS twins never wait.
TEST_F(VideoTest, RetraceWaitsFollowSnowCheckAndTheColourBuffer) {
  uint8_t col = 3;
  uint8_t row = 3;
  // The direct routines wait once per cell: 3 by 2 cells make 6 for fill_region, and put_centered
  // counts its whole field of 6, blanks included. put_wrapped waits with snow_check 0 as well.
  expect_retrace_waits({
      {"put_text", [] { put_text("abcde", 1, 1, 0x07); }, 5, 0},
      {"attr_run", [] { attr_run(1, 1, 7, 0x70); }, 7, 0},
      {"attr_column", [] { attr_column(1, 1, 4, 0x70); }, 4, 0},
      {"fill_region", [] { fill_region(' ', 1, 1, 3, 2, 0x07); }, 6, 0},
      {"put_centered", [] { put_centered("ab", 1, 1, 6, 0x07, 0x70); }, 6, 0},
      {"put_line", [] { put_line("abc", 0x07); }, 3, 0},
      {"put_wrapped waits on the colour buffer",
       [&] {
         // The case runs twice and put_wrapped moves the position, so each run has to start from
         // the same place.
         col = 3;
         row = 3;
         put_wrapped("abc", col, row, 3, 10, 0x07);
       },
       3, 3},
      {"put_text_bios", [] { put_text_bios("abcde", 1, 1, 0x07); }, 0, 0},
      {"attr_run_bios", [] { attr_run_bios(1, 1, 7, 0x70); }, 0, 0},
      {"put_centered_bios", [] { put_centered_bios("ab", 1, 1, 6, 0x07, 0x70); }, 0, 0},
      {"clear_screen", [] { clear_screen(0, 0x07); }, 0, 0},
  });
}

TEST_F(VideoTest, MonochromeBufferTakesTheTextWithoutWaits) {
  use_machine(true);
  // The segment has to follow the change of machine, because the routines find the buffer through
  // it. Here even put_wrapped, which waits on the colour buffer whatever snow_check says, must not
  // wait.
  video.video_seg = platform::kMonoSegment;
  uint8_t col = 3;
  uint8_t row = 2;
  put_wrapped("mono", col, row, 3, 10, 0x07);
  put_text("text", 1, 1, 0x07);
  EXPECT_EQ(m().retrace_waits(), 0);
  EXPECT_SCREEN(m(), 1, 1, {"text", "  mono"});
}

}  // namespace
}  // namespace kestro::toolkit
