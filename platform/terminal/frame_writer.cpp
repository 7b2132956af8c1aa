#include "platform/terminal/frame_writer.h"

#include <cstring>
#include <string_view>

#include "platform/pc/cp437.h"

namespace kestro::platform::terminal {

namespace {

// A whole window, and bodies at least this long, are wrapped in synchronized output; a bar
// move is not.
constexpr size_t kSyncThreshold = 512;

// A look of a blank: what shows is its background alone.
constexpr uint32_t kBlankLook = 0x10000;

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
  for (int attr = 0; attr < 256; ++attr) {
    bool invisible = false;
    pens_[attr] = compute_pen(static_cast<uint8_t>(attr), invisible);
    invisible_[attr] = invisible;
  }
}

Pen FrameWriter::pen_of(uint8_t attr, bool& invisible) const {
  invisible = invisible_[attr];
  return pens_[attr];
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

Pen FrameWriter::compute_pen(uint8_t attr, bool& invisible) const {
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
  out += pen_change(pen_, pen);
  pen_ = pen;
}

uint32_t FrameWriter::look_of(const uint8_t* cell) const {
  bool invisible = false;
  const Pen p = pen_of(cell[1], invisible);
  const uint8_t ch = invisible || cell[0] == 0 ? ' ' : cell[0];
  if (ch == ' ' && !p.underline && !p.reverse) return kBlankLook | static_cast<uint32_t>(p.bg);
  return static_cast<uint32_t>(ch) << 8 | cell[1];
}

// The pen a cell is written with: a blank takes the foreground and intensity already set, which
// it does not show.
Pen FrameWriter::pen_for(const uint8_t* cell) const {
  bool invisible = false;
  Pen p = pen_of(cell[1], invisible);
  const uint32_t look = look_of(cell);
  if ((look & kBlankLook) != 0) {
    p = pen_;
    p.bg = static_cast<int>(look & 0xFFFF);
    p.underline = false;
    p.reverse = false;
  }
  return p;
}

const FrameWriter::Glyph& FrameWriter::glyph_for(const uint8_t* cell) const {
  return glyphs_[(look_of(cell) & kBlankLook) != 0 ? 0x20 : cell[0]];
}

bool FrameWriter::erases_in(const Pen& pen) const {
  return caps_.back_colour_erase || (pen.bg == 49 && !pen.reverse);
}

const uint8_t* FrameWriter::cell_at(const Cells& cells, int row, int column) const {
  return cells.data() + ((row - layout_.top) * kColumns + column - layout_.left) * 2;
}

bool FrameWriter::cheap_to_rewrite(const Cells& next, int row, int from, int to) const {
  for (int c = from; c < to; ++c) {
    const uint8_t* cell = cell_at(next, row, c);
    const Glyph& g = glyph_for(cell);
    if (!(pen_for(cell) == pen_) || g.bytes.size() != 1 || g.line_drawing != in_line_drawing_ ||
        g.may_be_wide) {
      return false;
    }
  }
  return true;
}

MoveForms FrameWriter::move_forms() const {
  return MoveForms{caps_.moves_to_column, caps_.moves_to_row};
}

void FrameWriter::move_to(std::string& out, const Cells& next, int row, int column) {
  if (row_ == row && column_ == column) return;
  const std::string move = cursor_move(move_forms(), row_, column_, row, column);
  // Cells on the way written again may cost less than the move.
  if (row_ == row && column_ >= 0 && column > column_ &&
      column - column_ < static_cast<int>(move.size()) &&
      cheap_to_rewrite(next, row, column_, column)) {
    for (int c = column_; c < column; ++c) put_cell(out, next, row, c);
    return;
  }
  out += move;
  row_ = row;
  column_ = column;
}

void FrameWriter::put_cell(std::string& out, const Cells& next, int row, int column) {
  const uint8_t* cell = cell_at(next, row, column);
  set_pen(out, pen_for(cell));
  const Glyph& g = glyph_for(cell);
  set_line_drawing(out, g.line_drawing);
  out += g.bytes;
  row_ = row;
  // Past the last column, and after a glyph of uncertain width, the cursor is not trusted.
  column_ = (column + 1 >= window_columns_ || g.may_be_wide) ? -1 : column + 1;
}

void FrameWriter::set_line_drawing(std::string& out, bool on) {
  if (on == in_line_drawing_) return;
  out += on ? caps_.enter_line_drawing : caps_.exit_line_drawing;
  in_line_drawing_ = on;
}

// A run of equal cells from column, of which the first changed ones must be written and all
// may be: written the shortest way the terminal has (erase to the end of the line, repeat the
// character, erase characters, or each in turn). Returns the cells written.
int FrameWriter::write_run(std::string& out, const Cells& next, int row, int column, int changed,
                           int all) {
  move_to(out, next, row, column);
  const uint8_t* cell = cell_at(next, row, column);
  const Pen pen = pen_for(cell);
  const Glyph& g = glyph_for(cell);
  const bool blank = (look_of(cell) & kBlankLook) != 0;
  const int screen_end = layout_.left + kColumns;
  bool invisible = false;
  const bool margin_colour = pen.bg == pen_of(0x07, invisible).bg;
  if (blank && erases_in(pen) && column + all == screen_end &&
      (screen_end == window_columns_ || margin_colour)) {
    set_pen(out, pen);
    out += "\x1b[K";
    return all;
  }
  const size_t count_digits = std::to_string(all).size();
  if (caps_.repeats && all >= 2 && !g.line_drawing && !g.may_be_wide &&
      g.bytes.size() + 3 + count_digits < static_cast<size_t>(changed) * g.bytes.size()) {
    put_cell(out, next, row, column);
    out += "\x1b[";
    if (all > 2) append_number(out, all - 1);
    out += 'b';
    column_ = column + all >= window_columns_ ? -1 : column + all;
    return all;
  }
  if (caps_.erases_characters && blank && erases_in(pen) &&
      2 * (3 + count_digits) < static_cast<size_t>(changed)) {
    set_pen(out, pen);
    out += "\x1b[";
    append_number(out, all);
    out += 'X';
    return all;
  }
  for (int c = column; c < column + changed; ++c) put_cell(out, next, row, c);
  return changed;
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

// The background to clear the window in: the screen's black where the window shows more than
// the screen; else the background most blanks of the screen have, so that they cost nothing.
int FrameWriter::clearing_background(const Cells& shown) const {
  bool invisible = false;
  const int black = pen_of(0x07, invisible).bg;
  if (!caps_.back_colour_erase) return 49;
  if (window_columns_ != kColumns || window_rows_ != layout_.shown_rows()) return black;
  std::array<int, 128> count{};
  for (int i = 0; i < layout_.shown_rows() * kColumns; ++i) {
    const uint32_t look = look_of(shown.data() + i * 2);
    if ((look & kBlankLook) != 0 && (look & 0xFFFF) < count.size()) ++count[look & 0xFFFF];
  }
  int best = black;
  for (int bg = 0; bg < static_cast<int>(count.size()); ++bg) {
    if (count[bg] > count[best]) best = bg;
  }
  return best;
}

// The whole window cleared; where the terminal does not erase in the colour set, the margins
// around the screen are written as blanks in the screen's black.
void FrameWriter::clear_window(std::string& out, const Cells& shown) {
  set_line_drawing(out, false);
  out += "\x1b[0m";
  pen_ = Pen{};
  Pen clearing;
  clearing.bg = clearing_background(shown);
  set_pen(out, clearing);
  out += "\x1b[H\x1b[J";
  row_ = 0;
  column_ = 0;
  last_looks_.fill(kBlankLook | static_cast<uint32_t>(clearing.bg));
  bool invisible = false;
  Pen black = pen_of(0x07, invisible);
  const bool margins = layout_.top > 0 || layout_.left > 0 || window_rows_ > layout_.shown_rows() ||
                       window_columns_ > kColumns;
  if (caps_.back_colour_erase || black.bg == 49 || !margins) return;
  black.fg = pen_.fg;
  set_pen(out, black);
  for (int row = 0; row < window_rows_; ++row) {
    if (row >= layout_.top && row < layout_.top + layout_.shown_rows()) {
      paint_blanks(out, row, 0, layout_.left);
      paint_blanks(out, row, layout_.left + kColumns, window_columns_ - layout_.left - kColumns);
    } else {
      paint_blanks(out, row, 0, window_columns_);
    }
  }
}

void FrameWriter::paint_blanks(std::string& out, int row, int column, int count) {
  if (count <= 0) return;
  out += cursor_move(move_forms(), row_, column_, row, column);
  out += ' ';
  if (caps_.repeats && count > 4) {
    out += "\x1b[";
    append_number(out, count - 1);
    out += 'b';
  } else {
    out.append(static_cast<size_t>(count - 1), ' ');
  }
  row_ = row;
  column_ = column + count >= window_columns_ ? -1 : column + count;
}

void FrameWriter::place_cursor(std::string& out, const Frame& next) {
  if (!next.cursor_visible) return;
  const int row = layout_.window_row(next.cursor_row);
  const int column = layout_.left + next.cursor_column;
  if (row_ != row || column_ != column) {
    // Always from a known place: the cursor is where the user looks.
    out += cursor_move(move_forms(), -1, -1, row, column);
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

// The cells of one shown row that differ from what the window shows, in runs of equal cells.
void FrameWriter::write_row(std::string& out, const Cells& shown, int r) {
  const int row = layout_.top + r;
  int forced = -1;  // the cell after a glyph that may have spilt into it
  for (int c = 0; c < kColumns;) {
    const int i = r * kColumns + c;
    const uint8_t* cell = shown.data() + i * 2;
    if (c != forced && looks_[i] == last_looks_[i]) {
      ++c;
      continue;
    }
    int all = 1, changed = 1;
    if (!glyph_for(cell).may_be_wide) {
      while (c + all < kColumns && looks_[i + all] == looks_[i]) {
        if (looks_[i + all] != last_looks_[i + all]) changed = all + 1;
        ++all;
      }
    }
    const int written = write_run(out, shown, row, layout_.left + c, changed, all);
    if (glyph_for(cell).may_be_wide) forced = c + 1;
    c += written;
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
  const Cells shown = shown_cells(next);
  for (int i = 0; i < layout_.shown_rows() * kColumns; ++i) looks_[i] = look_of(shown.data() + i * 2);
  const bool whole = !have_last_;
  if (whole) clear_window(out, shown);
  if (!next.cursor_visible && cursor_shown_ != 0) {
    out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  for (int r = 0; r < layout_.shown_rows(); ++r) write_row(out, shown, r);
  set_line_drawing(out, false);
  place_cursor(out, next);
  last_looks_ = looks_;
  have_last_ = true;
  if (caps_.synchronized_output && (whole || out.size() >= kSyncThreshold)) {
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
