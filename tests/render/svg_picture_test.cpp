// The SVG form of --render through an SVG viewer (rsvg-convert): the picture it makes shows
// the background colour of each cell where the memory back-end's screen has it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "render/png_reader.h"
#include "shell/command_line.h"
#include "shell/menu_files.h"
#include "shell/render/render.h"
#include "shell/render/screen_svg.h"
#include "shell/shell_harness.h"

namespace kestro {
namespace {

class SvgPictureTest : public testing::ShellTest {};

TEST_P(SvgPictureTest, AViewerShowsTheCellsColours) {
  menu(testing::menu_fixture("example.mnu"), "example.mnu");
  settings_file(testing::kQuietSettings);
  const char* args[] = {"kestro", "--render", "--format", "svg", "example.mnu"};
  const shell::CommandLine line = shell::parse_command_line(5, args);
  const render::DrawnScreens drawn = render::draw_screens(line.render, "example.mnu", m());
  ASSERT_EQ(drawn.screens.size(), 1u);
  std::ofstream(path("menu.svg")) << render::format_screens(drawn.screens,
                                                            shell::RenderFormat::svg, {});

  const std::string command = std::string(KESTRO_RSVG_CONVERT) + " -o " +
                              path("menu.png").string() + " " + path("menu.svg").string() +
                              " 2>" + path("viewer.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file("viewer.txt");
  EXPECT_EQ(read_file("viewer.txt"), "");
  testing::PngPicture png;
  ASSERT_TRUE(png.read(path("menu.png").string())) << png.error();
  ASSERT_EQ(png.width(), 80 * render::kCellWidth);
  ASSERT_EQ(png.height(), 25 * render::kCellHeight);

  // The blank beside the page title, the bar on the first choice and the shadow of the box:
  // three colours. A pixel near the cell's top left corner, where no glyph reaches.
  const struct {
    int column, row;
    uint8_t attr;
  } cells[] = {{10, 5, 0x1E}, {20, 8, 0x70}, {75, 10, 0x07}};
  for (const auto& c : cells) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column << " row " << c.row);
    ASSERT_EQ(m().attr_at(c.column, c.row), c.attr);
    const platform::Rgb want = platform::kPcColours[(c.attr >> 4) & 7];
    const platform::Rgb got = png.pixel((c.column - 1) * render::kCellWidth + 1,
                                        (c.row - 1) * render::kCellHeight + 1);
    EXPECT_EQ(got.red, want.red);
    EXPECT_EQ(got.green, want.green);
    EXPECT_EQ(got.blue, want.blue);
  }
}

KESTRO_BOTH_PROGRAMS(SvgPictureTest);

}  // namespace
}  // namespace kestro
