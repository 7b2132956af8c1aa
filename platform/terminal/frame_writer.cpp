#include "platform/terminal/frame_writer.h"

#include <cstring>
#include <string_view>

#include "platform/pc/cp437.h"

namespace kestro::platform::terminal {

namespace {

// Bodies at least this long are wrapped in synchronized output; a bar move is not.
constexpr size_t kSyncThreshold = 512;

constexpr std::string_view kBeginSync = "\x1b[?2026h";
constexpr std::string_view kEndSync = "\x1b[?2026l";

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI numbers the other way round.
int ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Plain-ASCII stand-ins for the glyphs of code page 437, in four blocks of the code page.
constexpr std::string_view kAsciiLow = " oo******oo*****><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiAccented = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
constexpr std::string_view kAsciiGreek = "aBGpSsutFTOd8fen=+><()/~o..vn2# ";
// Box characters B3h-DAh as the VT100 line-drawing letters of the same shape.
constexpr std::string_view kBoxLetters = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(kAsciiLow.size() == 32 && kAsciiAccented.size() == 48 && kAsciiGreek.size() == 32);
static_assert(kBoxLetters.size() == 0xDA - 0xB3 + 1);

// The VT100 line-drawing letter for a code page 437 byte, 0 when it has none.
char line_drawing_letter(uint8_t ch) {
  if (ch >= 0xB3 && ch <= 0xDA) return kBoxLetters[ch - 0xB3];
  switch (ch) {
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0x04: return '`';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    case 0xF9: case 0xFA: return '~';
    default: return 0;
  }
}

char ascii_of(uint8_t ch) {
  if (ch < 0x20) return kAsciiLow[ch];
  if (ch < 0x7F) return static_cast<char>(ch);
  if (ch == 0x7F) return '^';
  if (ch < 0xB0) return kAsciiAccented[ch - 0x80];
  if (ch >= 0xE0) return kAsciiGreek[ch - 0xE0];
  if (ch <= 0xB2 || ch >= 0xDB) return '#';
  if (ch == 0xCD) return '=';
  const char letter = kBoxLetters[ch - 0xB3];
  return letter == 'x' ? '|' : letter == 'q' ? '-' : '+';
}

void append_number(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

}  // namespace

Frame frame_of(const Machine& m) {
  Frame f;
  const uint8_t page = m.active_page();
  std::memcpy(f.cells.data(), m.page(page), f.cells.size());
  m.get_cursor(page, f.cursor_column, f.cursor_row);
  f.cursor_visible = m.cursor_visible() && f.cursor_column < kColumns && f.cursor_row < kRows;
  uint8_t start = 0, end = 0;
  m.get_cursor_shape(start, end);
  f.cursor_block = (end & 0x1F) >= (start & 0x1F) + 3;
  return f;
}

FrameWriter::FrameWriter(const TerminalCaps& caps) : caps_(caps) {
  for (int ch = 0; ch < 256; ++ch) glyphs_[ch] = glyph_of(static_cast<uint8_t>(ch));
}

FrameWriter::Glyph FrameWriter::glyph_of(uint8_t ch) const {
  Glyph g;
  const char32_t cp = ch == 0 ? U' ' : cp437_to_unicode(ch);
  if (caps_.glyphs == GlyphSet::utf8) {
    append_utf8(g.bytes, cp);
    // Box drawing, blocks and Latin letters are one cell everywhere; symbols, arrows and Greek
    // are wide in some terminals and fonts.
    g.may_be_wide = cp >= 0x250 && !(cp >= 0x2500 && cp <= 0x259F);
    return g;
  }
  if (cp < 0x7F && ch >= 0x20) {
    g.bytes = static_cast<char>(cp);
    return g;
  }
  const char letter = line_drawing_letter(ch);
  if (caps_.line_drawing && letter != 0 && caps_.line_drawing_map[letter] != 0) {
    g.bytes = caps_.line_drawing_map[letter];
    g.line_drawing = true;
    return g;
  }
  if (caps_.glyphs == GlyphSet::latin1 && cp >= 0xA0 && cp <= 0xFF) {
    g.bytes = static_cast<char>(cp);
    return g;
  }
  g.bytes = ascii_of(ch);
  return g;
}

FrameWriter::Pen FrameWriter::pen_of(uint8_t attr, bool& invisible) const {
  Pen p;
  invisible = false;
  const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  const bool bit7 = (attr & 0x80) != 0;
  if (caps_.colours == ColourDepth::monochrome) {
    // As on the monochrome adapter: black on black shows nothing, a light background is
    // reverse video, blue is underline, bit 3 intensity, bit 7 blink.
    if ((attr & 0x77) == 0) {
      invisible = true;
      return p;
    }
    p.reverse = bg == 7 || (bg != 0 && (fg & 7) == 0);
    p.underline = !p.reverse && (fg & 7) == 1;
    p.bold = (fg & 8) != 0;
    p.blink = bit7 && !caps_.bright_backgrounds;
    return p;
  }
  // Text in the colour of its background shows nothing on the PC (the password prompt and the
  // prompt screen's field lines rely on it); a blank keeps it out of a copy of the terminal too.
  if (caps_.colours == ColourDepth::sixteen) {
    p.fg = fg < 8 ? 30 + ansi(fg) : 90 + ansi(fg - 8);
    p.bg = (bit7 && caps_.bright_backgrounds) ? 100 + ansi(bg) : 40 + ansi(bg);
    p.blink = bit7 && !caps_.bright_backgrounds;
    invisible = fg == ((bit7 && caps_.bright_backgrounds) ? bg + 8 : bg);
  } else {
    p.fg = 30 + ansi(fg & 7);
    p.bold = fg >= 8;
    p.bg = 40 + ansi(bg);
    p.blink = bit7;
    invisible = fg == bg;
  }
  return p;
}

void FrameWriter::set_pen(std::string& out, const Pen& pen) {
  if (pen == pen_) return;
  std::string params;
  auto add = [&params](int code) {
    if (!params.empty()) params += ';';
    append_number(params, code);
  };
  if (pen.bold != pen_.bold) add(pen.bold ? 1 : 22);
  if (pen.underline != pen_.underline) add(pen.underline ? 4 : 24);
  if (pen.blink != pen_.blink) add(pen.blink ? 5 : 25);
  if (pen.reverse != pen_.reverse) add(pen.reverse ? 7 : 27);
  if (pen.fg != pen_.fg) add(pen.fg);
  if (pen.bg != pen_.bg) add(pen.bg);
  out += "\x1b[";
  out += params;
  out += 'm';
  pen_ = pen;
}

const uint8_t* FrameWriter::cell_at(const Cells& cells, int row, int column) const {
  return cells.data() + ((row - layout_.top) * kColumns + column - layout_.left) * 2;
}

bool FrameWriter::cheap_to_rewrite(const Cells& next, int row, int from, int to) const {
  for (int c = from; c < to; ++c) {
    const uint8_t* cell = cell_at(next, row, c);
    bool invisible = false;
    const Glyph& g = glyphs_[cell[0]];
    if (!(pen_of(cell[1], invisible) == pen_) || invisible || g.bytes.size() != 1 ||
        g.line_drawing != in_line_drawing_ || g.may_be_wide) {
      return false;
    }
  }
  return true;
}

void FrameWriter::move_to(std::string& out, const Cells& next, int row, int column) {
  if (row_ == row && column_ == column) return;
  if (row_ == row && column_ >= 0 && column > column_) {
    const int gap = column - column_;
    if (gap <= 3 && cheap_to_rewrite(next, row, column_, column)) {
      for (int c = column_; c < column; ++c) put_cell(out, next, row, c);
      return;
    }
    out += "\x1b[";
    if (gap > 1) append_number(out, gap);
    out += 'C';
  } else if (column == 0 && row_ == row - 1 && column_ >= 0) {
    out += "\r\n";
  } else {
    out += "\x1b[";
    if (row > 0 || column > 0) append_number(out, row + 1);
    if (column > 0) {
      out += ';';
      append_number(out, column + 1);
    }
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

void FrameWriter::put_cell(std::string& out, const Cells& next, int row, int column) {
  const uint8_t* cell = cell_at(next, row, column);
  bool invisible = false;
  set_pen(out, pen_of(cell[1], invisible));
  const Glyph& g = glyphs_[invisible ? 0x20 : cell[0]];
  if (g.line_drawing != in_line_drawing_) {
    out += g.line_drawing ? caps_.enter_line_drawing : caps_.exit_line_drawing;
    in_line_drawing_ = g.line_drawing;
  }
  out += g.bytes;
  row_ = row;
  // Past the last column, and after a glyph of uncertain width, the cursor is not trusted.
  column_ = (column + 1 >= window_columns_ || g.may_be_wide) ? -1 : column + 1;
}

void FrameWriter::set_window(int rows, int columns) {
  if (rows == window_rows_ && columns == window_columns_) return;
  window_rows_ = rows;
  window_columns_ = columns;
  invalidate();
}

FrameWriter::Cells FrameWriter::shown_cells(const Frame& next) const {
  Cells shown{};
  constexpr size_t kRowBytes = kColumns * 2;
  int to = 0;
  for (int row = 0; row < kRows; ++row) {
    if (row == layout_.left_out) continue;
    std::memcpy(shown.data() + to * kRowBytes, next.cells.data() + row * kRowBytes, kRowBytes);
    ++to;
  }
  return shown;
}

// The whole window in the screen's black; where the terminal does not erase in the colour set,
// the margins around the screen are written as blanks.
void FrameWriter::clear_window(std::string& out) {
  if (in_line_drawing_) out += caps_.exit_line_drawing;
  in_line_drawing_ = false;
  out += "\x1b[0m";
  pen_ = Pen{};
  bool invisible = false;
  const Pen black = pen_of(0x07, invisible);
  if (caps_.back_colour_erase) set_pen(out, black);
  out += "\x1b[H\x1b[2J";
  row_ = 0;
  column_ = 0;
  if (caps_.back_colour_erase || black == Pen{}) return;
  const bool margins = layout_.top > 0 || layout_.left > 0 || window_rows_ > kRows ||
                       window_columns_ > kColumns;
  if (!margins) return;
  set_pen(out, black);
  for (int row = 0; row < window_rows_; ++row) {
    const bool beside = row >= layout_.top && row < layout_.top + layout_.shown_rows();
    for (int column = 0; column < window_columns_; ++column) {
      if (beside && column >= layout_.left && column < layout_.left + kColumns) continue;
      if (row_ != row || column_ != column) {
        out += "\x1b[";
        append_number(out, row + 1);
        out += ';';
        append_number(out, column + 1);
        out += 'H';
      }
      out += ' ';
      row_ = row;
      column_ = column + 1 < window_columns_ ? column + 1 : -1;
    }
  }
}

void FrameWriter::place_cursor(std::string& out, const Frame& next) {
  if (!next.cursor_visible) return;
  const int row = layout_.window_row(next.cursor_row);
  const int column = layout_.left + next.cursor_column;
  if (row_ != row || column_ != column) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';  // always an absolute move: the cursor is where the user looks
    row_ = row;
    column_ = column;
  }
  const int shape = next.cursor_block ? 1 : 0;
  const std::string& shape_bytes = next.cursor_block ? caps_.cursor_block : caps_.cursor_underline;
  if (shape != cursor_shape_ && !shape_bytes.empty()) {
    out += shape_bytes;
    cursor_shape_ = shape;
  }
  if (cursor_shown_ != 1) {
    out += "\x1b[?25h";
    cursor_shown_ = 1;
  }
}

std::string FrameWriter::update(const Frame& next) {
  std::string out;
  const ScreenLayout layout =
      layout_for(window_rows_, window_columns_, next.cells,
                 next.cursor_visible ? next.cursor_row : -1, layout_.left_out);
  if (!(layout == layout_)) {
    const bool moved = layout.top != layout_.top || layout.left != layout_.left ||
                       layout.shown_rows() != layout_.shown_rows();
    layout_ = layout;
    if (moved) have_last_ = false;
  }
  const bool full = !have_last_;
  if (full) clear_window(out);
  if (!next.cursor_visible && cursor_shown_ != 0) {
    out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  const Cells shown = shown_cells(next);
  for (int r = 0; r < layout_.shown_rows(); ++r) {
    const int row = layout_.top + r;
    int forced = -1;  // the cell after a glyph that may have spilt into it
    for (int c = 0; c < kColumns; ++c) {
      const int i = (r * kColumns + c) * 2;
      const bool changed = full || c == forced || shown[i] != last_[i] || shown[i + 1] != last_[i + 1];
      if (!changed) continue;
      move_to(out, shown, row, layout_.left + c);
      put_cell(out, shown, row, layout_.left + c);
      if (glyphs_[shown[i]].may_be_wide) forced = c + 1;
    }
  }
  if (in_line_drawing_) {
    out += caps_.exit_line_drawing;
    in_line_drawing_ = false;
  }
  place_cursor(out, next);
  last_ = shown;
  have_last_ = true;
  if (caps_.synchronized_output && out.size() >= kSyncThreshold) {
    std::string wrapped;
    wrapped.reserve(out.size() + kBeginSync.size() + kEndSync.size());
    wrapped += kBeginSync;
    wrapped += out;
    wrapped += kEndSync;
    return wrapped;
  }
  return out;
}

}  // namespace kestro::platform::terminal
