#include "platform/terminal/terminal_options.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>

namespace kestro::platform::terminal {

namespace {

constexpr int kDefaultEscTimeoutMs = 100;
constexpr int kLongestEscTimeoutMs = 5000;

int esc_timeout(const char* value) {
  if (value == nullptr || value[0] == '\0') return kDefaultEscTimeoutMs;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 1) return kDefaultEscTimeoutMs;
  return ms > kLongestEscTimeoutMs ? kLongestEscTimeoutMs : static_cast<int>(ms);
}

GlyphSet glyphs_of(const char* codeset) {
  if (codeset == nullptr) return GlyphSet::ascii;
  if (std::strcmp(codeset, "UTF-8") == 0) return GlyphSet::utf8;
  if (std::strncmp(codeset, "ISO-8859-1", 10) == 0) return GlyphSet::latin1;
  return GlyphSet::ascii;
}

}  // namespace

TerminalOptions terminal_options(const Environment& environment, const char* codeset) {
  const auto set = [&](const char* name) {
    const char* value = environment(name);
    return value != nullptr && value[0] != '\0';
  };
  const auto is = [&](const char* name, const char* wanted) {
    const char* value = environment(name);
    return value != nullptr && std::strcmp(value, wanted) == 0;
  };
  TerminalOptions o;
  const char* term = environment("TERM");
  o.term = term == nullptr ? "" : term;
  o.esc_timeout_ms = esc_timeout(environment("ESCDELAY"));
  // GNU screen (STY names its session) holds back a lone Esc for as long as mouse reporting is
  // on, waiting for the rest of a mouse report: there the Esc key matters more than the buttons.
  o.mouse = set("STY") ? is("KESTRO_MOUSE", "1") : !is("KESTRO_MOUSE", "0");
  o.colour_terminal = set("COLORTERM");
  o.no_colour = set("NO_COLOR");
  o.bright_backgrounds = is("KESTRO_BLINK", "0");
  o.glyphs = glyphs_of(codeset);
  return o;
}

TerminalOptions read_terminal_options() {
  return terminal_options([](const char* name) { return std::getenv(name); }, nl_langinfo(CODESET));
}

}  // namespace kestro::platform::terminal
