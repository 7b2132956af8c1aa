/*
 * Turns the cells of a screen into UTF-8 lines, plain or with SGR colours. Both forms walk the
 * cells row by row and take each character from shown_glyph, so they agree on what is blank. They
 * differ at the line's end: text drops trailing blanks, while ANSI keeps them because their
 * background may be coloured.
 */
#include "shell/render/screen_formats.h"

#include "platform/pc/cp437.h"
#include "platform/pc/pc_colours.h"

namespace kestro::render {

namespace {

// A cell is two bytes, character then attribute: with 80 columns, row 1, column 2 has its
// character at 164 and its attribute at 165, counting from 0.
uint8_t char_of(const ScreenCells& cells, int row, int column) {
  return cells[static_cast<size_t>((row * platform::kColumns + column) * 2)];
}
uint8_t attr_of(const ScreenCells& cells, int row, int column) {
  return cells[static_cast<size_t>((row * platform::kColumns + column) * 2 + 1)];
}

// The SGR parameters of a colour terminal for an attribute: "0" first, so that nothing of the
// pen before stays.
std::string sgr_of(uint8_t attr, const ScreenLook& look) {
  const platform::ShownColours shown = platform::shown_colours(attr, look.bright_backgrounds);
  const int fg = platform::ansi_colour(shown.foreground);
  const int bg = platform::ansi_colour(shown.background);
  std::string sgr = "\x1b[0;";
  if (shown.blink) sgr += "5;";
  // Colours 8 to 15 use the bright ranges: foreground 9 gives 91, and background 4 gives 44.
  sgr += std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8) + ";";
  sgr += std::to_string(bg < 8 ? 40 + bg : 100 + bg - 8) + "m";
  return sgr;
}

}  // namespace

char32_t shown_glyph(uint8_t ch, uint8_t attr, const ScreenLook& look) {
  if (ch == 0 || platform::shown_colours(attr, look.bright_backgrounds).invisible()) return U' ';
  return platform::cp437_to_unicode(ch);
}

std::string screen_as_text(const ScreenCells& cells, const ScreenLook& look) {
  std::string out;
  for (int row = 0; row < platform::kRows; ++row) {
    std::string line;
    size_t kept = 0;  // the length of the line up to its last character that is not a blank
    for (int column = 0; column < platform::kColumns; ++column) {
      const char32_t glyph = shown_glyph(char_of(cells, row, column), attr_of(cells, row, column),
                                         look);
      platform::append_utf8(line, glyph);
      // Counted in bytes, since one glyph may take several; the cut then never splits a character.
      if (glyph != U' ') kept = line.size();
    }
    line.resize(kept);
    out += line;
    out += '\n';
  }
  return out;
}

std::string screen_as_ansi(const ScreenCells& cells, const ScreenLook& look) {
  std::string out;
  for (int row = 0; row < platform::kRows; ++row) {
    // No attribute equals -1, so the first cell of each row always sets its colours.
    int pen = -1;  // the attribute whose colours are set
    for (int column = 0; column < platform::kColumns; ++column) {
      const uint8_t attr = attr_of(cells, row, column);
      if (attr != pen) {
        out += sgr_of(attr, look);
        pen = attr;
      }
      platform::append_utf8(out, shown_glyph(char_of(cells, row, column), attr, look));
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace kestro::render
