/*
 * Draws boxes and separators and saves, restores or swaps parts of a simulated text screen, then
 * compares characters, attributes, raw video memory, the cursor, tk_status and the number of
 * retrace waits. Separators build their junctions from the cells already on the screen, so the
 * order of the drawing calls is part of each case. Expected pictures are UTF-8 with one string per
 * row, while the cells that the tests place themselves are code page 437 bytes. Tests for refused
 * arguments fill the screen with a pattern first and compare all of video memory, so that even one
 * changed cell is seen.
 */
#include "toolkit/frames.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit_fixture.h"
#include "toolkit/video.h"
#include "support/screen_picture.h"

namespace kestro::toolkit {
namespace {

using testing::Picture;

// Code page 437 bytes of the lines a separator crosses.
constexpr char kSingleV[] = "\xB3";
constexpr char kDoubleV[] = "\xBA";
constexpr char kSingleH[] = "\xC4";
constexpr char kDoubleH[] = "\xCD";

using FramesTest = ToolkitTest;

// Gives the 25 rows of 80 cells of a double frame, with row 23 supplied by the caller. The rows
// are built by appending strings because a line character takes three bytes in UTF-8 and so cannot
// be repeated as a single char.
Picture full_frame(const std::string& separator_row_23) {
  std::string blank_row = "║";
  for (int i = 0; i < 78; ++i) blank_row += " ";
  blank_row += "║";
  Picture rows;
  std::string top = "╔";
  std::string bottom = "╚";
  for (int i = 0; i < 78; ++i) {
    top += "═";
    bottom += "═";
  }
  rows.push_back(top + "╗");
  for (int r = 2; r <= 24; ++r) rows.push_back(r == 23 ? separator_row_23 : blank_row);
  rows.push_back(bottom + "╝");
  return rows;
}

// Two ends and 78 middle cells make the full row of 80.
std::string line_of(const char* first, const char* middle, const char* last) {
  std::string row = first;
  for (int i = 0; i < 78; ++i) row += middle;
  return row + last;
}

TEST_F(FramesTest, FullScreenDoubleFrameWithItsSeparators) {
  // EEh is not a status that the tests expect, so a 0 afterwards shows that draw_box stored it.
  tk_status = 0xEE;
  draw_box('D', 'D', 1, 1, 80, 25, 0x1F);
  EXPECT_EQ(tk_status, 0);
  std::string blank_row = "║" + std::string(78, ' ') + "║";
  EXPECT_WHOLE_SCREEN(m(), full_frame(blank_row));
  for (int row = 1; row <= 25; ++row) {
    // Only the border takes the attribute: the first and last rows in full, and two cells on each
    // row between. The inside keeps its 07h, since draw_box does not fill.
    const std::string keys = row == 1 || row == 25 ? std::string(80, 'f')
                                                   : "f" + std::string(78, '.') + "f";
    EXPECT_SCREEN_ATTRS(m(), 1, row, {keys}, {{'f', 0x1F}, {'.', 0x07}});
  }

  draw_hline('D', 1, 23, 80);
  EXPECT_WHOLE_SCREEN(m(), full_frame(line_of("╠", "═", "╣")));
  // draw_hline is given no attribute. It takes the 1Fh of the border cell it starts on and colours
  // the whole row with it, including the 78 cells that were 07h.
  EXPECT_SCREEN_ATTRS(m(), 1, 23, {std::string(80, 'f')}, {{'f', 0x1F}});
  // The double separator has turned the border cells of row 23 into junctions. Drawing the box
  // again puts plain verticals back for the single separator to meet; the double line between them
  // stays and has to be replaced by the single one.
  draw_box('D', 'D', 1, 1, 80, 25, 0x1F);
  draw_hline('S', 1, 23, 80);
  EXPECT_WHOLE_SCREEN(m(), full_frame(line_of("╟", "─", "╢")));
}

// The first letter sets the horizontal sides and the second the vertical ones, in either case, and
// letters other than S and D give single lines. Each corner has to combine both styles: double
// horizontals with single verticals begin with ╒.
TEST_F(FramesTest, BoxCornersFollowTheStylesOfItsSides) {
  struct Case {
    char hstyle, vstyle;
    Picture picture;
  };
  const Case cases[] = {
      {'S', 'S', {"┌───┐", "│xxx│", "└───┘"}},
      {'s', 'D', {"╓───╖", "║xxx║", "╙───╜"}},
      {'D', 's', {"╒═══╕", "│xxx│", "╘═══╛"}},
      {'d', 'd', {"╔═══╗", "║xxx║", "╚═══╝"}},
      {'X', 'Q', {"┌───┐", "│xxx│", "└───┘"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("styles ") + c.hstyle + c.vstyle);
    // The x cells show both kinds of stray writing: those inside the box must survive, and so must
    // the ring around it.
    fill_region('x', 1, 1, 10, 6, 0x07);
    draw_box(c.hstyle, c.vstyle, 3, 2, 5, 3, 0x4E);
    // The box covers columns 3 to 7 and rows 2 to 4. The compared area starts at column 2, row 1,
    // which adds one cell of x on every side.
    Picture around{"xxxxxxx"};
    for (const std::string& row : c.picture) around.push_back("x" + row + "x");
    around.push_back("xxxxxxx");
    EXPECT_SCREEN(m(), 2, 1, around);
    EXPECT_SCREEN_ATTRS(m(), 2, 1, {".......", ".bbbbb.", ".b...b.", ".bbbbb.", "......."},
                        {{'b', 0x4E}, {'.', 0x07}});
  }
}

// With width and height 2 the sides between the corners have a length of 2 - 2 = 0, and nothing
// may be drawn for them.
TEST_F(FramesTest, SmallestBoxIsItsFourCorners) {
  draw_box('D', 'S', 10, 10, 2, 2, 0x07);
  EXPECT_SCREEN(m(), 9, 9, {"    ", " ╒╕ ", " ╘╛ ", "    "});
}

// The status names the first argument found wrong: 1 row, 2 column, 3 width, 4 height, tested in
// that order, so a bad row hides a bad column. A box that starts on the screen but leaves it
// counts as a wrong size: from column 75 a width of 10 would end at 84 and gives 3; from row 22 a
// height of 5 would end at 26 and gives 4.
TEST_F(FramesTest, BoxWithABadArgumentDrawsNothing) {
  struct Case {
    const char* name;
    uint8_t col, row, width, height;
    uint8_t status;
  };
  const Case cases[] = {
      {"row 0", 1, 0, 10, 5, 1},
      {"row 26", 1, 26, 10, 5, 1},
      {"column 0 with row 0 reports the row", 0, 0, 10, 5, 1},
      {"column 0", 0, 1, 10, 5, 2},
      {"column 81", 81, 1, 10, 5, 2},
      {"width 1", 1, 1, 1, 5, 3},
      {"width 81", 1, 1, 81, 5, 3},
      {"width 1 with height 26 reports the width", 1, 1, 1, 26, 3},
      {"height 1", 1, 1, 10, 1, 4},
      {"height 26", 1, 1, 10, 26, 4},
      {"past the right edge", 75, 1, 10, 5, 3},
      {"past the bottom edge", 1, 22, 10, 5, 4},
  };
  fill_pattern();
  const std::vector<uint8_t> before = video_ram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk_status = 0xEE;
    draw_box('D', 'D', c.col, c.row, c.width, c.height, 0x1F);
    EXPECT_EQ(tk_status, c.status);
    EXPECT_TRUE(video_ram() == before);
  }
}

// A separator of three cells over three characters: each end and the middle make the junction
// that the line standing there asks for.
TEST_F(FramesTest, SeparatorsJoinTheLinesTheyCross) {
  struct Case {
    const char* name;
    bool vertical;
    char style;
    std::string under;  // code page 437, first cell first
    const char* expected;
  };
  const std::string single_v = std::string(3, kSingleV[0]);
  const std::string double_v = std::string(3, kDoubleV[0]);
  const std::string single_h = std::string(3, kSingleH[0]);
  const std::string double_h = std::string(3, kDoubleH[0]);
  // The first cell branches only forward and the last only backward, while a middle cell crosses.
  // Blank cells are treated differently by place: the first becomes a junction as if a single line
  // stood there, but a middle or last one gets the plain line. A line running the same way as the
  // separator is replaced and makes no junction.
  const Case cases[] = {
      {"single across double verticals", false, 'S', double_v, "╟╫╢"},
      {"single across single verticals", false, 'S', single_v, "├┼┤"},
      {"double across double verticals", false, 'D', double_v, "╠╬╣"},
      {"double across single verticals", false, 'd', single_v, "╞╪╡"},
      {"single from nothing to a single vertical", false, 'S', std::string("  ") + kSingleV,
       "├─┤"},
      {"single over a horizontal line", false, 'S', kDoubleV + double_h.substr(0, 1) + kDoubleV,
       "╟─╢"},
      {"double ending on nothing", false, 'D', "   ", "╞══"},
      {"single down double horizontals", true, 'S', double_h, "╤╪╧"},
      {"single down single horizontals", true, 'S', single_h, "┬┼┴"},
      {"double down double horizontals", true, 'D', double_h, "╦╬╩"},
      {"double down single horizontals", true, 'd', single_h, "╥╫╨"},
      {"single down nothing", true, 'S', "   ", "┬││"},
      {"double down nothing", true, 'D', "   ", "╥║║"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The separators read what lies under them, so cells of the previous case would change the
    // junctions of this one.
    clear_screen(0, 0x07);
    const std::string text = c.under;
    for (int i = 0; i < 3; ++i) {
      // put_text takes a terminated string, so each cell is wrapped in one of its own; the three
      // go side by side or one below another, along the path of the separator.
      const char cell[2] = {text[static_cast<size_t>(i)], '\0'};
      put_text(cell, static_cast<uint8_t>(c.vertical ? 5 : 5 + i),
               static_cast<uint8_t>(c.vertical ? 5 + i : 5), 0x07);
    }
    if (c.vertical) {
      draw_vline(c.style, 5, 5, 3);
      // Each expected line character is three bytes of UTF-8, so the nine bytes split into three
      // rows of one cell.
      const std::vector<std::string> glyphs = {std::string(c.expected, 3),
                                               std::string(c.expected + 3, 3),
                                               std::string(c.expected + 6, 3)};
      EXPECT_SCREEN(m(), 5, 5, glyphs);
    } else {
      draw_hline(c.style, 5, 5, 3);
      EXPECT_SCREEN(m(), 5, 5, {c.expected});
    }
  }
}

// Frames divided the way the screens of the system divide them.
TEST_F(FramesTest, FramesDividedBySeparators) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    Picture picture;
  };
  // In the menu screen the horizontal separator on row 3 must come first: the vertical lines begin
  // on that row and turn its cells into ┬ or ╥. Their length of 5 takes them from row 3 to row 7,
  // the bottom border, where they end in ╧ and ╩. In the second case the order is reversed, and
  // the horizontal line makes the crossing where it meets column 6.
  const Case cases[] = {
      {"menu screen: short lines from a separator down to the bottom border",
       [] {
         draw_box('D', 'D', 1, 1, 20, 7, 0x1F);
         draw_hline('S', 1, 3, 20);
         draw_vline('S', 8, 3, 5);
         draw_vline('D', 14, 3, 5);
       },
       {"╔══════════════════╗",
        "║                  ║",
        "╟──────┬─────╥─────╢",
        "║      │     ║     ║",
        "║      │     ║     ║",
        "║      │     ║     ║",
        "╚══════╧═════╩═════╝"}},
      {"single separator crossing a vertical line",
       [] {
         draw_box('S', 'S', 1, 1, 12, 6, 0x07);
         draw_vline('S', 6, 1, 6);
         draw_hline('S', 1, 4, 12);
       },
       {"┌────┬─────┐",
        "│    │     │",
        "│    │     │",
        "├────┼─────┤",
        "│    │     │",
        "└────┴─────┘"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_screen(0, 0x07);
    c.draw();
    EXPECT_SCREEN(m(), 1, 1, c.picture);
  }
}

// Only the first cell is recoloured before each line is drawn, so a routine that kept the
// attributes of the other cells would leave 4Eh behind.
TEST_F(FramesTest, SeparatorsTakeTheAttributeOfTheirFirstCell) {
  put_text("abcde", 1, 2, 0x4E);
  attr_run(1, 2, 1, 0x1F);
  draw_hline('S', 1, 2, 5);
  EXPECT_SCREEN_ATTRS(m(), 1, 2, {"fffff"}, {{'f', 0x1F}});

  attr_column(10, 1, 6, 0x4E);
  attr_run(10, 1, 1, 0x2A);
  draw_vline('S', 10, 1, 6);
  EXPECT_SCREEN_ATTRS(m(), 10, 1, {"g", "g", "g", "g", "g", "g"}, {{'g', 0x2A}});
  EXPECT_EQ(cursor(), std::make_pair(10, 6));  // the vertical line ends on its bottom cell
}

// A separator needs two ends, so lengths 0 and 1 draw nothing. One that would leave the screen is
// not shortened: from column 75 ten cells would end at 84, and even the six that fit stay undrawn.
TEST_F(FramesTest, SeparatorsThatCannotBeDrawnLeaveTheScreenAlone) {
  struct Case {
    const char* name;
    // Both routines have this signature, with the length last, so one table serves for the two.
    void (*draw)(char, uint8_t, uint8_t, uint8_t);
    uint8_t col, row, length;
  };
  const Case cases[] = {
      {"horizontal of no cell", draw_hline, 5, 5, 0},
      {"horizontal of one cell", draw_hline, 5, 5, 1},
      {"vertical of no cell", draw_vline, 5, 5, 0},
      {"vertical of one cell", draw_vline, 5, 5, 1},
      {"horizontal past the right edge", draw_hline, 75, 5, 10},
      {"horizontal below the screen", draw_hline, 5, 26, 3},
      {"vertical past the bottom edge", draw_vline, 5, 20, 10},
      {"vertical right of the screen", draw_vline, 81, 5, 3},
  };
  fill_pattern();
  const std::vector<uint8_t> before = video_ram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.draw('D', c.col, c.row, c.length);
    EXPECT_TRUE(video_ram() == before);
  }
}

TEST_F(FramesTest, SaveAndClearThenRestoreLeavesTheScreenAsItWas) {
  fill_pattern();
  const std::vector<uint8_t> before = video_ram();
  std::array<uint8_t, platform::kPageBytes> buf{};
  save_and_clear(buf.data(), 5, 3, 4, 2, 0x70);
  // The buffer holds the cells row by row, character then attribute.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Index of the cell on the page, counted from 0. For the first saved cell it is 2 * 80 + 4 =
      // 164; 164 % 26 = 8 gives the character i and 164 % 7 = 3 the attribute 13h, the values that
      // fill_pattern left there.
      const int cell = (3 - 1 + r) * 80 + (5 - 1 + c);
      EXPECT_EQ(buf[static_cast<size_t>((r * 4 + c) * 2)], 'a' + cell % 26);
      EXPECT_EQ(buf[static_cast<size_t>((r * 4 + c) * 2 + 1)], 0x10 + cell % 7);
    }
  }
  EXPECT_SCREEN(m(), 5, 3, {"    ", "    "});
  EXPECT_SCREEN_ATTRS(m(), 5, 3, {"bbbb", "bbbb"}, {{'b', 0x70}});
  restore_region(buf.data(), 5, 3, 4, 2);
  EXPECT_TRUE(video_ram() == before);
}

TEST_F(FramesTest, BiosRegionTwinsMatchTheDirectRoutines) {
  fill_pattern();
  std::array<uint8_t, platform::kPageBytes> direct{};
  std::array<uint8_t, platform::kPageBytes> bios{};
  // Eleven columns from 70 and six rows from 20 end exactly at column 80, row 25, so the last cell
  // of the screen is included.
  save_region(direct.data(), 70, 20, 11, 6);
  save_region_bios(bios.data(), 70, 20, 11, 6);
  // Compares the whole buffers, so neither routine may write behind the 11 * 6 * 2 = 132 bytes
  // that the region needs.
  EXPECT_TRUE(direct == bios);
  // The cursor rests on the last cell of the region, a side effect that callers of the BIOS
  // routines have to allow for.
  EXPECT_EQ(cursor(), std::make_pair(80, 25));

  // The screen is cleared before each restore so that the cells compared can only have come from
  // the buffer.
  clear_screen(0, 0x07);
  restore_region(direct.data(), 70, 20, 11, 6);
  const std::vector<uint8_t> restored_direct = video_ram();
  clear_screen(0, 0x07);
  restore_region_bios(bios.data(), 70, 20, 11, 6);
  EXPECT_TRUE(video_ram() == restored_direct);
  EXPECT_EQ(cursor(), std::make_pair(80, 25));
  // Column 69, just left of the region, must still be blank after the restore.
  EXPECT_SCREEN(m(), 69, 20, {" " + m().region_text(70, 20, 11, 1)});
}

// A rectangle that does not fit is refused as a whole, not clipped: from column 78 a width of 5
// would end at 82, and from row 24 a height of 3 at 26.
TEST_F(FramesTest, RectanglesOffTheScreenAreLeftAlone) {
  struct Case {
    const char* name;
    uint8_t col, row, width, height;
  };
  const Case cases[] = {
      {"width 0", 5, 5, 0, 3},       {"height 0", 5, 5, 3, 0},
      {"width 81", 1, 1, 81, 1},     {"height 26", 1, 1, 1, 26},
      {"past the right edge", 78, 1, 5, 1}, {"past the bottom edge", 1, 24, 1, 3},
      {"column 0", 0, 5, 3, 3},      {"row 0", 5, 0, 3, 3},
  };
  fill_pattern();
  const std::vector<uint8_t> screen = video_ram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, 4100> buf;
    // The marker serves twice: the save routines must leave it in place, and the restore routines,
    // given the same buffer, would paint EEh cells if they went ahead.
    buf.fill(0xEE);
    const std::array<uint8_t, 4100> untouched = buf;
    save_region(buf.data(), c.col, c.row, c.width, c.height);
    save_region_bios(buf.data(), c.col, c.row, c.width, c.height);
    save_and_clear(buf.data(), c.col, c.row, c.width, c.height, 0x70);
    EXPECT_TRUE(buf == untouched);
    restore_region(buf.data(), c.col, c.row, c.width, c.height);
    restore_region_bios(buf.data(), c.col, c.row, c.width, c.height);
    EXPECT_TRUE(video_ram() == screen);
  }
}

// swap_screen exchanges page and buffer, so one buffer is enough to show a help page and get the
// menu back.
TEST_F(FramesTest, SwappingTwiceBringsTheScreenBack) {
  fill_pattern();
  const std::vector<uint8_t> menu = video_ram();
  std::array<uint8_t, platform::kPageBytes> buf;
  buf.fill(0);
  for (size_t i = 0; i < buf.size(); i += 2) {
    buf[i] = 'Z';
    buf[i + 1] = 0x4F;
  }
  swap_screen(buf.data(), video.video_page);
  EXPECT_SCREEN(m(), 1, 1, {"ZZZ"});
  EXPECT_SCREEN(m(), 78, 25, {"ZZZ"});
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), menu.begin()));  // the buffer took the menu

  // Changes the page while it is shown. The second swap has to bring this newer state into the
  // buffer, not the Z cells it was loaded with.
  put_text("help page", 1, 1, 0x07);
  const std::vector<uint8_t> page = video_ram();
  swap_screen(buf.data(), video.video_page);
  EXPECT_TRUE(video_ram() == menu);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), page.begin()));
}

// The mode register starts at 0, so any write to it by swap_screen can be seen: without snow check
// it stays 0, with it the display is switched off for the copy and on again afterwards.
TEST_F(FramesTest, SwapBlanksTheDisplayOnlyWithSnowCheck) {
  std::array<uint8_t, platform::kPageBytes> buf{};
  m().write_mode_control(0x00);
  swap_screen(buf.data(), 0);
  EXPECT_EQ(m().mode_control(), 0x00);
  video.snow_check = 1;
  swap_screen(buf.data(), 0);
  EXPECT_EQ(m().mode_control(), 0x29);  // display on again, blinking enabled
  // With the display blanked there is no need to wait for the retrace at each cell.
  EXPECT_EQ(m().retrace_waits(), 0);
}

// The first number counts one wait for each cell read or written directly: a box of 4 by 3 has 10
// border cells, a separator of 10 cells reads and writes each one for 20, and save_and_clear
// touches its 6 cells twice for 12. The second number is 0 except for draw_hline, whose 10 are the
// reads alone. Routines that go through the BIOS count none.
TEST_F(FramesTest, RetraceWaitsOfFramesAndRegions) {
  std::array<uint8_t, platform::kPageBytes> buf{};
  expect_retrace_waits({
      {"draw_box", [] { draw_box('S', 'S', 1, 1, 4, 3, 0x07); }, 10, 0},
      {"draw_hline reads wait on the colour buffer", [] { draw_hline('S', 1, 2, 10); }, 20, 10},
      {"draw_vline goes through the BIOS", [] { draw_vline('S', 2, 1, 3); }, 0, 0},
      {"save_region", [&] { save_region(buf.data(), 1, 1, 3, 2); }, 6, 0},
      {"restore_region", [&] { restore_region(buf.data(), 1, 1, 3, 2); }, 6, 0},
      {"save_and_clear waits to read and to write", [&] { save_and_clear(buf.data(), 1, 1, 3, 2, 7); },
       12, 0},
      {"save_region_bios", [&] { save_region_bios(buf.data(), 1, 1, 3, 2); }, 0, 0},
      {"restore_region_bios", [&] { restore_region_bios(buf.data(), 1, 1, 3, 2); }, 0, 0},
      {"swap_screen", [&] { swap_screen(buf.data(), 0); }, 0, 0},
  });
}

// A separator of ten cells, the length that waits on the colour buffer in the test above. With
// video_seg on the monochrome segment neither reads nor writes may wait, and the junctions must
// come out the same.
TEST_F(FramesTest, SeparatorReadsOnTheMonochromeBufferDoNotWait) {
  use_machine(true);
  video.video_seg = platform::kMonoSegment;
  draw_box('D', 'D', 1, 1, 10, 4, 0x07);
  draw_hline('S', 1, 3, 10);
  EXPECT_EQ(m().retrace_waits(), 0);
  EXPECT_SCREEN(m(), 1, 3, {"╟────────╢"});
}

}  // namespace
}  // namespace kestro::toolkit
