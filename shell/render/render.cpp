/*
 * Turns a render request into a picture on standard output and an exit code. run_render checks the
 * menu file, draws the screens on a machine in memory, formats them and writes them out. The
 * checker's reports are held back until the picture is written, and go to standard error so that
 * they never mix with it.
 */
#include "shell/render/render.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu/menu_check.h"
#include "platform/memory/memory_machine.h"
#include "shell/render/screen_svg.h"

namespace kestro::render {

namespace {

// As the terminal back-end takes it from the environment.
ScreenLook look_from_environment() {
  const char* blink = std::getenv("KESTRO_BLINK");
  // Only the exact value "0" selects bright backgrounds; unset or anything else keeps blinking.
  return ScreenLook{.bright_backgrounds = blink != nullptr && std::strcmp(blink, "0") == 0};
}

std::string page_count_text(int pages) {
  if (pages == 0) return "no page";
  return pages == 1 ? "1 page" : std::to_string(pages) + " pages";
}

}  // namespace

std::string format_screens(const std::vector<ScreenCells>& screens, shell::RenderFormat format,
                           const ScreenLook& look) {
  // SVG puts all screens into one document, while the other formats simply follow one another.
  if (format == shell::RenderFormat::svg) return screens_as_svg(screens, look);
  std::string out;
  for (const ScreenCells& cells : screens) {
    out += format == shell::RenderFormat::ansi ? screen_as_ansi(cells, look)
                                               : screen_as_text(cells, look);
  }
  return out;
}

int run_render(const shell::CommandLine& line, const shell::Variant& v) {
  const std::string file =
      line.menu_files.empty() ? std::string(shell::kDefaultMenuFile) : line.menu_files[0];
  std::vector<menu::CheckReport> reports;
  const menu::CheckOutcome checked = menu::check_menu_file(file.c_str(), reports);
  if (checked == menu::CheckOutcome::unreadable) {
    shell::report_error(v, shell::cannot_read_text(file));
    return 2;
  }
  platform::MemoryMachine pc;
  // The drawing code reaches the screen through the bound machine, so the binding must precede
  // draw_screens. Declared after pc, it is also released before pc.
  const platform::MachineBinding binding(pc);
  const DrawnScreens drawn = draw_screens(line.render, file, pc);
  if (drawn.outcome == DrawOutcome::unreadable) {
    shell::report_error(v, shell::cannot_read_text(file));
    return 2;
  }
  if (drawn.outcome == DrawOutcome::no_such_page) {
    const bool menu = line.render.screen == shell::RenderScreen::menu;
    // Asking for page 3 of a two-page menu reads "has 2 pages, no page 3".
    shell::report_error(v, (menu ? file : std::string("the information screen")) + " has " +
                       page_count_text(drawn.pages) + ", no page " +
                       std::to_string(line.render.page));
    return 2;
  }
  const std::string out = format_screens(drawn.screens, line.render.format,
                                         look_from_environment());
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Flushing here brings out a failed write while the exit code can still report it.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    shell::report_error(v, "cannot write the picture to standard output");
    return 2;
  }
  std::fputs(shell::check_report_text(file, reports).c_str(), stderr);
  return checked == menu::CheckOutcome::reported ? 1 : 0;
}

}  // namespace kestro::render
