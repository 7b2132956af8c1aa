// Screens of cells as one SVG picture: each 80 x 25 screen in the sixteen PC colours, one below
// the other. Text is set in a monospace font, one character to a cell; the box characters and
// blocks are drawn as lines and rectangles, so that frames join whatever the font.
#pragma once

#include <string>
#include <vector>

#include "shell/render/screen_formats.h"

namespace kestro::render {

// The size of a cell in the picture, in pixels.
inline constexpr int kCellWidth = 10;
inline constexpr int kCellHeight = 20;
// The space between two screens.
inline constexpr int kScreenGap = kCellHeight;

std::string screens_as_svg(const std::vector<ScreenCells>& screens, const ScreenLook& look);

}  // namespace kestro::render
