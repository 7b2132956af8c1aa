// The screens of the program drawn on a memory machine, as the program draws them on a terminal:
// the menu loaded and drawn exactly as at start-up, its pages turned as PgDn turns them, and the
// help, information and blackout screens opened over it. The clock stands still and no key ever
// comes, so nothing runs and nothing is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "shell/render_request.h"

namespace kestro::render {

using ScreenCells = std::array<uint8_t, platform::kPageBytes>;

enum class DrawOutcome : uint8_t { drawn, unreadable, no_such_page };

struct DrawnScreens {
  DrawOutcome outcome = DrawOutcome::drawn;
  std::vector<ScreenCells> screens;
  int pages = 0;  // how many pages the screen asked for has (a menu without one: 0)
};

// Draws what the request asks for on pc, which must be the bound machine and fresh, with the
// settings file and the blackout message read from the working directory as the program reads
// them. The program's global records are left as the drawing left them.
DrawnScreens draw_screens(const shell::RenderRequest& request, const std::string& menu_file,
                          platform::MemoryMachine& pc);

}  // namespace kestro::render
