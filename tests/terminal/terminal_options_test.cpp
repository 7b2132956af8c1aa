/*
 * Checks how environment variables and the locale's codeset become TerminalOptions, and how the
 * Linux console's lights and shift state become keyboard flag bytes. The option cases feed a map
 * in place of the real environment, so the outcome does not depend on where the tests run. Each
 * expected value starts from one plain set of options and changes only what the case is about.
 */
#include "platform/terminal/terminal_options.h"

#include <gtest/gtest.h>
// The console's own bit names, after the test framework, whose headers they would disturb.
#include <linux/kd.h>
#include <linux/keyboard.h>

#include <map>
#include <string>

#include "platform/terminal/linux_console.h"

namespace kestro::platform::terminal {
namespace {

// The lookup keeps an unset variable (null) apart from one set to an empty string, as getenv does;
// the cases with an empty STY, NO_COLOR or ESCDELAY depend on that. The pointers it returns point
// into the map, so they hold only while the caller's map lives.
TerminalOptions options_for(const std::map<std::string, std::string>& variables, const char* codeset) {
  return terminal_options(
      [&](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
      },
      codeset);
}

// The options as they stand when a variable changes one of them.
TerminalOptions plain() {
  // Only term is set; every other field keeps the default of TerminalOptions, so the plain cases
  // also check that terminal_options leaves those defaults alone.
  TerminalOptions o;
  o.term = "xterm";
  return o;
}
// Takes a bare function pointer, so the lambdas passed in the table can capture nothing.
TerminalOptions with(void (*change)(TerminalOptions&)) {
  TerminalOptions o = plain();
  change(o);
  return o;
}

TEST(TerminalOptions, FromTheEnvironmentAndTheLocale) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* codeset;
    TerminalOptions expected;
  };
  // ESCDELAY shows the three outcomes of a number: 25 is taken as it is, 90000 is held to 5000,
  // and 0 falls back to the default. 40ms is refused whole rather than read as 40.
  const Case cases[] = {
      {"a plain xterm", {{"TERM", "xterm"}}, "UTF-8", plain()},
      {"no TERM", {}, "UTF-8", with([](TerminalOptions& o) { o.term.clear(); })},
      {"ESCDELAY in milliseconds", {{"TERM", "xterm"}, {"ESCDELAY", "25"}}, "UTF-8",
       with([](TerminalOptions& o) { o.esc_timeout_ms = 25; })},
      {"ESCDELAY past five seconds", {{"TERM", "xterm"}, {"ESCDELAY", "90000"}}, "UTF-8",
       with([](TerminalOptions& o) { o.esc_timeout_ms = 5000; })},
      {"ESCDELAY of 0 is the default", {{"TERM", "xterm"}, {"ESCDELAY", "0"}}, "UTF-8", plain()},
      {"ESCDELAY that is no number", {{"TERM", "xterm"}, {"ESCDELAY", "40ms"}}, "UTF-8", plain()},
      {"ESCDELAY empty", {{"TERM", "xterm"}, {"ESCDELAY", ""}}, "UTF-8", plain()},
      {"KESTRO_MOUSE=0", {{"TERM", "xterm"}, {"KESTRO_MOUSE", "0"}}, "UTF-8",
       with([](TerminalOptions& o) { o.mouse = false; })},
      {"KESTRO_MOUSE=1 outside screen", {{"TERM", "xterm"}, {"KESTRO_MOUSE", "1"}}, "UTF-8", plain()},
      {"GNU screen", {{"TERM", "screen"}, {"STY", "1234.pts-0"}}, "UTF-8", with([](TerminalOptions& o) {
         // A non-empty STY alone turns the mouse off; the next case shows KESTRO_MOUSE=1 turning
         // it back on, so there only the term differs from the plain options.
         o.term = "screen";
         o.mouse = false;
       })},
      {"GNU screen with KESTRO_MOUSE=1",
       {{"TERM", "screen"}, {"STY", "1234.pts-0"}, {"KESTRO_MOUSE", "1"}}, "UTF-8",
       with([](TerminalOptions& o) { o.term = "screen"; })},
      {"an empty STY is no screen", {{"TERM", "xterm"}, {"STY", ""}}, "UTF-8", plain()},
      {"COLORTERM", {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, "UTF-8",
       with([](TerminalOptions& o) { o.colour_terminal = true; })},
      {"NO_COLOR", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, "UTF-8",
       with([](TerminalOptions& o) { o.no_colour = true; })},
      {"an empty NO_COLOR", {{"TERM", "xterm"}, {"NO_COLOR", ""}}, "UTF-8", plain()},
      {"KESTRO_BLINK=0", {{"TERM", "xterm"}, {"KESTRO_BLINK", "0"}}, "UTF-8",
       with([](TerminalOptions& o) { o.bright_backgrounds = true; })},
      {"KESTRO_BLINK=1", {{"TERM", "xterm"}, {"KESTRO_BLINK", "1"}}, "UTF-8", plain()},
      {"a Latin-1 locale", {{"TERM", "xterm"}}, "ISO-8859-1",
       with([](TerminalOptions& o) { o.glyphs = GlyphSet::latin1; })},
      {"the C locale", {{"TERM", "xterm"}}, "ANSI_X3.4-1968",
       with([](TerminalOptions& o) { o.glyphs = GlyphSet::ascii; })},
      {"no codeset", {{"TERM", "xterm"}}, nullptr,
       with([](TerminalOptions& o) { o.glyphs = GlyphSet::ascii; })},
  };
  for (const Case& c : cases) {
    const TerminalOptions got = options_for(c.variables, c.codeset);
    // Fields are compared one by one first so that a failure names the field that differs.
    EXPECT_EQ(got.term, c.expected.term) << c.name;
    EXPECT_EQ(got.esc_timeout_ms, c.expected.esc_timeout_ms) << c.name;
    EXPECT_EQ(got.mouse, c.expected.mouse) << c.name;
    EXPECT_EQ(got.colour_terminal, c.expected.colour_terminal) << c.name;
    EXPECT_EQ(got.no_colour, c.expected.no_colour) << c.name;
    EXPECT_EQ(got.bright_backgrounds, c.expected.bright_backgrounds) << c.name;
    EXPECT_EQ(got.glyphs, c.expected.glyphs) << c.name;
    // Comparing the whole catches a difference in a field that has no line of its own above.
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(TerminalOptions, ATerminalToDrawOn) {
  struct Case {
    const char* term;
    bool terminal;
  } const cases[] = {{"xterm-256color", true}, {"linux", true}, {"dumb", false}, {"", false}};
  for (const Case& c : cases) {
    TerminalOptions o;
    o.term = c.term;
    EXPECT_EQ(o.names_a_terminal(), c.terminal) << '"' << c.term << '"';
  }
}

// The KG_ names are bit numbers, hence the shifts, while the LED_ names are already masks. A
// modifier without a side counts as the left one, unless its right-hand bit is set too: ctrl alone
// gives 04 and 01, but ctrl with right ctrl gives 04, 00 and 04. Num lock with left ctrl adds 20
// and 04 into 24 in the first byte, and left ctrl sets 01 in the second.
TEST(LinuxConsole, LightsAndShiftStateAsTheFlagBytes) {
  struct Case {
    const char* name;
    unsigned char leds;
    int shift_bits;
    KeyboardFlags flags;  // 17h without Insert, 18h, 96h
  } const cases[] = {
      {"nothing", 0, 0, {0x00, 0x00, 0x00}},
      {"caps, num and scroll lock", LED_CAP | LED_NUM | LED_SCR, 0, {0x70, 0x00, 0x00}},
      {"shift without a side is the left one", 0, 1 << KG_SHIFT, {0x02, 0x00, 0x00}},
      {"right shift", 0, (1 << KG_SHIFT) | (1 << KG_SHIFTR), {0x01, 0x00, 0x00}},
      {"both shifts", 0, (1 << KG_SHIFTL) | (1 << KG_SHIFTR), {0x03, 0x00, 0x00}},
      {"ctrl without a side", 0, 1 << KG_CTRL, {0x04, 0x01, 0x00}},
      {"right ctrl", 0, (1 << KG_CTRL) | (1 << KG_CTRLR), {0x04, 0x00, 0x04}},
      {"alt", 0, 1 << KG_ALT, {0x08, 0x02, 0x00}},
      {"alt gr is the right alt", 0, 1 << KG_ALTGR, {0x08, 0x00, 0x08}},
      {"num lock with left ctrl", LED_NUM, 1 << KG_CTRLL, {0x24, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    // The highest bit used in the table is KG_CTRLR, number 7, so the cast to a byte loses
    // nothing.
    const KeyboardFlags f = console_keyboard_flags(c.leds, static_cast<uint8_t>(c.shift_bits));
    EXPECT_EQ(f.shift, c.flags.shift) << c.name;
    EXPECT_EQ(f.held, c.flags.held) << c.name;
    EXPECT_EQ(f.right, c.flags.right) << c.name;
  }
}

}  // namespace
}  // namespace kestro::platform::terminal
