#include "editor/notice.h"

#include <string>
#include <vector>

#include "toolkit/frames.h"
#include "toolkit/input.h"
#include "toolkit/twin_drawing.h"
#include "toolkit/video.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"
#include "menu/menu_model.h"

namespace kestro::editor {

namespace {

using menu::colour_slot;

constexpr const char* kChangedMeanwhile = "The menu file was changed meanwhile";
constexpr const char* kPressAKey = "Press almost any key...";

// The box and its shadow; the text within is 64 wide.
constexpr uint8_t kCol = 3, kRow = 7, kSavedWidth = 70, kSavedHeight = 8;
constexpr size_t kTextWidth = 64;

// The text in lines of at most kTextWidth characters, broken at blanks where it can be.
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > kTextWidth) {
    size_t cut = rest.rfind(' ', kTextWidth);
    if (cut == std::string::npos || cut == 0) cut = kTextWidth;
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
  }
  lines.push_back(rest);
  if (lines.size() > 3) lines.resize(3);
  return lines;
}

}  // namespace

void show_notice(uint8_t* save_buffer, const std::string& text) {
  toolkit::save_and_clear(save_buffer, kCol, kRow, kSavedWidth, kSavedHeight, colour_slot(1));
  toolkit::draw_box('D', 'D', kCol, kRow, 68, 7, colour_slot(1));
  toolkit::run_out(5, 14, 68, 0);
  toolkit::attr_column(72, 8, 7, 0);
  toolkit::attr_column(71, 8, 7, 0);
  const std::vector<std::string> lines = wrapped(text);
  // One or two lines stand out from the frame by a blank row; three fill the box.
  auto row = static_cast<uint8_t>(lines.size() < 3 ? 9 : 8);
  for (const std::string& line : lines) {
    toolkit::centred_out(line.c_str(), 4, row++, 66, colour_slot(1), colour_slot(2));
  }
  toolkit::centred_out(kPressAKey, 4, 12, 66, colour_slot(1), colour_slot(2));
  toolkit::flush_get_key();
  toolkit::restore_region(save_buffer, kCol, kRow, kSavedWidth, kSavedHeight);
}

namespace {

void show(const EditContext& context, const std::string& text) {
  show_notice(context.screen_save_buffer, text);
}

// The file's name as the user gave it, for the screen.
std::string file_name() { return platform::screen_text_of_system(menu::menu_file_name); }

}  // namespace

bool may_change_menu_file(const EditContext& context) {
  if (platform::dos_may_change(menu::menu_file_name)) return true;
  show(context, "The menu file " + file_name() + " cannot be changed.");
  return false;
}

void tell_outcome(const EditContext& context, const MenuEdit& edit) {
  if (edit.result == EditResult::stale) show(context, kChangedMeanwhile);
  if (edit.result == EditResult::failed) {
    show(context, platform::could_not_be_written("The menu file " + file_name(), edit.error));
  }
}

}  // namespace kestro::editor
