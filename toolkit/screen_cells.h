// Cell access shared by the text-output and frame routines: the first page of the text buffer
// with the retrace wait of a Color Graphics Adapter, and the video BIOS addressed by cell index.
#pragma once

#include <cstdint>

#include "platform/pc/machine.h"
#include "toolkit/video.h"

namespace kestro::toolkit::screen {

struct Cell {
  uint8_t ch;
  uint8_t attr;
};

// Cell index of (col, row), columns and rows from 1; negative or past the page for positions
// off the screen.
constexpr int cell_index(int col, int row) {
  return (row - 1) * platform::kColumns + (col - 1);
}
constexpr bool on_screen(int cell) { return cell >= 0 && cell < platform::kCells; }

// True when the rectangle lies on the 80 x 25 screen and is at least one cell large.
constexpr bool rectangle_fits(int col, int row, int width, int height) {
  return col >= 1 && row >= 1 && width >= 1 && height >= 1 &&
         col + width - 1 <= platform::kColumns && row + height - 1 <= platform::kRows;
}

// Accesses wait when snow_check is on...
inline bool snow_wait() { return video.snow_check == 1; }
// ...or, for the few that wait by segment, on the colour buffer.
inline bool colour_buffer() { return video.video_seg == platform::kColourSegment; }

// Direct access to the first page of the text buffer at video_seg. A cell off the page is
// dropped when written and reads as a blank. An access that waits holds interrupts off from
// its retrace wait until this object goes, as the routine that made it returns.
class DirectCells {
 public:
  DirectCells() : bytes_(platform::machine().video_memory(video.video_seg)) {}
  ~DirectCells() {
    if (waited_) platform::machine().enable_interrupts();
  }
  DirectCells(const DirectCells&) = delete;
  DirectCells& operator=(const DirectCells&) = delete;

  Cell read(int cell, bool wait) {
    if (!on_screen(cell)) return Cell{0x20, 0x07};
    retrace(wait);
    return Cell{bytes_[cell * 2], bytes_[cell * 2 + 1]};
  }
  void write(int cell, Cell value, bool wait) {
    if (!on_screen(cell)) return;
    retrace(wait);
    bytes_[cell * 2] = value.ch;
    bytes_[cell * 2 + 1] = value.attr;
  }
  void write_attr(int cell, uint8_t attr, bool wait) {
    if (!on_screen(cell)) return;
    retrace(wait);
    bytes_[cell * 2 + 1] = attr;
  }
  uint8_t* bytes() { return bytes_; }

 private:
  // Waits for the current retrace to end and a new one to begin, so that the access falls
  // inside a retrace and shows no snow.
  void retrace(bool wait) {
    if (!wait) return;
    platform::Machine& m = platform::machine();
    while ((m.read_display_status() & 1) != 0) {
    }
    m.disable_interrupts();
    waited_ = true;
    while ((m.read_display_status() & 1) == 0) {
    }
  }

  uint8_t* bytes_;
  bool waited_ = false;
};

// The video BIOS on video_page, cell by cell. Each call moves the cursor to the cell first;
// a cell off the page is left alone and the cursor stays.
inline bool bios_move(int cell) {
  if (!on_screen(cell)) return false;
  platform::machine().set_cursor(video.video_page,
                                 static_cast<uint8_t>(cell % platform::kColumns),
                                 static_cast<uint8_t>(cell / platform::kColumns));
  return true;
}
// A repeated write starting off the top of the page keeps only its cells on the page; the BIOS
// itself drops those past its end.
inline void bios_write(int cell, Cell value, int count = 1) {
  if (cell < 0) {
    count += cell;
    cell = 0;
  }
  if (count <= 0 || !bios_move(cell)) return;
  platform::machine().write_char_attr(video.video_page, value.ch, value.attr,
                                      static_cast<uint16_t>(count));
}
inline Cell bios_read(int cell) {
  Cell value{0x20, 0x07};
  if (bios_move(cell)) platform::machine().read_char_attr(video.video_page, value.ch, value.attr);
  return value;
}

}  // namespace kestro::toolkit::screen
