// A screen of cells as a terminal shows it: 25 lines of UTF-8 text, the same with the SGR
// colours of a colour terminal, or a picture (screen_svg.h).
#pragma once

#include <cstdint>
#include <string>

#include "shell/render/screen_drawing.h"

namespace kestro::render {

// How a colour terminal takes attribute bit 7: blink, or a bright background (KESTRO_BLINK=0).
struct ScreenLook {
  bool bright_backgrounds = false;
};

// The character a terminal shows in a cell: the code page's glyph, a blank for character 0 and
// for text in the colour of its background.
char32_t shown_glyph(uint8_t ch, uint8_t attr, const ScreenLook& look);

// 25 lines, each ended by a newline, without the blanks at their ends.
std::string screen_as_text(const ScreenCells& cells, const ScreenLook& look);

// 25 lines of 80 cells, each line setting its colours from the start and putting the terminal's
// own back before its newline, so that each line shows alone as well.
std::string screen_as_ansi(const ScreenCells& cells, const ScreenLook& look);

}  // namespace kestro::render
