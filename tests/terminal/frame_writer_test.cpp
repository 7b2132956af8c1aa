#include "platform/terminal/frame_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <regex>
#include <vector>
#include <string>

#include "platform/pc/cp437.h"
#include "terminal/vterm_screen.h"

namespace kestro::platform::terminal {
namespace {

using testing::EmulatedCell;
using testing::EmulatedTerminal;

// The ANSI palette index of each PC colour (blue and red change places).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

using Expectation = std::function<EmulatedCell(uint8_t ch, uint8_t attr)>;

EmulatedCell sixteen_colours(uint8_t ch, uint8_t attr, bool bright_backgrounds) {
  EmulatedCell e;
  e.ch = ch == 0 ? U' ' : cp437_to_unicode(ch);
  e.fg = kAnsiOfPc[attr & 7] + ((attr & 8) ? 8 : 0);
  const bool bit7 = (attr & 0x80) != 0;
  e.bg = kAnsiOfPc[(attr >> 4) & 7] + ((bit7 && bright_backgrounds) ? 8 : 0);
  e.blink = bit7 && !bright_backgrounds;
  if (e.fg == e.bg) e.ch = U' ';  // text in its background's colour shows nothing, not even to a copy
  return e;
}

EmulatedCell eight_colours(uint8_t ch, uint8_t attr) {
  EmulatedCell e;
  e.ch = ch == 0 ? U' ' : cp437_to_unicode(ch);
  e.fg = kAnsiOfPc[attr & 7];
  e.bold = (attr & 8) != 0;
  e.bg = kAnsiOfPc[(attr >> 4) & 7];
  e.blink = (attr & 0x80) != 0;
  if (!e.bold && e.fg == e.bg) e.ch = U' ';
  return e;
}

// The monochrome adapter's reading of an attribute byte.
EmulatedCell monochrome(uint8_t ch, uint8_t attr) {
  EmulatedCell e;
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  if (fg == 0 && bg == 0) {
    e.ch = U' ';
    return e;
  }
  e.ch = ch == 0 ? U' ' : cp437_to_unicode(ch);
  e.reverse = bg == 7 || (bg != 0 && fg == 0);
  e.underline = !e.reverse && fg == 1;
  e.bold = (attr & 8) != 0;
  e.blink = (attr & 0x80) != 0;
  return e;
}

// The window shows the frame as the layout places it, and black around it.
void expect_shows(const EmulatedTerminal& term, const Frame& frame, const Expectation& expected,
                  const ScreenLayout& layout = {}) {
  int mismatches = 0;
  auto compare = [&](int row, int column, EmulatedCell want) {
    const EmulatedCell got = term.cell(row, column);
    if (want.ch == U' ' && !want.underline && !want.reverse) {
      // A blank shows its background alone.
      want.fg = got.fg;
      want.bold = got.bold;
      want.blink = got.blink;
    }
    const bool same = want.ch == got.ch && want.fg == got.fg && want.bg == got.bg &&
                      want.bold == got.bold && want.blink == got.blink &&
                      want.underline == got.underline && want.reverse == got.reverse;
    if (!same && ++mismatches <= 5) {
      ADD_FAILURE() << "window row " << row << " column " << column << " shows U+" << std::hex
                    << uint32_t(got.ch) << " fg " << std::dec << got.fg << " bg " << got.bg
                    << " bold " << got.bold << " blink " << got.blink << " ul " << got.underline
                    << " rev " << got.reverse << "; wanted U+" << std::hex << uint32_t(want.ch)
                    << std::dec << " fg " << want.fg << " bg " << want.bg;
    }
  };
  const EmulatedCell black = expected(' ', 0x07);
  for (int row = 0; row < layout.window_rows; ++row) {
    const int screen_row = layout.screen_row(row);
    for (int column = 0; column < layout.window_columns; ++column) {
      const int c = column - layout.left;
      if (screen_row < 0 || c < 0 || c >= kColumns) {
        compare(row, column, black);
        continue;
      }
      const int i = (screen_row * kColumns + c) * 2;
      compare(row, column, expected(frame.cells[i], frame.cells[i + 1]));
    }
  }
  EXPECT_EQ(term.cursor_visible(), frame.cursor_visible);
  if (frame.cursor_visible) {
    EXPECT_EQ(term.cursor_row(), layout.window_row(frame.cursor_row));
    EXPECT_EQ(term.cursor_column(), layout.left + frame.cursor_column);
  }
}

// Frames that change as a program's screens do: whole redraws, scattered cells, attribute
// runs (bar moves) and cursor moves and shape changes.
class FrameSource {
 public:
  explicit FrameSource(unsigned seed) : random_(seed) {
    for (int i = 0; i < kPageBytes; ++i) frame_.cells[i] = byte();
  }
  const Frame& frame() const { return frame_; }
  const Frame& next() {
    switch (random_() % 6) {
      case 0:
        for (int i = 0; i < kPageBytes; ++i) frame_.cells[i] = byte();
        break;
      case 1:
        for (int n = static_cast<int>(random_() % 40); n > 0; --n) {
          const int cell = static_cast<int>(random_() % kCells);
          frame_.cells[cell * 2] = byte();
          frame_.cells[cell * 2 + 1] = byte();
        }
        break;
      case 2: {
        const int start = static_cast<int>(random_() % kCells);
        const int length = static_cast<int>(random_() % 70);
        const uint8_t attr = byte();
        for (int c = start; c < start + length && c < kCells; ++c) frame_.cells[c * 2 + 1] = attr;
        break;
      }
      case 3: {  // a row repeats the one above it, as the blank rows of a dialog do
        const int row = 1 + static_cast<int>(random_() % (kRows - 1));
        std::copy_n(frame_.cells.begin() + (row - 1) * kColumns * 2, kColumns * 2,
                    frame_.cells.begin() + row * kColumns * 2);
        break;
      }
      case 4: {  // a run of equal cells, as a frame's line or a blank row is
        const int start = static_cast<int>(random_() % kCells);
        const int length = static_cast<int>(random_() % 200);
        const uint8_t ch = random_() % 2 == 0 ? ' ' : byte(), attr = byte();
        for (int c = start; c < start + length && c < kCells; ++c) {
          frame_.cells[c * 2] = ch;
          frame_.cells[c * 2 + 1] = attr;
        }
        break;
      }
      default: break;  // the same cells again: only the cursor may change
    }
    frame_.cursor_visible = random_() % 2 == 0;
    frame_.cursor_block = random_() % 2 == 0;
    frame_.cursor_column = static_cast<uint8_t>(random_() % kColumns);
    frame_.cursor_row = static_cast<uint8_t>(random_() % kRows);
    return frame_;
  }

 private:
  uint8_t byte() { return static_cast<uint8_t>(random_() & 0xFF); }
  std::mt19937 random_;
  Frame frame_;
};

TerminalCaps utf8_caps(ColourDepth colours) {
  TerminalCaps caps;
  caps.colours = colours;
  caps.glyphs = GlyphSet::utf8;
  caps.cursor_block = "\x1b[1 q";
  caps.cursor_underline = "\x1b[3 q";
  return caps;
}

struct RandomCase {
  const char* name;
  TerminalCaps caps;
  Expectation expected;
  int rows, columns;  // the window, at least 80 x 24
};

TEST(FrameWriter, RandomFramesShowExactlyOnTheTerminal) {
  TerminalCaps bright = utf8_caps(ColourDepth::sixteen);
  bright.bright_backgrounds = true;
  TerminalCaps synced = utf8_caps(ColourDepth::sixteen);
  synced.synchronized_output = true;
  const RandomCase cases[] = {
      {"sixteen colours, blink", utf8_caps(ColourDepth::sixteen),
       [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); }, 25, 80},
      {"bright backgrounds", bright, [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, true); }, 25, 80},
      {"synchronized output on a larger window", synced,
       [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); }, 40, 132},
      {"eight colours", utf8_caps(ColourDepth::eight), eight_colours, 25, 80},
      {"monochrome", utf8_caps(ColourDepth::monochrome), monochrome, 25, 80},
      {"80 x 24", utf8_caps(ColourDepth::sixteen),
       [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); }, 24, 80},
      {"80 x 24, monochrome", utf8_caps(ColourDepth::monochrome), monochrome, 24, 80},
      {"120 x 40", utf8_caps(ColourDepth::sixteen),
       [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); }, 40, 120},
      {"120 x 40, eight colours", utf8_caps(ColourDepth::eight), eight_colours, 40, 120},
      {"wider, 24 high", utf8_caps(ColourDepth::sixteen),
       [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); }, 24, 101},
  };
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedTerminal term(c.rows, c.columns);
    FrameWriter writer(c.caps);
    writer.set_window(c.rows, c.columns);
    FrameSource source(12345);
    term.feed(writer.update(source.frame()));
    expect_shows(term, source.frame(), c.expected, writer.layout());
    for (int step = 0; step < 80 && !::testing::Test::HasFailure(); ++step) {
      SCOPED_TRACE("frame " + std::to_string(step));
      const Frame& f = source.next();
      term.feed(writer.update(f));
      expect_shows(term, f, c.expected, writer.layout());
      EXPECT_EQ(writer.update(f), "") << "a second identical present sends nothing";
    }
  }
}

// The capabilities terminfo gives a terminal type, as the program reads them on a terminal.
TerminalCaps terminfo_caps(const char* term) {
  TerminalCaps caps;
  const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  EXPECT_TRUE(probe_terminal_caps(term, fd, caps)) << term;
  close(fd);
  caps.glyphs = GlyphSet::utf8;
  return caps;
}

Expectation expectation_for(ColourDepth colours) {
  switch (colours) {
    case ColourDepth::sixteen: return [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); };
    case ColourDepth::eight: return eight_colours;
    default: return monochrome;
  }
}

// Every form each common terminal type's entry offers (repeat, erase, column and row moves,
// colour erase or none) against the cells, on each shape of window.
TEST(FrameWriter, RandomFramesOnEachTerminalTypeAndWindow) {
  const int sizes[][2] = {{25, 80}, {24, 80}, {40, 120}};
  for (const char* term : {"xterm-256color", "screen", "linux", "vt100", "tmux-256color"}) {
    const TerminalCaps caps = terminfo_caps(term);
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(term) + " " + std::to_string(size[1]) + " x " + std::to_string(size[0]));
      EmulatedTerminal emulated(size[0], size[1]);
      FrameWriter writer(caps);
      writer.set_window(size[0], size[1]);
      FrameSource source(4242);
      std::string sent;
      for (int step = 0; step < 40 && !::testing::Test::HasFailure(); ++step) {
        const Frame& f = step == 0 ? source.frame() : source.next();
        const std::string bytes = writer.update(f);
        sent += bytes;
        emulated.feed(bytes);
        expect_shows(emulated, f, expectation_for(caps.colours), writer.layout());
      }
      // The forms the entry offers were all used, and none it lacks.
      const bool repeated = std::regex_search(sent, std::regex("\x1b\\[[0-9]*b"));
      const bool erased = std::regex_search(sent, std::regex("\x1b\\[[0-9]+X"));
      EXPECT_EQ(repeated, caps.repeats);
      EXPECT_EQ(erased, caps.erases_characters && !caps.repeats);
      EXPECT_EQ(sent.find("\x1b[K") != std::string::npos,
                caps.back_colour_erase || caps.colours == ColourDepth::monochrome);
    }
  }
}

// A window resized between frames: each update after a new size shows it whole.
TEST(FrameWriter, EachWindowSizeIsDrawnWhole) {
  const int sizes[][2] = {{25, 80}, {24, 80}, {25, 80}, {60, 200}, {24, 80}, {40, 120}, {24, 81}};
  FrameWriter writer(utf8_caps(ColourDepth::sixteen));
  FrameSource source(99);
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[1]) + " x " + std::to_string(size[0]));
    // A new window from the terminal: whatever it showed is not to be trusted.
    EmulatedTerminal term(size[0], size[1]);
    term.feed("\x1b[44mjunk\x1b[2J");
    writer.set_window(size[0], size[1]);
    const Frame& f = source.next();
    term.feed(writer.update(f));
    expect_shows(term, f, [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); },
                 writer.layout());
  }
}

Frame rows_frame(const std::vector<std::string>& rows) {
  Frame f;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int i = (row * kColumns + column) * 2;
      const std::string& text = row < static_cast<int>(rows.size()) ? rows[row] : rows.back();
      f.cells[i] = column < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[column]) : ' ';
      f.cells[i + 1] = 0x1F;
    }
  }
  return f;
}

// Which row an 80 x 24 window leaves out, frame after frame.
TEST(ScreenLayout, TheRowLeftOutRepeatsTheRowAboveAndStays) {
  const std::vector<std::string> menu = {"+----+", "|    |", "|    |", "| a  |", "| b  |", "|    |",
                                         "|    |", "+----+", "status", "+----+", "|    |"};
  std::vector<std::string> dialog = menu;
  dialog[6] = "| ## |";  // a box over the rows that repeated
  dialog[5] = "| #  |";
  std::vector<std::string> none;
  for (int row = 0; row < kRows; ++row) none.push_back(std::to_string(row));
  struct Step {
    const char* name;
    std::vector<std::string> rows;
    int cursor_row;
    int previous;
    int left_out;
  };
  const Step steps[] = {
      {"first frame: the lowest repeat", menu, -1, -1, 24},
      {"kept while it repeats", menu, -1, 6, 6},
      {"the repeat nearest the one before", dialog, -1, 6, 2},
      {"no row repeats: the last", none, -1, 3, 24},
      {"never the cursor's row while another can go", menu, 24, -1, 23},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const Frame f = rows_frame(s.rows);
    const ScreenLayout layout = layout_for(24, 80, f.cells, s.cursor_row, s.previous);
    EXPECT_EQ(layout.left_out, s.left_out);
    EXPECT_EQ(layout.top, 0);
    EXPECT_EQ(layout.screen_row(23), s.left_out == 24 ? 23 : 24);
  }
  const ScreenLayout centred = layout_for(60, 200, rows_frame(menu).cells, -1, -1);
  EXPECT_EQ(centred.left_out, -1);
  EXPECT_EQ(centred.top, 17);
  EXPECT_EQ(centred.left, 60);
  EXPECT_TRUE(centred.contains(17, 60));
  EXPECT_TRUE(centred.contains(41, 139));
  EXPECT_FALSE(centred.contains(16, 60));
  EXPECT_FALSE(centred.contains(42, 100));
  EXPECT_FALSE(centred.contains(20, 59));
  EXPECT_FALSE(centred.contains(20, 140));
}

// A menu-like screen: a double frame, blank framed rows, three choices, the bar on one.
Frame menu_frame(int bar) {
  std::vector<std::string> rows = {"\xC9" + std::string(78, '\xCD') + "\xBB"};
  for (int row = 1; row < kRows - 1; ++row) rows.push_back("\xBA" + std::string(78, ' ') + "\xBA");
  rows.push_back("\xC8" + std::string(78, '\xCD') + "\xBC");
  rows[5] = "\xBA    [1] --> First choice" + std::string(54, ' ') + "\xBA";
  rows[6] = "\xBA    [2] --> Second choice" + std::string(53, ' ') + "\xBA";
  rows[7] = "\xBA    [3] --> Third choice" + std::string(54, ' ') + "\xBA";
  Frame f = rows_frame(rows);
  for (int column = 13; column < 40; ++column) f.cells[((5 + bar) * kColumns + column) * 2 + 1] = 0x70;
  return f;
}

// The bytes of the whole menu and of a bar move, by window: 80 x 24 costs no more than 80 x 25,
// and a centred window only the longer numbers of its moves.
TEST(FrameWriter, TwentyFourRowsAndCentredWindowsCostNoMore) {
  TerminalCaps caps = utf8_caps(ColourDepth::sixteen);
  caps.back_colour_erase = caps.repeats = caps.erases_characters = true;
  caps.moves_to_column = caps.moves_to_row = true;
  struct Cost {
    size_t whole, bar_move;
  };
  auto cost = [&caps](int rows, int columns) {
    FrameWriter writer(caps);
    writer.set_window(rows, columns);
    const size_t whole = writer.update(menu_frame(0)).size();
    return Cost{whole, writer.update(menu_frame(1)).size()};
  };
  const Cost full = cost(25, 80), short_window = cost(24, 80), wide = cost(60, 200);
  EXPECT_LE(short_window.whole, full.whole);
  EXPECT_LE(short_window.bar_move, full.bar_move);
  EXPECT_LE(wide.bar_move, full.bar_move + 2);
  // Each cell written one by one would take more than 2,000 bytes.
  EXPECT_LT(full.whole, 600u) << "rows of one character and blanks are repeats and erases";
}

TEST(FrameWriter, RedrawsEverythingAfterInvalidate) {
  EmulatedTerminal term(25, 80);
  FrameWriter writer(utf8_caps(ColourDepth::sixteen));
  FrameSource source(7);
  Frame frame = source.frame();
  frame.cursor_visible = true;
  frame.cursor_row = 3;
  frame.cursor_column = 9;
  term.feed(writer.update(frame));
  // The terminal lost its screen and cursor (a resize, a stop and resume).
  term.feed("\x1b[0m\x1b[2J\x1b[?25l");
  writer.invalidate();
  term.feed(writer.update(frame));
  expect_shows(term, frame, [](uint8_t ch, uint8_t a) { return sixteen_colours(ch, a, false); });
}

Frame text_frame(const std::string& top_row, uint8_t attr) {
  Frame f;
  for (int i = 0; i < kCells; ++i) {
    f.cells[i * 2] = ' ';
    f.cells[i * 2 + 1] = attr;
  }
  for (size_t i = 0; i < top_row.size(); ++i) f.cells[i * 2] = static_cast<uint8_t>(top_row[i]);
  return f;
}

TEST(FrameWriter, BoxesWithoutUtf8) {
  const std::string boxes = "\xC9\xCD\xBB\xBA\xC8\xBC\xDA\xC4\xBF\xB3\xC0\xD9\xC3\xB4\xC5\xB0 Ab\x82";
  TerminalCaps line_drawing;
  line_drawing.glyphs = GlyphSet::ascii;
  line_drawing.line_drawing = true;
  read_line_drawing_pairs("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", line_drawing);
  TerminalCaps ascii;
  ascii.glyphs = GlyphSet::ascii;
  struct Case {
    const char* name;
    TerminalCaps caps;
    const char* shown;  // UTF-8, as the emulator decodes the line-drawing set
  };
  const Case cases[] = {
      {"terminal line drawing", line_drawing,
       "\u250c\u2500\u2510\u2502\u2514\u2518\u250c\u2500\u2510\u2502\u2514\u2518\u251c\u2524\u253c\u2592 Abe"},
      {"plain ASCII", ascii, "+=+|+++-+|+++++# Abe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedTerminal term(25, 80);
    FrameWriter writer(c.caps);
    term.feed(writer.update(text_frame(boxes, 0x07)));
    EXPECT_EQ(term.row_text(0), c.shown);
    EXPECT_EQ(term.cell(0, 0).fg, 7);
  }
}

TEST(FrameWriter, RowsNeverDriftAfterGlyphsOfUncertainWidth) {
  FrameWriter writer(utf8_caps(ColourDepth::sixteen));
  writer.update(text_frame("a\x01x", 0x07));
  // Only the smiling face changes; the cell after it is written again after a move that does
  // not count on where the glyph left the cursor, in case the terminal drew it two cells wide.
  const std::string bytes = writer.update(text_frame("a\x02x", 0x07));
  EXPECT_EQ(bytes, "\x1b[1;2H\xe2\x98\xbb\r\x1b[2Cx") << "got " << bytes;
}

TEST(FrameWriter, SmallChangesAreNotWrappedInSynchronizedOutput) {
  TerminalCaps caps = utf8_caps(ColourDepth::sixteen);
  caps.synchronized_output = true;
  FrameWriter writer(caps);
  const std::string first = writer.update(text_frame("menu", 0x1F));
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
  EXPECT_EQ(writer.update(text_frame("Menu", 0x1F)), "\x1b[HM");
}

}  // namespace
}  // namespace kestro::platform::terminal
