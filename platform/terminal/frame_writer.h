// The bytes that bring a terminal from the frame last sent to the next one.
//
// FrameWriter remembers the last frame it produced and what the terminal's pen, cursor and
// character set were left at, and writes only the cells that changed, with the shortest cursor
// moves it knows. The screen stands in the window as screen_layout.h says, the rest of the
// window black. It does no I/O: the caller writes the returned bytes at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc/machine.h"
#include "platform/terminal/escape_forms.h"
#include "platform/terminal/screen_layout.h"
#include "platform/terminal/terminal_caps.h"

namespace kestro::platform::terminal {

struct Frame {
  std::array<uint8_t, kPageBytes> cells{};  // character and attribute, row after row
  uint8_t cursor_column = 0, cursor_row = 0;
  bool cursor_visible = false;
  bool cursor_block = false;  // a tall cursor shape rather than the underline
  bool operator==(const Frame&) const = default;
};

// The displayed page, cursor and cursor shape of a machine.
Frame frame_of(const Machine& m);

class FrameWriter {
 public:
  explicit FrameWriter(const TerminalCaps& caps);

  // The window is at least 80 x 24 (window_fits); a new size redraws it all.
  void set_window(int rows, int columns);
  std::string update(const Frame& next);
  // Where the last frame stands in the window.
  const ScreenLayout& layout() const { return layout_; }
  // The terminal's screen and cursor are no longer known (resize, resume): the next update
  // redraws it all and sets the cursor's visibility and shape again.
  void invalidate() {
    have_last_ = false;
    cursor_shown_ = -1;
    cursor_shape_ = -1;
  }
  const TerminalCaps& caps() const { return caps_; }
  // The terminal's answer came after the writer was made: large frames from the next one on.
  void set_synchronized_output(bool on) { caps_.synchronized_output = on; }

 private:
  struct Glyph {
    std::string bytes;
    bool line_drawing = false;
    bool may_be_wide = false;  // a terminal might draw it two cells wide
  };
  using Cells = std::array<uint8_t, kPageBytes>;

  Pen compute_pen(uint8_t attr, bool& invisible) const;
  Pen pen_of(uint8_t attr, bool& invisible) const;  // from the table made at the start
  Glyph glyph_of(uint8_t ch) const;
  // What a cell shows: cells that look the same need not be written over each other.
  uint32_t look_of(const uint8_t* cell) const;
  Pen pen_for(const uint8_t* cell) const;
  const Glyph& glyph_for(const uint8_t* cell) const;
  bool erases_in(const Pen& pen) const;
  MoveForms move_forms() const;
  void set_pen(std::string& out, const Pen& pen);
  void set_line_drawing(std::string& out, bool on);
  // Moves and writes take window rows and columns; cells are those of the shown rows.
  void move_to(std::string& out, const Cells& next, int row, int column);
  void put_cell(std::string& out, const Cells& next, int row, int column);
  int write_run(std::string& out, const Cells& next, int row, int column, int changed, int all);
  void write_row(std::string& out, const Cells& shown, int shown_row);
  bool cheap_to_rewrite(const Cells& next, int row, int from, int to) const;
  int clearing_background(const Cells& shown) const;
  void clear_window(std::string& out, const Cells& shown);
  void paint_blanks(std::string& out, int row, int column, int count);
  void place_cursor(std::string& out, const Frame& next);
  // The shown rows of a frame, one after the other.
  Cells shown_cells(const Frame& next) const;
  const uint8_t* cell_at(const Cells& cells, int row, int column) const;

  TerminalCaps caps_;
  std::array<Glyph, 256> glyphs_;
  std::array<Pen, 256> pens_;
  std::array<bool, 256> invisible_{};
  std::array<uint32_t, kCells> looks_{};       // of the shown cells of the frame being written
  std::array<uint32_t, kCells> last_looks_{};  // of what the window shows
  bool have_last_ = false;
  int window_rows_ = kRows, window_columns_ = kColumns;
  ScreenLayout layout_;
  Pen pen_;
  bool in_line_drawing_ = false;
  int row_ = -1, column_ = -1;  // where the terminal's cursor is; -1 unknown
  int cursor_shown_ = -1;       // -1 unknown
  int cursor_shape_ = -1;       // 1 block, 0 underline, -1 unknown
};

}  // namespace kestro::platform::terminal
