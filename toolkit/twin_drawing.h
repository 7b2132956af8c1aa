// The toolkit routines that have a BIOS twin, as the running program draws with them: kestro
// through the video BIOS, kestro2 straight into the text buffer. The screen looks the same.
#pragma once

#include <cstdint>

#include "toolkit/toolkit_state.h"

namespace kestro::toolkit {

void text_out(const char* str, uint8_t col, uint8_t row, uint8_t attr);
void run_out(uint8_t col, uint8_t row, uint8_t count, uint8_t attr);
void centred_out(const char* str, uint8_t col, uint8_t row, uint8_t width, uint8_t pad_attr,
                 uint8_t text_attr);
void save_region_out(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height);
void restore_region_out(const uint8_t* buf, uint8_t col, uint8_t row, uint8_t width,
                        uint8_t height);

}  // namespace kestro::toolkit
