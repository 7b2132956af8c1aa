#include "editor/add_choice.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/field_editor.h"
#include "toolkit/frames.h"
#include "toolkit/input.h"
#include "platform/pc/cp437.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"
#include "platform/host_text.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"
#include "platform/batch/sh_text.h"
#include "toolkit/strings.h"
#include "toolkit/tree_search.h"
#include "toolkit/video.h"
#include "editor/drive_tree.h"
#include "editor/menu_rewrite.h"
#include "editor/notice.h"
#include "menu/line_pieces.h"
#include "menu/menu_model.h"

namespace kestro::editor {

namespace {

using menu::colour_slot;

// Drives as scan_tree numbers them: 3 is C:, and the letter is 64 + the number.
constexpr uint8_t kFirstDrive = 3;

constexpr uint8_t kMessageRow = 20, kPathRow = 21;
// The running count of a walk, after "Reading the directory structure of drive C:".
constexpr uint8_t kReadingCountCol = 49;
constexpr const char* kBlankText = "                                           ";  // 43 blanks
// A path tried stands on its row from column 10 up to the frame.
constexpr uint8_t kPathCol = 10;
constexpr size_t kPathShown = 70;
constexpr const char* kPathRowBlanks =
    "                                                                           ";  // columns 5 to 79

constexpr const char* kPressAKey = "Press almost any key... ";

struct Prompt {
  const char* lines[2];
  uint8_t first_row;
  uint8_t field_row;
  uint8_t painted;  // cells of attribute 7 from column 7
  uint8_t width;
  toolkit::CaseMode case_mode;
};

constexpr Prompt kTitlePrompt = {
    {"Enter the name of the new menu option you want to add on the line below.", nullptr},
    3, 5, 50, 50, toolkit::CaseMode::as_typed};
constexpr Prompt kProgramPrompt = {
    {"Enter the name of the executable file that will be run when this item is",
     "selected. (Be sure to include the '.EXE' or '.COM' extension)"},
    7, 10, 12, 14, toolkit::CaseMode::lower};
constexpr Prompt kBatchPrompt = {
    {"Enter the name of the batch file that brings up Kestro.", nullptr}, 12, 14, 12, 14,
    toolkit::CaseMode::lower};

void say(const char* text, uint8_t col, uint8_t row) {
  toolkit::put_text(text, col, row, colour_slot(2));
}

void blank_row(uint8_t row) { toolkit::put_text(kBlankText, 5, row, colour_slot(1)); }

void clear_path_row() { toolkit::put_text(kPathRowBlanks, 5, kPathRow, colour_slot(1)); }

// A path longer than its row is cut at the frame rather than run over the rows below. It is the
// system's text, shown in the screen's.
void show_path(const std::string& path) {
  clear_path_row();
  say(platform::screen_text_of_system(path).substr(0, kPathShown).c_str(), kPathCol, kPathRow);
  if (screen_due()) platform::machine().present();
}

// A message that waits for a key, then ends the editor. A text shorter than the one it replaces
// on its row gets blanks after it, so that no piece of the old text is left standing.
void say_and_wait(const std::string& message, size_t replaced_length) {
  std::string text = message;
  if (text.size() < replaced_length) text.append(replaced_length - text.size(), ' ');
  say(text.c_str(), 5, kMessageRow);
  clear_path_row();
  say(kPressAKey, 5, kPathRow);
  toolkit::flush_get_key();
}

// --- the searches

class Search {
 public:
  explicit Search(const EditContext& context)
      // A count of drives below one still searches C:.
      : drives_(context.search_drives < 1 ? 1 : context.search_drives),
        table_(static_cast<size_t>(toolkit::kTreeMaxEntries) + 1),
        work_(std::make_unique<toolkit::TreeWorkArea>()) {}

  // The program, "\" and its name: true when found, with the lines of its drive and directory
  // and the name of its file as the system writes it.
  bool find_program(std::string& program, std::string& path_line, std::string& drive_line,
                    std::string& cd_line, std::string& file_name);
  // The menu program or the shell, "\" and its name: true when found, with its directory added
  // to the path line. The message row shows message meanwhile.
  bool find_on_drives(const std::string& name, const std::string& message, std::string& path_line);

 private:
  char letter() const { return static_cast<char>(64 + drive_); }
  // The running count stands at count_col, after the message of its row.
  uint16_t read_drive(uint8_t count_col);
  std::string path_of(uint16_t entry, const std::string& name);
  bool try_root(const std::string& name);
  bool try_entry(uint16_t entry, const std::string& name);
  void start_again() {
    drives_left_ = drives_;
    drive_ = kFirstDrive;
  }

  const int drives_;
  int drives_left_ = drives_;
  uint8_t drive_ = kFirstDrive;
  std::vector<toolkit::TreeEntry> table_;
  std::unique_ptr<toolkit::TreeWorkArea> work_;
  std::string found_;
};

uint16_t Search::read_drive(uint8_t count_col) {
  return read_drive_tree(table_.data(), *work_, drive_, count_col);
}

std::string Search::path_of(uint16_t entry, const std::string& name) {
  char path[toolkit::kTreePathSize];
  toolkit::tree_path(path, entry, table_.data());
  return std::string(1, letter()) + ":" + path + name;
}

// A file of that name that opens, and that its user may run: the choice will run it.
bool runnable(const std::string& path) {
  return toolkit::test_file(path.c_str()) == 0 && platform::dos_may_execute(path.c_str());
}

// The root of the current drive, whichever drive the pass reads. The name is typed in code page
// 437 and looked for as the system writes it, in UTF-8.
bool Search::try_root(const std::string& name) {
  const std::string system_name = platform::cp437_to_utf8(name);
  if (!runnable(system_name)) return false;
  found_ = "\\" + system_name;
  return true;
}

bool Search::try_entry(uint16_t entry, const std::string& name) {
  const std::string path = path_of(entry, platform::cp437_to_utf8(name));
  show_path(path);
  if (!runnable(path)) return false;
  found_ = path;
  return true;
}

bool Search::find_program(std::string& program, std::string& path_line, std::string& drive_line,
                          std::string& cd_line, std::string& file_name) {
  bool read_tree = true;
  for (;;) {
    if (read_tree) {
      const char drive_text[2] = {letter(), '\0'};
      say("Reading the directory structure of drive  :", 5, kMessageRow);
      say(drive_text, 46, kMessageRow);
      if (read_drive(kReadingCountCol) == 0) {
        say("Kestro was unable to sucessfully read the directory structure. ", 5, kMessageRow);
        say("Press almost any key...", 5, kPathRow);
        toolkit::flush_get_key();
        return false;
      }
      blank_row(kMessageRow);
      say("Searching for ", 5, kMessageRow);
      say(program.c_str() + 1, 19, kMessageRow);
    }
    read_tree = true;
    // The deepest and last-listed directories are tried first.
    bool found = try_root(program);
    for (int entry = toolkit::tree_count; !found && entry >= 1; --entry) {
      found = try_entry(static_cast<uint16_t>(entry), program);
    }
    if (found) break;
    if (--drives_left_ > 0) {
      ++drive_;
      continue;
    }
    drives_left_ = drives_;
    say("Unable to locate ", 5, kMessageRow);
    say(program.c_str() + 1, 22, kMessageRow);
    char field[kProgramPrompt.width + 1];
    std::strcpy(field, program.c_str() + 1);
    toolkit::put_text(field, 7, kProgramPrompt.field_row, colour_slot(10));
    toolkit::edit_field(field, 7, kProgramPrompt.field_row, 7, kProgramPrompt.width, 0,
                        platform::keys::kEsc.character, 1, kProgramPrompt.case_mode);
    if (toolkit::tk_status == 2) return false;
    program = std::string("\\") + field;
    blank_row(kMessageRow);
    say("Searching for ", 5, kMessageRow);
    say(field, 19, kMessageRow);
    drive_ = kFirstDrive;
    // A single drive's tree is still in the table.
    read_tree = drives_ != 1;
  }
  drive_line = std::string("\\") + letter() + ":";
  path_line += std::string(1, letter()) + ":\\;";
  // The search finds the file whatever the letter case of its name; the shell that runs the
  // choice needs the name as it stands (MyApp, found for the myapp typed).
  file_name = platform::cp437_to_utf8(program.substr(1));
  if (std::string host; platform::map_dos_path(found_, host)) {
    file_name = host.substr(host.rfind('/') + 1);
  }
  std::string directory = found_;
  if (const size_t colon = directory.find(':'); colon != std::string::npos) {
    directory.erase(0, colon + 1);
  }
  directory.erase(directory.rfind('\\'));
  // A directory that the batch translation could not take as one word is written in quotes.
  std::string checked = directory;
  for (char& c : checked) {
    if (c == '\\') c = '/';
  }
  cd_line = platform::plain_text(checked) ? "\\cd" + directory
                                          : "\\cd " + platform::sh_word(directory);
  start_again();
  return true;
}

bool Search::find_on_drives(const std::string& name, const std::string& message,
                            std::string& path_line) {
  say(message.c_str(), 5, kMessageRow);
  const auto count_col = static_cast<uint8_t>(5 + message.size() + 1);
  for (;;) {
    read_drive(count_col);
    bool found = try_root(name);
    for (int entry = 1; !found && entry <= toolkit::tree_count; ++entry) {
      found = try_entry(static_cast<uint16_t>(entry), name);
    }
    if (found) break;
    if (--drives_left_ <= 0) {
      start_again();
      return false;
    }
    ++drive_;
  }
  path_line += found_;
  path_line.erase(path_line.rfind('\\'));
  start_again();
  return true;
}

// --- the screen and its fields

void draw_screen(const EditContext& context) {
  toolkit::clear_screen(toolkit::video.video_page, colour_slot(1));
  toolkit::put_centered(context.banner_line, 2, 24, 79, colour_slot(1), colour_slot(5));
  toolkit::draw_box('S', 'S', 1, 1, 80, 25, colour_slot(1));
  toolkit::draw_hline('S', 1, 23, 80);
  toolkit::cursor_on();
}

// False when the field was left with Esc.
bool ask(const Prompt& prompt, char* field) {
  for (int k = 0; k < 2 && prompt.lines[k] != nullptr; ++k) {
    say(prompt.lines[k], 3, static_cast<uint8_t>(prompt.first_row + k));
  }
  say("-=*>", 3, prompt.field_row);
  toolkit::attr_run(7, prompt.field_row, prompt.painted, 7);
  field[0] = '\0';
  toolkit::edit_field(field, 7, prompt.field_row, 7, prompt.width, 0,
                      platform::keys::kEsc.character, 1, prompt.case_mode);
  return toolkit::tk_status != 2;
}

// The program as the shell runs it from its directory: a POSIX shell, unlike DOS, does not look
// in the current directory for a command. The name is the file's, in the system's UTF-8.
std::string program_line(const std::string& name) {
  return "\\./" + (platform::plain_text(name) ? name : platform::sh_word(name));
}

// The menu file with the new choice right after the current page's page line, when that line
// holds the page's title; otherwise as it was.
std::string with_choice(const std::vector<std::string>& lines, const EditContext& context,
                        const std::string& choice) {
  const char* title = menu::menu_model.page_title[context.current_page];
  const int shown = shown_page_line(context.current_page);
  NewContents out(lines);
  int page = -1;
  const size_t n = lines.size();
  size_t i = 0;
  while (i < n) {
    const std::string* line = &lines[i++];
    if ((*line)[0] != '~') {
      out.keep();
      continue;
    }
    if (++page == shown) {
      toolkit::find_substring(MenuRewrite::shown(*line).c_str(), title, 1);
      if (toolkit::tk_status == 0) {
        out.keep();
        out.add(choice);
        if (i == n) break;
        line = &lines[i++];
      }
      // Whether it matched or not, this happens once.
      ++page;
    }
    out.keep();
  }
  return out.text();
}

void add(const EditContext& context, const platform::FileSnapshot& seen, const char* title,
         const std::string& program, const std::string& batch) {
  Search search(context);
  std::string found_program = program;
  std::string path_line = "\\path=";
  std::string drive_line;
  std::string cd_line;
  std::string file_name;
  if (!search.find_program(found_program, path_line, drive_line, cd_line, file_name)) return;

  const std::string menu_program = std::string("\\") + context.program_name;
  const std::string searching_menu = "Searching for where Kestro is located.   ";
  if (!search.find_on_drives(menu_program, searching_menu, path_line)) {
    say_and_wait("Unable to locate where " + platform::uppered(context.program_name) + " is stored. ",
                 searching_menu.size());
    return;
  }
  path_line += ";";

  const std::string searching_commands = "Searching for where the DOS files are located.";
  if (!search.find_on_drives("\\sh", searching_commands, path_line)) {
    say_and_wait("Unable to locate where SH is stored. ", searching_commands.size());
    return;
  }

  toolkit::put_text("                                         ", 10, kPathRow, colour_slot(1));
  toolkit::put_text("                                         ", 12, kMessageRow, colour_slot(1));
  clear_path_row();
  say("Adding the new menu option to the menu...", 5, kMessageRow);

  const MenuEdit edit = edit_menu_file(seen, menu::kAddChoicePiece, [&](MenuRewrite& rewrite) {
    const std::string choice = ":" + rewrite.typed_text(title) + "\n" + "\\echo off\n" +
                               "\\cls\n" + path_line + "\n" + drive_line + "\n" + cd_line + "\n" +
                               program_line(file_name) + "\n" + batch + "\n";
    return with_choice(rewrite.pieces(), context, choice);
  });
  tell_outcome(context, edit);
}

}  // namespace

void add_choice(const EditContext& context) {
  // A menu its user may not change is not searched for: it says so before any question.
  if (!may_change_menu_file(context)) {
    menu::close_menu_file();
    return;
  }
  const platform::FileSnapshot seen = platform::dos_fsnapshot(menu::menu_file);
  draw_screen(context);
  char title[kTitlePrompt.width + 1];
  char program[kProgramPrompt.width + 1];
  char batch[kBatchPrompt.width + 1];
  if (ask(kTitlePrompt, title) && ask(kProgramPrompt, program) && ask(kBatchPrompt, batch)) {
    add(context, seen, title, std::string("\\") + program,
        "\\" + platform::cp437_to_utf8(batch));
  }
  menu::close_menu_file();
  toolkit::cursor_off();
}

}  // namespace kestro::editor
