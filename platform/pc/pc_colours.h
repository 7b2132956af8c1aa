// The sixteen colours of the PC's text screen: the numbers an attribute byte holds (bit 0 blue,
// bit 1 green, bit 2 red, bit 3 bright), the ANSI colour numbers a terminal knows them by, and
// the colours a colour adapter shows.
#pragma once

#include <cstdint>

namespace kestro::platform {

struct Rgb {
  uint8_t red, green, blue;
};

// The adapter's colours, numbered as the attribute byte numbers them; colour 6 is brown, not
// dark yellow.
inline constexpr Rgb kPcColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ANSI numbers the colours with red in bit 0 and blue in bit 2, the other way round.
constexpr int ansi_colour(int pc_colour) {
  return (pc_colour & 8) | ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2);
}

// How a colour terminal shows an attribute byte: the foreground of bits 0-3, the background of
// bits 4-6, and bit 7 as blink, or as a bright background where the user asks for that.
struct ShownColours {
  int foreground;  // PC colour 0-15
  int background;  // PC colour 0-7, or 8-15 for a bright background
  bool blink;
  // Text in the colour of its background shows nothing; a terminal gets a blank there.
  bool invisible() const { return foreground == background; }
};

constexpr ShownColours shown_colours(uint8_t attr, bool bright_backgrounds) {
  const bool bit7 = (attr & 0x80) != 0;
  const int background = ((attr >> 4) & 7) | (bit7 && bright_backgrounds ? 8 : 0);
  return {attr & 0x0F, background, bit7 && !bright_backgrounds};
}

}  // namespace kestro::platform
