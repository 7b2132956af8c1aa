/*
 * Checks the --render option from the command line to the finished text, ANSI or SVG. The
 * RenderTest fixture parses arguments and then either draws the screens on the test's own machine
 * with draw and drawn_as, or runs the whole option with run_option and catches its standard output
 * and error. Large results are compared with golden files, which can be written anew on request.
 * The tests of RenderFormats build screen cells by hand and need no program run, and those of
 * RenderCommandLine only parse.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/menu_files.h"
#include "shell/render/render.h"
#include "shell/render/screen_svg.h"
#include "shell/shell_harness.h"

namespace kestro {
namespace {

using render::ScreenCells;
using shell::CommandAction;
using shell::CommandLine;

namespace fs = std::filesystem;

// Found from this source file's own path, two levels up and then down into the fixtures, so the
// directory in which the test is started does not matter.
fs::path golden_path(const std::string& name) {
  return fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "render" / name;
}

// The golden file's text; with KESTRO_UPDATE_GOLDEN=1 in the environment the file is written
// from what the test got, to be looked at and checked in.
std::string golden(const std::string& name, const std::string& got) {
  // Only the value 1 turns on writing. The file is read back right afterwards, so the comparison
  // in the test then passes. Without the variable, a missing file reads as an empty string and the
  // comparison fails.
  const char* update = std::getenv("KESTRO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(golden_path(name), std::ios::binary) << got;
  }
  std::ifstream in(golden_path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

CommandLine parse(std::vector<const char*> args) {
  // Stands in for argv[0]; callers give only the arguments that follow the program's name.
  args.insert(args.begin(), "kestro");
  return shell::parse_command_line(static_cast<int>(args.size()), args.data());
}

// What run_render wrote to standard output and standard error, and its exit code.
struct RenderRun {
  // Stays -1 unless run_render returned, so it cannot be taken for one of the exit codes 0, 1 and
  // 2.
  int code = -1;
  std::string out, err;
};

std::string slurp_descriptor(int fd) {
  std::string text;
  // Writing through the duplicate descriptor moved the shared file offset to the end, so reading
  // has to go back to the start first.
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  // Stops at the end of the file and also on a read error, with what was read so far.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  return text;
}

class RenderTest : public testing::ShellTest {
 protected:
  // Letter labels in both programs, so that both draw the same screens.
  RenderTest() {
    menu(testing::menu_fixture("example.mnu"), "example.mnu");
    settings_file(testing::kQuietSettings);
  }

  // A fresh start of the program, for the next drawing.
  void start_again() {
    // Only program state is reset. The files in the test's directory stay, so the next drawing
    // finds the same menu and settings.
    testing::reset_globals();
    use_variant(*GetParam());
  }

  // The screens that the command line's --render asks for, drawn on the test's machine.
  render::DrawnScreens draw(std::vector<const char*> args) {
    // The caller leaves out --render, and a screen name has to come first in args because it is
    // read as the value of that option.
    args.insert(args.begin(), "--render");
    const CommandLine line = parse(args);
    EXPECT_EQ(line.action, CommandAction::render) << line.error;
    // The default menu name applies when the command line names no file.
    const std::string file = line.menu_files.empty() ? "kestro.mnu" : line.menu_files[0];
    return render::draw_screens(line.render, file, m());
  }

  std::string drawn_as(std::vector<const char*> args, shell::RenderFormat format) {
    const render::DrawnScreens drawn = draw(std::move(args));
    EXPECT_EQ(drawn.outcome, render::DrawOutcome::drawn);
    // The format comes from the parameter, not from the --format in args, so the two have to be
    // kept in step by the caller.
    return render::format_screens(drawn.screens, format, {});
  }

  // The whole option, its output caught in files of the test's directory.
  RenderRun run_option(std::vector<const char*> args) {
    // Unlike in draw, args must contain --render itself.
    const CommandLine line = parse(args);
    EXPECT_EQ(line.action, CommandAction::render) << line.error;
    const int out = open(path("stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const int err = open(path("stderr").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // Empties the buffers while descriptors 1 and 2 still lead to the real output; otherwise the
    // test's own earlier text would end up in the captured files.
    std::fflush(stdout);
    std::fflush(stderr);
    // Keeps the real output and error reachable, so that they can be put back after the run.
    const int saved_out = dup(1), saved_err = dup(2);
    dup2(out, 1);
    dup2(err, 2);
    RenderRun run;
    run.code = render::run_render(line, *GetParam());
    // What run_render left in the buffers has to go out before the descriptors are put back, or it
    // would appear on the real output and be missing from the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    run.out = slurp_descriptor(out);
    run.err = slurp_descriptor(err);
    close(out);
    close(err);
    // Removed, so that they do not count among the files of the test's directory.
    fs::remove(path("stdout"));
    fs::remove(path("stderr"));
    return run;
  }

  std::set<std::string> files_here() const {
    std::set<std::string> names;
    // Gathers names only, so a changed file goes unnoticed here; a test that cares has to read the
    // contents too.
    for (const auto& entry : fs::directory_iterator(dir())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_P(RenderTest, ExampleMenuPagesAsText) {
  const std::string text = drawn_as({"--page", "all", "example.mnu"}, shell::RenderFormat::text);
  // Both programs are compared with one and the same golden file, so any difference between their
  // drawings fails for one of them.
  EXPECT_EQ(text, golden("example.txt", text));
}

TEST_P(RenderTest, ExampleMenuFirstPageAsSvg) {
  const std::string svg = drawn_as({"--format=svg", "example.mnu"}, shell::RenderFormat::svg);
  EXPECT_EQ(svg, golden("example.svg", svg));
}

// The README shows the demo's first page as this option draws it.
TEST_P(RenderTest, DemoPictureOfTheReadmeIsCurrent) {
  const fs::path top = fs::path(__FILE__).parent_path().parent_path().parent_path();
  for (const char* name : {"demo.mnu", "kestro.mcf", "kestro.bmf"}) {
    // Overwrites the quiet settings that the constructor wrote, because the picture has to be
    // drawn with the settings of the examples.
    fs::copy_file(top / "examples" / name, path(name), fs::copy_options::overwrite_existing);
  }
  std::ifstream in(top / "docs" / "demo.svg", std::ios::binary);
  std::ostringstream picture;
  picture << in.rdbuf();
  EXPECT_EQ(drawn_as({"--format", "svg", "demo.mnu"}, shell::RenderFormat::svg), picture.str())
      << "make it again: cd examples && kestro --render --format svg demo.mnu > ../docs/demo.svg";
}

TEST_P(RenderTest, HelpInformationAndBlackoutAsText) {
  write_file("kestro.bmf", "Back at ten\nThe shop is open\nAsk at the desk\n");
  const struct {
    const char* screen;
    const char* golden;
    size_t screens;
  } cases[] = {
      {"help", "help.txt", 1},
      {"info", "info.txt", 2},
      {"blackout", "blackout.txt", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    start_again();
    const render::DrawnScreens drawn = draw({c.screen, "example.mnu"});
    ASSERT_EQ(drawn.outcome, render::DrawOutcome::drawn);
    EXPECT_EQ(drawn.screens.size(), c.screens);
    const std::string text = render::format_screens(drawn.screens, shell::RenderFormat::text, {});
    EXPECT_EQ(text, golden(c.golden, text));
  }
}

TEST_P(RenderTest, APageIsTheOneThatPgDnShows) {
  const render::DrawnScreens all = draw({"--page", "all", "example.mnu"});
  ASSERT_EQ(all.screens.size(), 2u);
  start_again();
  const render::DrawnScreens second = draw({"--page", "2", "example.mnu"});
  ASSERT_EQ(second.screens.size(), 1u);
  // Compares characters and colours of all cells. A fresh start lies between the two drawings, so
  // page two must look the same whether it is drawn after page one or asked for directly.
  EXPECT_EQ(second.screens[0], all.screens[1]);
  start_again();
  const render::DrawnScreens info = draw({"info", "--page=2", "example.mnu"});
  ASSERT_EQ(info.screens.size(), 1u);
  // --page=2 with info picks the second information screen, which is not the menu's second page.
  EXPECT_NE(info.screens[0], all.screens[1]);
}

TEST_P(RenderTest, TheClockStandsAtTheTimeAsked) {
  const std::string menu = drawn_as({"--time", "2026-12-20T21:05:09", "example.mnu"},
                                    shell::RenderFormat::text);
  // The T between date and time is accepted here and a space further down. The weekday is not
  // given on the command line, so it has to be worked out from the date.
  EXPECT_NE(menu.find("║  Sun Dec 20 21:05:09 2026  │"), std::string::npos) << menu;
  start_again();
  const std::string blackout = drawn_as({"blackout", "--time=2000-02-29 23:59", "example.mnu"},
                                        shell::RenderFormat::text);
  // The time was given without seconds, which count as 00.
  EXPECT_NE(blackout.find("Tuesday February 29 23:59:00 2000"), std::string::npos) << blackout;
}

TEST_P(RenderTest, SettingsShowAsTheProgramShowsThem) {
  settings_file("05\n01\n90\n01\n");  // digit labels, Num Lock on
  const std::string text = drawn_as({"example.mnu"}, shell::RenderFormat::text);
  EXPECT_NE(text.find("[1] --> Word processor"), std::string::npos) << text;
  EXPECT_NE(text.find("│      Num        │"), std::string::npos) << text;
}

// A choice due at the moment drawn does not start, and no file appears or changes: no kt.bat,
// no settings file, no backup.
TEST_P(RenderTest, NothingRunsAndNothingIsWritten) {
  // The choice is due at 09:15:00, and its commands would leave a file due.txt behind if they were
  // run.
  menu("07\n~Page\n:Due now\n@1 09:15:00\n\\echo due > due.txt\n\\kestro due.mnu\n!\n",
       "due.mnu");
  // Taken after the menu and the settings are written, so that only what drawing adds or removes
  // makes a difference.
  const std::set<std::string> before = files_here();
  for (const char* screen : {"menu", "help", "info", "blackout"}) {
    SCOPED_TRACE(screen);
    start_again();
    const render::DrawnScreens drawn = draw({screen, "due.mnu"});
    EXPECT_EQ(drawn.outcome, render::DrawOutcome::drawn);
  }
  EXPECT_EQ(files_here(), before);
  EXPECT_EQ(read_file("due.mnu"),
            "07\n~Page\n:Due now\n@1 09:15:00\n\\echo due > due.txt\n\\kestro due.mnu\n!\n");
}

TEST_P(RenderTest, ExitCodesAreThoseOfCheck) {
  menu("17\n~Page\n:Again\n\\kestro clean.mnu\n!\n", "clean.mnu");
  // 0 stands for drawn with nothing to report. This choice starts the menu again with its own
  // file, which is what the example's choices lack.
  const RenderRun clean = run_option({"--render", "clean.mnu"});
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(clean.err, "");
  EXPECT_NE(clean.out.find("[A] --> Again"), std::string::npos);

  // The example's choices do not start the menu again: drawn all the same, and reported.
  const RenderRun reported = run_option({"--render", "--format", "ansi", "example.mnu"});
  EXPECT_EQ(reported.code, 1);
  EXPECT_NE(reported.out.find("Word processor"), std::string::npos);
  EXPECT_NE(reported.err.find("example.mnu:"), std::string::npos) << reported.err;

  const RenderRun missing = run_option({"--render", "missing.mnu"});
  // 2 stands for nothing drawn: standard output stays empty and the reason goes to standard error
  // under the name of the program that runs.
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, std::string(GetParam()->program_name) + ": cannot read missing.mnu: No such file or directory\n");

  const RenderRun no_page = run_option({"--render", "--page", "3", "example.mnu"});
  EXPECT_EQ(no_page.code, 2);
  EXPECT_EQ(no_page.out, "");
  EXPECT_EQ(no_page.err,
            std::string(GetParam()->program_name) + ": example.mnu has 2 pages, no page 3\n");

  // A menu without a page shows its empty screen, and has no second.
  menu("17\n~Empty\n", "empty.mnu");
  const RenderRun empty = run_option({"--render", "--page=all", "empty.mnu"});
  // Asking for all pages of a menu without any still draws one screen, here with something to
  // report, hence 1. Asking for a page by number has nothing to draw and gives 2.
  EXPECT_EQ(empty.code, 1);
  EXPECT_NE(empty.out.find("Page 0 of 0"), std::string::npos) << empty.out;
  const RenderRun beyond = run_option({"--render", "--page=2", "empty.mnu"});
  EXPECT_EQ(beyond.code, 2);
  EXPECT_EQ(beyond.err,
            std::string(GetParam()->program_name) + ": empty.mnu has no page, no page 2\n");
}

TEST_P(RenderTest, AllPagesStandOneBelowTheOtherInThePicture) {
  const std::string svg = drawn_as({"--page=all", "--format=svg", "example.mnu"},
                                   shell::RenderFormat::svg);
  // A cell is 10 wide and 20 high, so a screen takes 80 * 10 = 800 by 25 * 20 = 500. Two screens
  // with a gap of 20 make 1020, and the second starts at 500 + 20 = 520.
  EXPECT_NE(svg.find("width=\"800\" height=\"1020\" viewBox=\"0 0 800 1020\""),
            std::string::npos);
  EXPECT_NE(svg.find("<g transform=\"translate(0 0)\">"), std::string::npos);
  EXPECT_NE(svg.find("<g transform=\"translate(0 520)\">"), std::string::npos);
  EXPECT_NE(svg.find(">Utilities</text>"), std::string::npos);
}

KESTRO_BOTH_PROGRAMS(RenderTest);

TEST(RenderFormats, AnsiSetsTheColoursOfAColourTerminal) {
  // The low four bits are the text colour, the next three the background, and bit 7 blinks or
  // brightens. The PC and ANSI number red and blue the other way round: in 1F the background 1 is
  // blue, which ANSI writes as 44, and the text colour 15 is bright white, 97.
  const struct {
    uint8_t attr;
    bool bright_backgrounds;
    const char* sgr;
  } cases[] = {
      {0x1F, false, "\x1b[0;97;44m"},    // bright white on blue
      {0x70, false, "\x1b[0;30;47m"},    // black on grey
      {0x06, false, "\x1b[0;33;40m"},    // brown: ANSI's yellow
      {0x9E, false, "\x1b[0;5;93;44m"},  // bit 7 blinks
      {0x9E, true, "\x1b[0;93;104m"},    // or brightens the background
  };
  for (const auto& c : cases) {
    ScreenCells cells{};
    // A cell is two bytes, the character and then its attribute.
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = 'x';
      cells[i + 1] = c.attr;
    }
    const std::string ansi = render::screen_as_ansi(cells, {c.bright_backgrounds});
    // All before the first x is the colour sequence. Since all cells have the same colours, it
    // must be followed by 80 characters with no second sequence between them and an escape at the
    // end of the row.
    EXPECT_EQ(ansi.substr(0, ansi.find('x')), c.sgr) << int(c.attr);
    EXPECT_EQ(ansi.substr(ansi.find('x'), 81), std::string(80, 'x') + "\x1b");
  }
}

TEST(RenderFormats, TextShowsWhatTheTerminalShows) {
  ScreenCells cells{};
  // Bytes of the PC character set: the first three are box-drawing characters, and 01 is a smiling
  // face, not a control code.
  const std::string row = "\xC9\xCD\xBB A\x01";
  for (size_t i = 0; i < row.size(); ++i) {
    cells[2 * i] = static_cast<uint8_t>(row[i]);
    cells[2 * i + 1] = 0x17;
  }
  // Column 11 holds a letter whose text and background colours are both 7. It cannot be seen on a
  // screen, so it must not show in the text.
  cells[2 * 10] = 'h';  // hidden: grey on grey
  cells[2 * 10 + 1] = 0x77;
  const std::string text = render::screen_as_text(cells, {});
  // Blanks at the end of a row are dropped and empty rows keep their newline: one row of text and
  // 24 empty ones make 25.
  EXPECT_EQ(text, "╔═╗ A☺\n" + std::string(24, '\n'));
}

TEST(RenderFormats, PictureEscapesTextAndPlacesEachCharacterInItsCell) {
  ScreenCells cells{};
  const std::string row = "a<&> \xDB";
  for (size_t i = 0; i < row.size(); ++i) {
    cells[2 * i] = static_cast<uint8_t>(row[i]);
    cells[2 * i + 1] = 0x4E;  // yellow on red
  }
  const std::string svg = render::screens_as_svg({cells}, {});
  // An x position for each character keeps it in its column whatever the font's widths are. The
  // blank in the fifth cell is left out of the text.
  EXPECT_NE(svg.find("<text x=\"0 10 20 30\" y=\"15\" fill=\"#FFFF55\">a&lt;&amp;&gt;</text>"),
            std::string::npos)
      << svg;
  // Six cells share one background, so they become one rectangle of 6 * 10 = 60.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"60\" height=\"20\" fill=\"#AA0000\"/>"),
            std::string::npos);
  // The block is the sixth cell, at x = 50. It is drawn as a rectangle in the text colour instead
  // of as a character.
  EXPECT_NE(svg.find("<rect x=\"50\" y=\"0\" width=\"10\" height=\"20\" fill=\"#FFFF55\"/>"),
            std::string::npos);  // the full block
  EXPECT_NE(svg.find("monospace"), std::string::npos);
}

TEST(RenderCommandLine, OptionsOfRender) {
  // Options may stand before or after --render and the file. A word after --render is taken as a
  // screen only if it names one, but the form with = insists on a screen name. After -- all words
  // are files, even help or -a.mnu.
  const struct {
    std::vector<const char*> args;
    CommandAction action;
    shell::RenderScreen screen;
    int page;
    shell::RenderFormat format;
    std::vector<std::string> files;
    std::string error;
  } cases[] = {
      {{"--render"}, CommandAction::render, shell::RenderScreen::menu, 1,
       shell::RenderFormat::text, {}, ""},
      {{"--render", "help", "a.mnu"}, CommandAction::render, shell::RenderScreen::help, 1,
       shell::RenderFormat::text, {"a.mnu"}, ""},
      {{"a.mnu", "--render=blackout"}, CommandAction::render, shell::RenderScreen::blackout, 1,
       shell::RenderFormat::text, {"a.mnu"}, ""},
      {{"--render", "--page", "all", "--format", "svg", "--", "-a.mnu"}, CommandAction::render,
       shell::RenderScreen::menu, shell::kAllPages, shell::RenderFormat::svg, {"-a.mnu"}, ""},
      {{"--page=9", "--format=ansi", "--render", "info"}, CommandAction::render,
       shell::RenderScreen::info, 9, shell::RenderFormat::ansi, {}, ""},
      {{"--render", "--", "help"}, CommandAction::render, shell::RenderScreen::menu, 1,
       shell::RenderFormat::text, {"help"}, ""},
      {{"--render=help.mnu"}, CommandAction::wrong, {}, 1, {}, {},
       "--render= takes menu, help, info or blackout"},
      {{"--render", "--page", "10"}, CommandAction::wrong, {}, 1, {}, {},
       "--page takes a page number from 1 to 9, or all"},
      {{"--render", "--page"}, CommandAction::wrong, {}, 1, {}, {}, "--page needs a value"},
      {{"--render", "--format", "png"}, CommandAction::wrong, {}, 1, {}, {},
       "--format takes text, ansi or svg"},
      {{"--render", "--time", "1994-02-30 10:00"}, CommandAction::wrong, {}, 1, {}, {},
       "--time takes a date and time as 1994-03-07 09:15:00 (from 1980 to 2037), or now"},
      {{"--page", "2", "a.mnu"}, CommandAction::wrong, {}, 1, {}, {},
       "--page, --format and --time go with --render"},
      {{"--render", "--check", "a.mnu"}, CommandAction::wrong, {}, 1, {}, {},
       "--render cannot go with --check or --hash-password"},
      {{"--render", "a.mnu", "b.mnu"}, CommandAction::wrong, {}, 1, {}, {},
       "--render draws one menu file"},
      {{"--render", "help", "--page", "2"}, CommandAction::wrong, {}, 1, {}, {},
       "--page goes with the menu's pages and the information screen's"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.args);
    std::string args;
    for (const char* a : c.args) args += std::string(a) + " ";
    SCOPED_TRACE(args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    // For a rejected line only the action and the message are compared; the other columns of those
    // rows are fillers.
    if (c.action != CommandAction::render) continue;
    EXPECT_EQ(line.render.screen, c.screen);
    EXPECT_EQ(line.render.page, c.page);
    EXPECT_EQ(line.render.format, c.format);
    EXPECT_EQ(line.menu_files, c.files);
  }
}

TEST(RenderCommandLine, Times) {
  // Accepted are years from 1980 to 2037, real dates only (February 29 in 2024 but not in 2023),
  // with two digits for month and day. Hours end at 23, minutes and seconds at 59. The time of day
  // is required, its seconds are not.
  const struct {
    const char* text;
    bool taken;
    shell::RenderTime time;
  } cases[] = {
      {"1994-03-07 09:15:00", true, {1994, 3, 7, 9, 15, 0}},
      {"2037-12-31T23:59:59", true, {2037, 12, 31, 23, 59, 59}},
      {"1980-01-01 00:00", true, {1980, 1, 1, 0, 0, 0}},
      {"2024-02-29 12:00", true, {2024, 2, 29, 12, 0, 0}},
      {"2023-02-29 12:00", false, {}},
      {"1979-12-31 23:59", false, {}},
      {"2038-01-01 00:00", false, {}},
      {"1994-03-07 24:00", false, {}},
      {"1994-03-07 09:60", false, {}},
      {"1994-03-07 09:15:60", false, {}},
      {"1994-3-7 09:15", false, {}},
      {"1994-03-07", false, {}},
      {"1994-03-07 09:15:0x", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    shell::RenderTime time;
    EXPECT_EQ(shell::parse_render_time(c.text, time), c.taken);
    // After a refusal the contents of time are not looked at.
    if (!c.taken) continue;
    EXPECT_EQ(time.year, c.time.year);
    EXPECT_EQ(time.month, c.time.month);
    EXPECT_EQ(time.day, c.time.day);
    EXPECT_EQ(time.hour, c.time.hour);
    EXPECT_EQ(time.minute, c.time.minute);
    EXPECT_EQ(time.second, c.time.second);
  }
  shell::RenderTime now;
  // Only acceptance is checked, as the value depends on when the test runs.
  EXPECT_TRUE(shell::parse_render_time("now", now));
}

}  // namespace
}  // namespace kestro
