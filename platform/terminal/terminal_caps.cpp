/*
 * Loads a terminal's terminfo entry through curses and turns it into the flags and ready-to-send
 * strings of TerminalCaps. probe_terminal_caps copies every string while the entry is current and
 * frees the entry last, so nothing in the result points into it. Fields that terminfo does not
 * settle here, such as glyphs, keep the caller's values.
 */
#include "platform/terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace kestro::platform::terminal {

namespace {

// A terminfo string capability, or empty when the terminal lacks it.
std::string string_cap(const char* name) {
  char* value = tigetstr(name);
  // Null means the capability is absent, -1 that the name is no string capability; both become
  // empty.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

std::string cursor_shape(const std::string& ss, int style) {
  if (ss.empty()) return {};
  // With Ss as "\x1b[%p1%d q", style 3 gives "\x1b[3 q".
  const char* out = tiparm(ss.c_str(), style);
  return out == nullptr ? std::string() : std::string(out);
}

}  // namespace

void read_line_drawing_pairs(const std::string& acsc, TerminalCaps& caps) {
  caps.line_drawing_map.fill(0);
  // Bytes go in pairs, letter then replacement; an odd last byte is dropped. Letters without a
  // pair stay 0.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(acsc[i]);
    if (letter < 128) caps.line_drawing_map[letter] = acsc[i + 1];
  }
}

bool probe_terminal_caps(const char* term, int fd, TerminalCaps& caps) {
  int error = 0;
  // Passing &error makes setupterm return on failure instead of printing a message and exiting.
  if (setupterm(term, fd, &error) != OK) return false;
  // A missing count is negative and ends as monochrome; 256 ends as sixteen.
  const int colours = tigetnum("colors");
  if (colours >= 16) {
    caps.colours = ColourDepth::sixteen;
  } else if (colours >= 8) {
    caps.colours = ColourDepth::eight;
  } else {
    caps.colours = ColourDepth::monochrome;
  }
  const std::string acsc = string_cap("acsc");
  const std::string smacs = string_cap("smacs");
  const std::string rmacs = string_cap("rmacs");
  if (!acsc.empty() && !smacs.empty() && !rmacs.empty()) {
    caps.line_drawing = true;
    caps.enter_line_drawing = smacs;
    caps.exit_line_drawing = rmacs;
    caps.enable_line_drawing = string_cap("enacs");
    read_line_drawing_pairs(acsc, caps);
  }
  const std::string ss = string_cap("Ss");
  caps.cursor_block = cursor_shape(ss, 1);      // blinking block, as on the PC
  caps.cursor_underline = cursor_shape(ss, 3);  // blinking underline
  caps.cursor_default = string_cap("Se");
  if (caps.cursor_default.empty() && !ss.empty()) caps.cursor_default = cursor_shape(ss, 0);
  caps.mouse = !string_cap("kmous").empty();
  caps.back_colour_erase = tigetflag("bce") > 0;
  // Only this exact form counts, since the flag does not keep the string. It sends the character
  // once, then repeats it count - 1 times: 5 gives the character and "\x1b[4b".
  caps.repeats = string_cap("rep") == "%p1%c\x1b[%p2%{1}%-%db";
  caps.erases_characters = string_cap("ech") == "\x1b[%p1%dX";
  caps.moves_to_column = string_cap("hpa") == "\x1b[%i%p1%dG";
  caps.moves_to_row = string_cap("vpa") == "\x1b[%i%p1%dd";
  // All that is needed has been read: the entry is not kept.
  del_curterm(cur_term);
  return true;
}

}  // namespace kestro::platform::terminal
