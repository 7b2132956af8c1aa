// What the environment and the locale ask of the terminal back-end, read once at start-up.
#pragma once

#include <functional>
#include <string>

#include "platform/terminal/terminal_caps.h"

namespace kestro::platform::terminal {

struct TerminalOptions {
  std::string term;                  // TERM; empty when unset
  int esc_timeout_ms = 100;          // ESCDELAY: how long a lone Esc waits for a sequence, 1-5000
  bool mouse = true;                 // KESTRO_MOUSE=0 turns it off; in GNU screen (STY) it is
                                     // off unless KESTRO_MOUSE=1
  bool colour_terminal = false;      // COLORTERM: 16 colours where terminfo knows fewer
  bool no_colour = false;            // NO_COLOR: monochrome
  bool bright_backgrounds = false;   // KESTRO_BLINK=0: attribute bit 7 brightens the background
  GlyphSet glyphs = GlyphSet::utf8;  // the locale's character set
  bool operator==(const TerminalOptions&) const = default;

  // TERM names a terminal to draw on (it is set and not "dumb").
  bool names_a_terminal() const { return !term.empty() && term != "dumb"; }
};

// A variable's value, or nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;

// The options for an environment and the locale's codeset (nl_langinfo's name, or nullptr).
TerminalOptions terminal_options(const Environment& environment, const char* codeset);

// The options of this process: its environment and its locale as set.
TerminalOptions read_terminal_options();

}  // namespace kestro::platform::terminal
