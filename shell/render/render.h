// --render: the menu's pages, or the help, information or blackout screen, drawn as the program
// draws them but on a screen in memory, and written to standard output as text, ANSI or SVG.
// It needs no terminal and writes no file; its exit code is --check's for the same menu file.
#pragma once

#include <string>

#include "shell/command_line.h"
#include "shell/render/screen_drawing.h"
#include "shell/render/screen_formats.h"
#include "shell/variant.h"

namespace kestro::render {

// The screens in the form asked for.
std::string format_screens(const std::vector<ScreenCells>& screens, shell::RenderFormat format,
                           const ScreenLook& look);

// Draws what the command line asks for on a memory machine of its own, bound for the while,
// and writes it out; the reports of the menu checker go to standard error. 0 when the checker
// finds nothing, 1 when it reports something, 2 when the menu file cannot be read or has no
// such page.
int run_render(const shell::CommandLine& line, const shell::Variant& v);

}  // namespace kestro::render
