// The ANSI form of --render read back by a real terminal emulator: every cell shows the
// character and the colours that the memory back-end's screen holds, as a colour terminal
// shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/pc_colours.h"
#include "shell/command_line.h"
#include "shell/menu_files.h"
#include "shell/render/render.h"
#include "shell/shell_harness.h"
#include "terminal/vterm_screen.h"

namespace kestro {
namespace {

using render::ScreenCells;
using render::ScreenLook;

// As a terminal's line discipline sends the program's output on: each newline as CR LF.
std::string as_sent(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One row more than the screen, so that the newline after the last row scrolls nothing away.
void expect_terminal_shows(const ScreenCells& cells, const ScreenLook& look) {
  testing::EmulatedTerminal term(platform::kRows + 1, platform::kColumns);
  term.feed(as_sent(render::screen_as_ansi(cells, look)));
  int wrong = 0;
  for (int row = 0; row < platform::kRows; ++row) {
    for (int column = 0; column < platform::kColumns && wrong < 5; ++column) {
      const size_t i = static_cast<size_t>((row * platform::kColumns + column) * 2);
      const platform::ShownColours shown =
          platform::shown_colours(cells[i + 1], look.bright_backgrounds);
      const testing::EmulatedCell got = term.cell(row, column);
      const bool same = got.ch == render::shown_glyph(cells[i], cells[i + 1], look) &&
                        got.fg == platform::ansi_colour(shown.foreground) &&
                        got.bg == platform::ansi_colour(shown.background) &&
                        got.blink == shown.blink && !got.bold && !got.reverse;
      if (!same) {
        ++wrong;
        ADD_FAILURE() << "row " << row + 1 << " column " << column + 1 << ": character "
                      << int(cells[i]) << " attribute " << int(cells[i + 1]) << " shows U+"
                      << std::hex << uint32_t(got.ch) << std::dec << " fg " << got.fg << " bg "
                      << got.bg << " blink " << got.blink;
      }
    }
  }
  EXPECT_EQ(term.row_text(platform::kRows), "");  // nothing below the screen
}

class RenderOnTerminalTest : public testing::ShellTest {
 protected:
  std::vector<ScreenCells> draw(std::vector<const char*> args) {
    args.insert(args.begin(), "--render");
    args.insert(args.begin(), "kestro");
    const shell::CommandLine line =
        shell::parse_command_line(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(line.action, shell::CommandAction::render) << line.error;
    testing::reset_globals();
    use_variant(*GetParam());
    const render::DrawnScreens drawn = render::draw_screens(line.render, line.menu_files[0], m());
    EXPECT_EQ(drawn.outcome, render::DrawOutcome::drawn);
    return drawn.screens;
  }
};

TEST_P(RenderOnTerminalTest, EveryScreenShowsItsCells) {
  menu(testing::menu_fixture("example.mnu"), "example.mnu");
  write_file("kestro.bmf", "Back at ten\nThe shop is open\nAsk at the desk\n");
  const std::vector<std::vector<const char*>> screens = {
      {"menu", "--page=all"}, {"help"}, {"info"}, {"blackout"}};
  for (std::vector<const char*> args : screens) {
    SCOPED_TRACE(args[0]);
    args.push_back("example.mnu");
    for (const ScreenCells& cells : draw(args)) {
      expect_terminal_shows(cells, {});
    }
  }
}

// Bit 7 of the colours blinks, or brightens the background; bright text on the same colour's
// dark background still shows.
TEST_P(RenderOnTerminalTest, BlinkAndBrightBackgrounds) {
  menu("9F\n8E\nC1\n4C\nF0\n07\n1E\n1C\n1E\n70\n01\n~Loud\n:One\n\\kestro loud.mnu\n!\n",
       "loud.mnu");
  for (const bool bright : {false, true}) {
    SCOPED_TRACE(bright);
    for (const ScreenCells& cells : draw({"loud.mnu"})) expect_terminal_shows(cells, {bright});
  }
}

KESTRO_BOTH_PROGRAMS(RenderOnTerminalTest);

}  // namespace
}  // namespace kestro
