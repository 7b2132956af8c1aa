#include "editor/add_page.h"

#include <string>
#include <vector>

#include "toolkit/field_editor.h"
#include "toolkit/frames.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"
#include "toolkit/twin_drawing.h"
#include "toolkit/video.h"
#include "editor/menu_rewrite.h"
#include "editor/notice.h"
#include "menu/line_pieces.h"
#include "menu/menu_model.h"

namespace kestro::editor {

namespace {

using menu::colour_slot;

constexpr uint8_t kTitleWidth = 54;

constexpr uint8_t kCol = 10, kRow = 7, kSavedWidth = 61, kSavedHeight = 10;

// The new page: its page line, then a choice that leaves the user at the command prompt in the
// root directory. Echoing a backspace prints an empty line.
constexpr const char* kExitToDos =
    ":Exit to DOS\n\\echo off\n\\cls\n\\cd\\\n\\echo Your now in DOS\n\\echo \b\n";

void draw_box(const EditContext& context) {
  toolkit::save_region(context.screen_save_buffer, kCol, kRow, kSavedWidth, kSavedHeight);
  toolkit::draw_box('D', 'D', kCol, kRow, 59, 9, colour_slot(1));
  toolkit::draw_hline('S', kCol, 9, 59);
  toolkit::run_out(13, 16, 57, 7);
  toolkit::attr_column(69, 9, 8, 7);
  toolkit::attr_column(70, 9, 8, 7);
  toolkit::centred_out("ADD a page to the menu", 11, 8, 57, colour_slot(1), colour_slot(2));
  for (uint8_t row = 10; row <= 14; ++row) {
    toolkit::centred_out(" ", 11, row, 57, colour_slot(1), colour_slot(1));
  }
  toolkit::text_out("Enter the title of the new page.  Press Esc to abort.", 12, 11,
                    colour_slot(2));
  toolkit::text_out(">", 12, 14, colour_slot(2));
}

// The cursor as kestro2 shows it in the field: a full-height block, then the underline again.
void set_cursor(bool block) {
  platform::Machine& pc = platform::machine();
  const bool mono = pc.video_mode() == platform::kMonoMode;
  const uint8_t bottom = mono ? 13 : 7;
  pc.set_cursor_shape(block ? 0 : static_cast<uint8_t>(bottom - 1), bottom);
}

// The file with the new page after the current one: before the page line that follows it, or,
// on the last page, before the end line (each of them, should there be several).
std::string with_page(const std::vector<std::string>& lines, const EditContext& context,
                      const std::string& page_line) {
  NewContents out(lines);
  const std::string new_page = page_line + kExitToDos;
  const bool on_last_page = context.current_page + 1 > context.last_page;
  const int next = shown_page_line(context.current_page) + 1;
  int page = -1;
  bool placed = false;
  for (const std::string& line : lines) {
    if (on_last_page && line[0] == '!') {
      out.add(new_page);
    } else if (line[0] == '~' && ++page == next && !placed && !on_last_page) {
      out.add(new_page);
      placed = true;
    }
    out.keep();
  }
  return out.text();
}

}  // namespace

uint8_t add_page(const EditContext& context) {
  if (!may_change_menu_file(context)) return 0;
  const platform::FileSnapshot seen = platform::dos_fsnapshot(menu::menu_file);
  draw_box(context);
  char title[kTitleWidth + 1] = "";
  toolkit::cursor_on();
  if (context.page_title_block_cursor) set_cursor(true);
  toolkit::edit_field(title, 13, 14, colour_slot(2), kTitleWidth, 0,
                      platform::keys::kEsc.character, 1, toolkit::CaseMode::as_typed);
  if (context.page_title_block_cursor) set_cursor(false);
  toolkit::cursor_off();
  if (toolkit::tk_status == 2) {
    if (context.page_esc_closes_menu_file) menu::close_menu_file();
    toolkit::restore_region(context.screen_save_buffer, kCol, kRow, kSavedWidth, kSavedHeight);
    return 0;
  }
  const MenuEdit edit = edit_menu_file(seen, menu::kAddPagePiece, [&](MenuRewrite& rewrite) {
    return with_page(rewrite.pieces(), context, "~" + rewrite.typed_text(title) + "\n");
  });
  toolkit::restore_region(context.screen_save_buffer, kCol, kRow, kSavedWidth, kSavedHeight);
  tell_outcome(context, edit);
  if (edit.result == EditResult::failed) return 0;
  menu::close_menu_file();
  return 1;
}

}  // namespace kestro::editor
