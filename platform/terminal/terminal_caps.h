// What the terminal on the other side can show, from terminfo, the locale and the environment.
#pragma once

#include <array>
#include <string>

namespace kestro::platform::terminal {

enum class ColourDepth { monochrome, eight, sixteen };
enum class GlyphSet { utf8, latin1, ascii };

struct TerminalCaps {
  ColourDepth colours = ColourDepth::sixteen;
  GlyphSet glyphs = GlyphSet::utf8;
  // Box drawing through the terminal's line-drawing set where the glyphs are not UTF-8.
  bool line_drawing = false;
  std::string enable_line_drawing;  // terminfo enacs: makes the set reachable, once at start
  std::string enter_line_drawing = "\x1b(0";
  std::string exit_line_drawing = "\x1b(B";
  std::array<char, 128> line_drawing_map{};  // VT100 letter to the byte the terminal wants
  // Attribute bit 7 as a bright background rather than blink.
  bool bright_backgrounds = false;
  bool synchronized_output = false;
  // Erasing paints in the colour set (terminfo bce).
  bool back_colour_erase = false;
  // Repeat the last character (rep), erase characters (ech), move to a column (hpa) or a row
  // (vpa), each where terminfo gives it in its ANSI form.
  bool repeats = false;
  bool erases_characters = false;
  bool moves_to_column = false;
  bool moves_to_row = false;
  // Cursor shapes (terminfo Ss); empty where the terminal has none.
  std::string cursor_block;
  std::string cursor_underline;
  std::string cursor_default;
  bool mouse = false;  // the terminal can report mouse buttons
  bool linux_console = false;
};

// The capabilities of the terminal named term on its file descriptor; false when terminfo
// does not know it (the caller then assumes an ANSI terminal).
bool probe_terminal_caps(const char* term, int fd, TerminalCaps& caps);

// The VT100 line-drawing letters the PC's box characters map to, from terminfo's acsc.
void read_line_drawing_pairs(const std::string& acsc, TerminalCaps& caps);

}  // namespace kestro::platform::terminal
