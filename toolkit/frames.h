// Frames, separator lines with their junctions, saved screen regions and the whole-screen swap.
#pragma once

#include <cstdint>

namespace kestro::toolkit {

// tk_status tells the first check that failed: 1 row, 2 column, 3 width, 4 height; 0 means drawn.
void draw_box(char hstyle, char vstyle, uint8_t col, uint8_t row, uint8_t width, uint8_t height,
              uint8_t attr);
// The whole line takes the attribute found in its first cell.
void draw_hline(char style, uint8_t col, uint8_t row, uint8_t length);
void draw_vline(char style, uint8_t col, uint8_t row, uint8_t length);
// buf needs two bytes per cell, character then attribute: 10 x 3 takes 60.
void save_region(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height);
void restore_region(const uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height);
void save_and_clear(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height,
                    uint8_t attr);
void save_region_bios(uint8_t* buf, uint8_t col, uint8_t row, uint8_t width, uint8_t height);
void restore_region_bios(const uint8_t* buf, uint8_t col, uint8_t row, uint8_t width,
                         uint8_t height);
// Exchanges platform::kPageBytes bytes in place, so a second call undoes the first; page is
// ignored.
void swap_screen(uint8_t* buf, uint8_t page);

}  // namespace kestro::toolkit
