#include "toolkit/video.h"

#include "platform/pc/machine.h"
#include "toolkit/screen_cells.h"

namespace kestro::toolkit {

using platform::kCells;
using platform::kColumns;
using screen::Cell;
using screen::cell_index;
using screen::DirectCells;

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr int kLastRowStart = (platform::kRows - 1) * kColumns;  // cell 1920, column 1 of row 25

int text_length(const char* str) {
  int len = 0;
  while (str[len] != '\0') ++len;
  return len;
}

// Puts the cursor of video_page on a cell. A position past the screen (text that ended on its
// last cell) keeps the cursor on row 25, where the BIOS can still show it.
void place_cursor(int cell) {
  if (cell < 0) cell = 0;
  int row = cell / kColumns;
  if (row >= platform::kRows) row = platform::kRows - 1;
  platform::machine().set_cursor(video.video_page, static_cast<uint8_t>(cell % kColumns),
                                 static_cast<uint8_t>(row));
}

// Writes the characters of str from cell p on; returns the cell after the last one.
int write_text(DirectCells& cells, const char* str, int p, uint8_t attr, bool wait) {
  for (const char* c = str; *c != '\0'; ++c, ++p) {
    cells.write(p, Cell{static_cast<uint8_t>(*c), attr}, wait);
  }
  return p;
}

// The BIOS twin of write_text: one cell at a time, each with the cursor moved onto it.
int write_text_bios(const char* str, int p, uint8_t attr) {
  for (const char* c = str; *c != '\0'; ++c, ++p) {
    screen::bios_write(p, Cell{static_cast<uint8_t>(*c), attr});
  }
  return p;
}

void write_blanks(DirectCells& cells, int p, int count, uint8_t attr) {
  for (int i = 0; i < count; ++i) cells.write(p + i, Cell{kBlank, attr}, screen::snow_wait());
}

// Blanks around a centred text: floor on the left, the odd one on the right. A text wider
// than its field gets none and reports 1.
struct Centring {
  int left;
  int right;
};
Centring centre(const char* str, uint8_t width) {
  const int len = text_length(str);
  if (len > width) {
    tk_status = 1;
    return Centring{0, 0};
  }
  tk_status = 0;
  const int fill = width - len;
  return Centring{fill / 2, fill - fill / 2};
}

}  // namespace

void put_text(const char* str, uint8_t col, uint8_t row, uint8_t attr) {
  DirectCells cells;
  place_cursor(write_text(cells, str, cell_index(col, row), attr, screen::snow_wait()));
}

void put_text_bios(const char* str, uint8_t col, uint8_t row, uint8_t attr) {
  if (str[0] == '\0') return;
  place_cursor(write_text_bios(str, cell_index(col, row), attr));
}

void attr_run(uint8_t col, uint8_t row, uint8_t count, uint8_t attr) {
  DirectCells cells;
  const int p = cell_index(col, row);
  for (int i = 0; i < count; ++i) cells.write_attr(p + i, attr, screen::snow_wait());
}

void attr_run_bios(uint8_t col, uint8_t row, uint8_t count, uint8_t attr) {
  const int p = cell_index(col, row);
  for (int i = 0; i < count; ++i) {
    const Cell old = screen::bios_read(p + i);
    screen::bios_write(p + i, Cell{old.ch, attr});
  }
}

void attr_column(uint8_t col, uint8_t row, uint8_t count, uint8_t attr) {
  DirectCells cells;
  const int p = cell_index(col, row);
  for (int i = 0; i < count; ++i) cells.write_attr(p + i * kColumns, attr, screen::snow_wait());
}

void fill_region(uint8_t ch, uint8_t col, uint8_t row, uint8_t width, uint8_t height, uint8_t attr) {
  DirectCells cells;
  for (int r = 0; r < height; ++r) {
    const int p = cell_index(col, row + r);
    for (int i = 0; i < width; ++i) cells.write(p + i, Cell{ch, attr}, screen::snow_wait());
  }
}

void clear_screen(uint8_t page, uint8_t attr) {
  platform::Machine& m = platform::machine();
  m.set_cursor(page, 0, 0);
  m.write_char_attr(page, kBlank, attr, kCells);
}

void put_centered(const char* str, uint8_t col, uint8_t row, uint8_t width, uint8_t pad_attr,
                  uint8_t text_attr) {
  const Centring blanks = centre(str, width);
  DirectCells cells;
  int p = cell_index(col, row);
  write_blanks(cells, p, blanks.left, pad_attr);
  p = write_text(cells, str, p + blanks.left, text_attr, screen::snow_wait());
  write_blanks(cells, p, blanks.right, pad_attr);
}

void put_centered_bios(const char* str, uint8_t col, uint8_t row, uint8_t width, uint8_t pad_attr,
                       uint8_t text_attr) {
  const Centring blanks = centre(str, width);
  int p = cell_index(col, row);
  screen::bios_write(p, Cell{kBlank, pad_attr}, blanks.left);
  p = write_text_bios(str, p + blanks.left, text_attr);
  place_cursor(p);
  screen::bios_write(p, Cell{kBlank, pad_attr}, blanks.right);
}

// Running text in the band of columns left..right. A word that would cross the right margin
// is taken back to the last blank of its row and written again on the next row; a word with
// no blank before it on its row (longer than the band) is split instead. One or two blanks
// at the start of a row are dropped, so that a wrapped line does not begin indented, but three
// or more are kept as deliberate indentation.
void put_wrapped(const char* str, uint8_t& col_ref, uint8_t& row_ref, uint8_t left, uint8_t right,
                 uint8_t attr) {
  const bool valid = row_ref >= 1 && row_ref <= platform::kRows && col_ref >= 1 &&
                     col_ref <= kColumns && left >= 1 && right <= kColumns && left < right &&
                     left <= col_ref && col_ref <= right;
  if (!valid || str[0] == '\0') return;

  DirectCells cells;
  const bool wait = screen::colour_buffer();
  int pos = cell_index(col_ref, row_ref);
  int left_cell = cell_index(left, row_ref);
  int right_cell = cell_index(right, row_ref);
  int i = 0;  // next character of str
  int break_text = 0;
  int break_cell = pos;
  while (true) {
    const char c = str[i];
    if (c == ' ') {
      break_text = i + 1;
      break_cell = pos;
      const bool indent = pos == left_cell && str[i + 1] == ' ' && str[i + 2] == ' ';
      if (pos == left_cell && !indent) {
        ++i;
        if (str[i] == '\0') break;
        continue;
      }
    }
    cells.write(pos, Cell{static_cast<uint8_t>(c), attr}, wait);
    ++pos;
    ++i;
    if (str[i] == '\0') break;
    if (pos != right_cell + 1) continue;

    const bool at_blank = c == ' ' || str[i] == ' ';
    if (!at_blank && break_cell != left_cell) {
      for (int p = break_cell; p <= right_cell; ++p) cells.write(p, Cell{kBlank, attr}, wait);
      i = break_text;
    }
    left_cell += kColumns;
    right_cell += kColumns;
    if (right_cell >= kCells) break;
    pos = left_cell;
    break_cell = left_cell;
  }

  const int end = pos == right_cell + 1 ? left_cell + kColumns : pos;
  col_ref = static_cast<uint8_t>(end % kColumns + 1);
  row_ref = static_cast<uint8_t>(end / kColumns + 1);
}

void put_line(const char* str, uint8_t attr) {
  platform::Machine& m = platform::machine();
  uint8_t column = 0;
  uint8_t row = 0;
  m.get_cursor(video.video_page, column, row);
  if (row >= platform::kRows) row = platform::kRows - 1;  // a cursor parked below the screen
  int p = row * kColumns + column % kColumns;
  const int n = text_length(str);
  const int room = kLastRowStart - p;
  int scroll = 0;
  if (n == 0) {
    scroll = p >= kLastRowStart ? 1 : 0;
  } else if (n > room) {
    scroll = (n - room + kColumns - 1) / kColumns;
  }
  if (scroll > 0) {
    m.scroll_up(static_cast<uint8_t>(scroll), attr);
    p -= kColumns * scroll;
  }
  if (n == 0) {
    p += kColumns;
  } else {
    DirectCells cells;
    p = write_text(cells, str, p, attr, screen::snow_wait());
  }
  if (p % kColumns != 0) p = (p / kColumns + 1) * kColumns;
  place_cursor(p);
}

void cursor_off() {
  platform::Machine& m = platform::machine();
  m.get_cursor_shape(video.cursor_start, video.cursor_end);
  m.set_cursor_shape(0x14, 0);
}

void cursor_on() { platform::machine().set_cursor_shape(video.cursor_start, video.cursor_end); }

}  // namespace kestro::toolkit
