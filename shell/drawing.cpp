/*
 * Sends text, attribute runs and centred text to one of two sets of console functions, picked anew
 * at each call by the variant's uses_bios_twins flag. The arguments pass through unchanged, so
 * callers use the same columns, rows and attributes with either set.
 */
#include "shell/drawing.h"

#include "console/video.h"
#include "shell/variant.h"

namespace kestro::shell {

void text_out(const char* str, uint8_t col, uint8_t row, uint8_t attr) {
  if (variant().uses_bios_twins) {
    console::put_text_bios(str, col, row, attr);
  } else {
    console::put_text(str, col, row, attr);
  }
}

void run_out(uint8_t col, uint8_t row, uint8_t count, uint8_t attr) {
  if (variant().uses_bios_twins) {
    console::attr_run_bios(col, row, count, attr);
  } else {
    console::attr_run(col, row, count, attr);
  }
}

void centred_out(const char* str, uint8_t col, uint8_t row, uint8_t width, uint8_t pad_attr,
                 uint8_t text_attr) {
  if (variant().uses_bios_twins) {
    console::put_centered_bios(str, col, row, width, pad_attr, text_attr);
  } else {
    console::put_centered(str, col, row, width, pad_attr, text_attr);
  }
}

}  // namespace kestro::shell
