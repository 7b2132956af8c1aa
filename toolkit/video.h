// Text output: the shared video state and every routine that writes text or attributes.
//
// Columns and rows count from 1, column first. Direct routines address the first page of the
// text buffer at video_seg; the *_bios twins go through the video BIOS on video_page.
#pragma once

#include <cstdint>

#include "toolkit/toolkit_state.h"

namespace kestro::toolkit {

void put_text(const char* str, uint8_t col, uint8_t row, uint8_t attr);
void put_text_bios(const char* str, uint8_t col, uint8_t row, uint8_t attr);
void attr_run(uint8_t col, uint8_t row, uint8_t count, uint8_t attr);
void attr_run_bios(uint8_t col, uint8_t row, uint8_t count, uint8_t attr);
void attr_column(uint8_t col, uint8_t row, uint8_t count, uint8_t attr);
void fill_region(uint8_t ch, uint8_t col, uint8_t row, uint8_t width, uint8_t height, uint8_t attr);
void clear_screen(uint8_t page, uint8_t attr);
void put_centered(const char* str, uint8_t col, uint8_t row, uint8_t width, uint8_t pad_attr,
                  uint8_t text_attr);
void put_centered_bios(const char* str, uint8_t col, uint8_t row, uint8_t width, uint8_t pad_attr,
                       uint8_t text_attr);
void put_wrapped(const char* str, uint8_t& col_ref, uint8_t& row_ref, uint8_t left, uint8_t right,
                 uint8_t attr);
void put_line(const char* str, uint8_t attr);
void cursor_off();
void cursor_on();

}  // namespace kestro::toolkit
