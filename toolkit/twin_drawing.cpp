/*
 * Picks the drawing route by reading bios_twins afresh on each call, the video BIOS when it is set
 * and the text buffer otherwise, with the arguments passed on unchanged.
 */
#include "toolkit/twin_drawing.h"

#include "toolkit/frames.h"
#include "toolkit/video.h"

namespace kestro::toolkit {

// An empty str moves the cursor to col, row on the direct route but leaves it where it was on the
// BIOS route.
void text_out(const char* str, uint8_t col, uint8_t row, uint8_t attr) {
  if (bios_twins) {
    put_text_bios(str, col, row, attr);
  } else {
    put_text(str, col, row, attr);
  }
}

void run_out(uint8_t col, uint8_t row, uint8_t count, uint8_t attr) {
  if (bios_twins) {
    attr_run_bios(col, row, count, attr);
  } else {
    attr_run(col, row, count, attr);
  }
}

// Both routes set tk_status: 0 when str fits, so 5 characters in width 10 get 2 blanks left and 3
// right, or 1 when it is longer than width and is written whole, unpadded.
void centred_out(const char* str, uint8_t col, uint8_t row, uint8_t width, uint8_t pad_attr,
                 uint8_t text_attr) {
  if (bios_twins) {
    put_centered_bios(str, col, row, width, pad_attr, text_attr);
  } else {
    put_centered(str, col, row, width, pad_attr, text_attr);
  }
}

void save_region_out(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height) {
  if (bios_twins) {
    save_region_bios(buf, col, row, width, height);
  } else {
    save_region(buf, col, row, width, height);
  }
}

void restore_region_out(const uint8_t* buf, uint8_t col, uint8_t row, uint8_t width,
                        uint8_t height) {
  if (bios_twins) {
    restore_region_bios(buf, col, row, width, height);
  } else {
    restore_region(buf, col, row, width, height);
  }
}

}  // namespace kestro::toolkit
