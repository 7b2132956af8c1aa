#include "editor/delete_choice.h"

#include <string>
#include <vector>

#include "toolkit/frames.h"
#include "toolkit/input.h"
#include "toolkit/strings.h"
#include "toolkit/twin_drawing.h"
#include "toolkit/video.h"
#include "editor/menu_rewrite.h"
#include "editor/notice.h"
#include "menu/line_pieces.h"
#include "menu/menu_model.h"

namespace kestro::editor {

namespace {

using menu::colour_slot;


// The box and its shadow.
constexpr uint8_t kCol = 3, kRow = 7, kSavedWidth = 70, kSavedHeight = 10;

void draw_question(const EditContext& context, const char* title) {
  toolkit::save_and_clear(context.screen_save_buffer, kCol, kRow, kSavedWidth, kSavedHeight,
                          colour_slot(1));
  toolkit::draw_box('D', 'D', kCol, kRow, 68, 9, colour_slot(1));
  toolkit::draw_hline('S', kCol, 9, 68);
  toolkit::centred_out("DELETE a Menu Option", 4, 8, 66, colour_slot(2), colour_slot(2));
  toolkit::run_out(5, 16, 68, 0);
  toolkit::attr_column(72, 9, 8, 0);
  toolkit::attr_column(71, 9, 8, 0);
  toolkit::put_text("Are you sure that you want to delete this menu choice?", 5, 10,
                    colour_slot(2));
  toolkit::centred_out(title, 4, 12, 66, colour_slot(1), colour_slot(6));
  toolkit::put_text("Type Y for YES or ANY other key for NO", 5, 14, colour_slot(2));
}

bool ends_a_body(const std::string& line) {
  return line[0] == ':' || line[0] == '~' || line[0] == '!';
}

bool holds_title(const std::string& line, const char* title) {
  toolkit::find_substring(MenuRewrite::shown(line).c_str(), title, 1);
  return toolkit::tk_status == 0;
}

// The file without the choice: every choice line of the current page that holds the title, with
// its body, or the whole page when it shows one choice.
std::string without_choice(const std::vector<std::string>& lines, const EditContext& context,
                           const char* title) {
  NewContents kept(lines);
  const int shown = shown_page_line(context.current_page);
  int page = -1;
  const size_t n = lines.size();
  size_t i = 0;
  while (i < n) {
    const std::string& line = lines[i++];
    if (line[0] == '~') ++page;
    const bool whole_page = context.last_choice <= 0 && page == shown;
    if (whole_page) {
      // The page line goes, and the line after it whatever it is.
      kept.drop();
      if (i == n) break;
      kept.drop();
      ++i;
    } else if (!(page == shown && line[0] == ':' && holds_title(line, title))) {
      kept.keep();
      continue;
    } else {
      kept.drop();
    }
    for (; i < n && !ends_a_body(lines[i]); ++i) kept.drop();
    if (i == n) break;
    // The line that ended the dropped lines stays, without a test against the title.
    if (lines[i][0] == '~') ++page;
    kept.keep();
    ++i;
  }
  return kept.text();
}

}  // namespace

std::string backup_name(const char* menu_file_name) {
  const std::string name = menu_file_name;
  const size_t own_name = name.find_last_of("\\/:") + 1;  // npos + 1 is 0
  const size_t u = name.rfind('u');
  // A 'u' of a directory on the way would put the backup somewhere else altogether.
  if (u == std::string::npos || u <= own_name) return {};
  return name.substr(0, u);
}

uint8_t delete_choice(const EditContext& context) {
  if (!may_change_menu_file(context)) return 0;
  // The question names the choice of the file as the menu loaded it; the deletion works on
  // that file or on none.
  const platform::FileSnapshot seen = platform::dos_fsnapshot(menu::menu_file);
  const char* title = menu::menu_model.choice_title[context.current_page][context.current_choice];
  draw_question(context, title);
  const uint8_t key = toolkit::flush_get_key();
  if (key != 'y' && key != 'Y') {
    toolkit::restore_region(context.screen_save_buffer, kCol, kRow, kSavedWidth, kSavedHeight);
    return 0;
  }
  const MenuEdit edit = edit_menu_file(
      seen, menu::kDeleteChoicePiece,
      [&](MenuRewrite& rewrite) { return without_choice(rewrite.pieces(), context, title); },
      context.backs_up_on_delete ? backup_name(menu::menu_file_name) : "");
  toolkit::restore_region(context.screen_save_buffer, kCol, kRow, kSavedWidth, kSavedHeight);
  tell_outcome(context, edit);
  // A write that failed leaves the menu as it was; a file changed meanwhile is loaded again.
  if (edit.result == EditResult::failed) return 0;
  menu::close_menu_file();
  return 1;
}

}  // namespace kestro::editor
