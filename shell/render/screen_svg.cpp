#include "shell/render/screen_svg.h"

#include <cstdio>
#include <map>
#include <string_view>

#include "platform/pc/cp437.h"
#include "platform/pc/pc_colours.h"

namespace kestro::render {

namespace {

constexpr int kWidth = platform::kColumns * kCellWidth;
constexpr int kHeight = platform::kRows * kCellHeight;
constexpr int kBaseline = 15;  // from the top of a cell
constexpr double kDoubleOffset = 2;  // of each line of a double line from the cell's centre

// The arms of the box characters B3h-DAh: up, down, left, right, each 0 (none), 1 (a single
// line) or 2 (a double line).
constexpr std::string_view kBoxArms[] = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",
    "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",
    "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",
    "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",
};
static_assert(sizeof kBoxArms / sizeof kBoxArms[0] == 0xDA - 0xB3 + 1);

enum Arm { kUp, kDown, kLeft, kRight };

std::string colour_text(int pc_colour) {
  const platform::Rgb c = platform::kPcColours[pc_colour];
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

std::string number(double value) {
  char text[24];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Where a line of an arm stops short of the cell's centre, counted from the centre towards the
// arm's own edge: at the near or the far line of a double line across it, or at the centre.
double join_of(int weight, int side, int across_before, int across_after) {
  const bool double_before = across_before == 2, double_after = across_after == 2;
  if (weight == 1) {
    if (double_before && double_after) return kDoubleOffset;  // a double line passes through
    return double_before || double_after ? -kDoubleOffset : 0;
  }
  const int across_side = side < 0 ? across_before : across_after;
  if (across_side == 2) return kDoubleOffset;  // the inner line of a corner
  return double_before || double_after ? -kDoubleOffset : 0;
}

// The lines of one box character in the cell whose top left corner is (x, y), as path data.
void add_box_lines(uint8_t ch, double x, double y, std::string& path) {
  const std::string_view arms = kBoxArms[ch - 0xB3];
  const double cx = x + 4.5, cy = y + 9.5;  // lines on pixel centres
  for (int arm = kUp; arm <= kRight; ++arm) {
    const int weight = arms[static_cast<size_t>(arm)] - '0';
    if (weight == 0) continue;
    const bool horizontal = arm == kLeft || arm == kRight;
    const int sign = (arm == kDown || arm == kRight) ? 1 : -1;
    // The arms across this one: up and down for a horizontal arm, left and right otherwise.
    const int before = arms[horizontal ? kUp : kLeft] - '0';
    const int after = arms[horizontal ? kDown : kRight] - '0';
    const double centre = horizontal ? cx : cy;
    const double edge = horizontal ? (sign > 0 ? x + kCellWidth : x)
                                   : (sign > 0 ? y + kCellHeight : y);
    for (int side = -1; side <= 1; side += 2) {
      if (weight == 1 && side > 0) break;
      const double offset = weight == 1 ? 0 : side * kDoubleOffset;
      // Half a pixel past the join, so that the corner's own pixel is drawn.
      const double end = centre + sign * (join_of(weight, side, before, after) - 0.5);
      const double across = (horizontal ? cy : cx) + offset;
      path += horizontal ? "M" + number(edge) + " " + number(across) + "H" + number(end)
                         : "M" + number(across) + " " + number(edge) + "V" + number(end);
    }
  }
}

// The blocks: full, lower, left, right and upper halves, and the three shades.
bool add_block(uint8_t ch, int x, int y, const std::string& colour, std::string& out) {
  int bx = x, by = y, w = kCellWidth, h = kCellHeight;
  const char* opacity = nullptr;
  switch (ch) {
    case 0xDB: break;
    case 0xDC: by += kCellHeight / 2; h /= 2; break;
    case 0xDD: w /= 2; break;
    case 0xDE: bx += kCellWidth / 2; w /= 2; break;
    case 0xDF: h /= 2; break;
    case 0xB0: opacity = "0.25"; break;
    case 0xB1: opacity = "0.5"; break;
    case 0xB2: opacity = "0.75"; break;
    default: return false;
  }
  out += "<rect x=\"" + std::to_string(bx) + "\" y=\"" + std::to_string(by) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + colour + "\"";
  if (opacity != nullptr) out += std::string(" fill-opacity=\"") + opacity + "\"";
  out += "/>\n";
  return true;
}

void append_escaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: platform::append_utf8(out, glyph);
  }
}

struct Cell {
  uint8_t ch;
  platform::ShownColours colours;
};

Cell cell_at(const ScreenCells& cells, int row, int column, const ScreenLook& look) {
  const size_t i = static_cast<size_t>((row * platform::kColumns + column) * 2);
  return {cells[i], platform::shown_colours(cells[i + 1], look.bright_backgrounds)};
}

// The backgrounds of a row, a rectangle for each run of one colour that is not black.
void add_backgrounds(const ScreenCells& cells, int row, const ScreenLook& look, std::string& out) {
  for (int column = 0; column < platform::kColumns;) {
    const int bg = cell_at(cells, row, column, look).colours.background;
    int end = column + 1;
    while (end < platform::kColumns && cell_at(cells, row, end, look).colours.background == bg) {
      ++end;
    }
    if (bg != 0) {
      out += "<rect x=\"" + std::to_string(column * kCellWidth) + "\" y=\"" +
             std::to_string(row * kCellHeight) + "\" width=\"" +
             std::to_string((end - column) * kCellWidth) + "\" height=\"" +
             std::to_string(kCellHeight) + "\" fill=\"" + colour_text(bg) + "\"/>\n";
    }
    column = end;
  }
}

// A text element for each run of characters of one colour, every character placed in its cell.
void flush_text(std::string& xs, std::string& glyphs, int row, int fg, std::string& out) {
  if (glyphs.empty()) return;
  out += "<text x=\"" + xs + "\" y=\"" + std::to_string(row * kCellHeight + kBaseline) +
         "\" fill=\"" + colour_text(fg) + "\">" + glyphs + "</text>\n";
  xs.clear();
  glyphs.clear();
}

void add_row_glyphs(const ScreenCells& cells, int row, const ScreenLook& look,
                    std::map<int, std::string>& lines, std::string& out) {
  std::string xs, glyphs;
  int run_fg = -1;
  for (int column = 0; column < platform::kColumns; ++column) {
    const Cell cell = cell_at(cells, row, column, look);
    const char32_t glyph = cell.ch == 0 || cell.colours.invisible()
                               ? U' '
                               : platform::cp437_to_unicode(cell.ch);
    const int fg = cell.colours.foreground;
    const int x = column * kCellWidth, y = row * kCellHeight;
    const bool drawn = glyph != U' ' && glyph != U'\u00A0';
    const bool box = drawn && cell.ch >= 0xB3 && cell.ch <= 0xDA;
    if (!drawn || box || fg != run_fg) flush_text(xs, glyphs, row, run_fg, out);
    if (!drawn) continue;
    if (box) {
      add_box_lines(cell.ch, x, y, lines[fg]);
      continue;
    }
    if (add_block(cell.ch, x, y, colour_text(fg), out)) continue;
    run_fg = fg;
    if (!xs.empty()) xs += ' ';
    xs += std::to_string(x);
    append_escaped(glyphs, glyph);
  }
  flush_text(xs, glyphs, row, run_fg, out);
}

void add_screen(const ScreenCells& cells, int top, const ScreenLook& look, std::string& out) {
  out += "<g transform=\"translate(0 " + std::to_string(top) + ")\">\n";
  out += "<rect width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
         "\" fill=\"" + colour_text(0) + "\"/>\n";
  for (int row = 0; row < platform::kRows; ++row) add_backgrounds(cells, row, look, out);
  std::map<int, std::string> lines;  // the box lines of each colour
  for (int row = 0; row < platform::kRows; ++row) add_row_glyphs(cells, row, look, lines, out);
  for (const auto& [fg, path] : lines) {
    out += "<path d=\"" + path + "\" stroke=\"" + colour_text(fg) + "\"/>\n";
  }
  out += "</g>\n";
}

}  // namespace

std::string screens_as_svg(const std::vector<ScreenCells>& screens, const ScreenLook& look) {
  const int count = static_cast<int>(screens.size());
  const int height = count * kHeight + (count > 1 ? (count - 1) * kScreenGap : 0);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) +
         " " + std::to_string(height) + "\">\n";
  out += "<style>text{font-family:'DejaVu Sans Mono','Liberation Mono',Menlo,Consolas,"
         "'Courier New',monospace;font-size:16px}path{fill:none;stroke-width:1}</style>\n";
  for (int i = 0; i < count; ++i) {
    add_screen(screens[static_cast<size_t>(i)], i * (kHeight + kScreenGap), look, out);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace kestro::render
