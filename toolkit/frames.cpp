#include "toolkit/frames.h"

#include <optional>

#include "platform/pc/machine.h"
#include "toolkit/screen_cells.h"
#include "toolkit/video.h"

namespace kestro::toolkit {

using platform::kColumns;
using platform::kRows;
using screen::Cell;
using screen::cell_index;
using screen::DirectCells;

namespace {

// Code page 437 box-drawing characters.
namespace box {
constexpr uint8_t kHorizontal = 0xC4, kDoubleHorizontal = 0xCD;
constexpr uint8_t kVertical = 0xB3, kDoubleVertical = 0xBA;
}  // namespace box

bool is_double(char style) { return style == 'D' || style == 'd'; }

struct Corners {
  uint8_t top_left, top_right, bottom_left, bottom_right;
};

// Indexed by [double vertical sides][double horizontal sides].
constexpr Corners kCorners[2][2] = {
    {{0xDA, 0xBF, 0xC0, 0xD9}, {0xD5, 0xB8, 0xD4, 0xBE}},
    {{0xD6, 0xB7, 0xD3, 0xBD}, {0xC9, 0xBB, 0xC8, 0xBC}},
};

// The junctions a separator makes with the line already standing in each cell it crosses.
// A horizontal line looks for vertical ones and a vertical line for horizontal ones; its first
// end only tells double from anything else, its last end double from single.
struct Junctions {
  uint8_t first_on_double, first_otherwise;
  uint8_t middle_on_double, middle_on_single, middle_otherwise;
  uint8_t last_on_double, last_on_single, last_otherwise;
};

// The right end of a horizontal line that meets no vertical one just stops as a plain line.
constexpr Junctions kHorizontalJunctions[2] = {
    {0xC7, 0xC3, 0xD7, 0xC5, box::kHorizontal, 0xB6, 0xB4, box::kHorizontal},
    {0xCC, 0xC6, 0xCE, 0xD8, box::kDoubleHorizontal, 0xB9, 0xB5, box::kDoubleHorizontal},
};
constexpr Junctions kVerticalJunctions[2] = {
    {0xD1, 0xC2, 0xD8, 0xC5, box::kVertical, 0xCF, 0xC1, box::kVertical},
    {0xCB, 0xD2, 0xCE, 0xD7, box::kDoubleVertical, 0xCA, 0xD0, box::kDoubleVertical},
};

// The character a separator puts into cell `step` of `length`, over the character `under`
// that stood there; double_line and single_line are the crossed lines it recognises.
uint8_t junction(const Junctions& j, int step, int length, uint8_t under, uint8_t double_line,
                 uint8_t single_line) {
  if (step == 0) return under == double_line ? j.first_on_double : j.first_otherwise;
  if (step == length - 1) {
    if (under == double_line) return j.last_on_double;
    return under == single_line ? j.last_on_single : j.last_otherwise;
  }
  if (under == double_line) return j.middle_on_double;
  return under == single_line ? j.middle_on_single : j.middle_otherwise;
}

// Calls visit(cell, n) for the cells of a rectangle row by row, n counting them from 0.
template <typename Visit>
void each_cell(uint8_t col, uint8_t row, uint8_t width, uint8_t height, Visit visit) {
  int n = 0;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) visit(cell_index(col + c, row + r), n++);
  }
}

}  // namespace

void draw_box(char hstyle, char vstyle, uint8_t col, uint8_t row, uint8_t width, uint8_t height,
              uint8_t attr) {
  // A frame reaching past the right or bottom edge is refused as a bad width or height
  // rather than reported as drawn.
  if (row < 1 || row > kRows) {
    tk_status = 1;
  } else if (col < 1 || col > kColumns) {
    tk_status = 2;
  } else if (width < 2 || width > kColumns || col + width - 1 > kColumns) {
    tk_status = 3;
  } else if (height < 2 || height > kRows || row + height - 1 > kRows) {
    tk_status = 4;
  } else {
    tk_status = 0;
  }
  if (tk_status != 0) return;

  const uint8_t horizontal = is_double(hstyle) ? box::kDoubleHorizontal : box::kHorizontal;
  const uint8_t vertical = is_double(vstyle) ? box::kDoubleVertical : box::kVertical;
  const Corners& corner = kCorners[is_double(vstyle)][is_double(hstyle)];
  const bool wait = screen::snow_wait();
  DirectCells cells;
  const int top = cell_index(col, row);
  const int bottom = cell_index(col, row + height - 1);
  const int right = width - 1;
  cells.write(top, Cell{corner.top_left, attr}, wait);
  cells.write(bottom, Cell{corner.bottom_left, attr}, wait);
  for (int i = 1; i < right; ++i) {
    cells.write(top + i, Cell{horizontal, attr}, wait);
    cells.write(bottom + i, Cell{horizontal, attr}, wait);
  }
  cells.write(top + right, Cell{corner.top_right, attr}, wait);
  cells.write(bottom + right, Cell{corner.bottom_right, attr}, wait);
  for (int p = top + kColumns; p < bottom; p += kColumns) {
    cells.write(p, Cell{vertical, attr}, wait);
    cells.write(p + right, Cell{vertical, attr}, wait);
  }
}

void draw_hline(char style, uint8_t col, uint8_t row, uint8_t length) {
  if (length < 2 || !screen::rectangle_fits(col, row, length, 1)) return;
  const Junctions& j = kHorizontalJunctions[is_double(style)];
  DirectCells cells;
  const bool read_wait = screen::colour_buffer();
  const bool write_wait = screen::snow_wait();
  const int start = cell_index(col, row);
  uint8_t attr = 0;
  for (int i = 0; i < length; ++i) {
    const Cell under = cells.read(start + i, read_wait);
    if (i == 0) attr = under.attr;
    const uint8_t ch = junction(j, i, length, under.ch, box::kDoubleVertical, box::kVertical);
    cells.write(start + i, Cell{ch, attr}, write_wait);
  }
}

void draw_vline(char style, uint8_t col, uint8_t row, uint8_t length) {
  if (length < 2 || !screen::rectangle_fits(col, row, 1, length)) return;
  const Junctions& j = kVerticalJunctions[is_double(style)];
  const int start = cell_index(col, row);
  uint8_t attr = 0;
  for (int i = 0; i < length; ++i) {
    const int cell = start + i * kColumns;
    const Cell under = screen::bios_read(cell);
    if (i == 0) attr = under.attr;
    const uint8_t ch =
        junction(j, i, length, under.ch, box::kDoubleHorizontal, box::kHorizontal);
    screen::bios_write(cell, Cell{ch, attr});
  }
}

namespace {

// Copies the rectangle into buf; with a clear attribute each cell is blanked in it right
// after it has been read.
void save_cells(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height,
                std::optional<uint8_t> clear_attr) {
  if (!screen::rectangle_fits(col, row, width, height)) return;
  DirectCells cells;
  each_cell(col, row, width, height, [&](int cell, int n) {
    const Cell value = cells.read(cell, screen::snow_wait());
    buf[n * 2] = value.ch;
    buf[n * 2 + 1] = value.attr;
    if (clear_attr) cells.write(cell, Cell{0x20, *clear_attr}, screen::snow_wait());
  });
}

}  // namespace

void save_region(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height) {
  save_cells(buf, col, row, width, height, std::nullopt);
}

void restore_region(const uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height) {
  if (!screen::rectangle_fits(col, row, width, height)) return;
  DirectCells cells;
  each_cell(col, row, width, height, [&](int cell, int n) {
    cells.write(cell, Cell{buf[n * 2], buf[n * 2 + 1]}, screen::snow_wait());
  });
}

void save_and_clear(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height,
                    uint8_t attr) {
  save_cells(buf, col, row, width, height, attr);
}

void save_region_bios(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height) {
  if (!screen::rectangle_fits(col, row, width, height)) return;
  each_cell(col, row, width, height, [&](int cell, int n) {
    const Cell value = screen::bios_read(cell);
    buf[n * 2] = value.ch;
    buf[n * 2 + 1] = value.attr;
  });
}

void restore_region_bios(const uint8_t* buf, uint8_t col, uint8_t row, uint8_t width,
                         uint8_t height) {
  if (!screen::rectangle_fits(col, row, width, height)) return;
  each_cell(col, row, width, height, [&](int cell, int n) {
    screen::bios_write(cell, Cell{buf[n * 2], buf[n * 2 + 1]});
  });
}

// The display is switched off for the exchange instead of waiting for a retrace per cell.
void swap_screen(uint8_t* buf, uint8_t /*page*/) {
  platform::Machine& m = platform::machine();
  const bool blank_display = video.snow_check == 1;
  if (blank_display) m.write_mode_control(0x25);
  DirectCells cells;
  uint8_t* screen_bytes = cells.bytes();
  for (int i = 0; i < platform::kPageBytes; ++i) {
    const uint8_t held = buf[i];
    buf[i] = screen_bytes[i];
    screen_bytes[i] = held;
  }
  if (blank_display) m.write_mode_control(0x29);
}

}  // namespace kestro::toolkit
