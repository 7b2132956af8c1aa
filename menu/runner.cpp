#include "menu/runner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/input.h"
#include "platform/batch/batch_text.h"
#include "platform/pc/cp437.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"
#include "toolkit/strings.h"
#include "toolkit/video.h"
#include "menu/line_pieces.h"
#include "menu/menu_model.h"
#include "menu/menu_walk.h"
#include "menu/password.h"
#include "menu/prompts.h"
#include "menu/run_log.h"

namespace kestro::menu {

namespace {

using platform::DosFile;

platform::BatchText& batch = menu_state.batch;

// kt.bat while a run makes it: emptied as the run begins, written whole at the end.
class LaunchFile {
 public:
  static bool replace(const std::string& text) {
    walk().launch_text(text);
    if (!user_present()) return true;
    platform::DosFile* file = platform::dos_fopen("kt.bat", "w", platform::FileRole::launch);
    if (file == nullptr) return false;
    const bool written = text.empty() || platform::dos_fputs(text.c_str(), file) >= 0;
    return platform::dos_fclose(file) == 0 && written;
  }
};

// Nothing can be launched: say so, and let the shell bring the menu back.
uint8_t refuse_run(const char* why) {
  if (user_present()) {
    toolkit::clear_screen(toolkit::video.video_page, 0x07);
    toolkit::put_text(why, 1, 12, 0x07);
    toolkit::put_text("Press almost any key...", 1, 13, 0x07);
    toolkit::flush_get_key();
  }
  close_menu_file();
  return 1;
}

constexpr const char* kUnableToWrite = "Kestro: Unable to Write kt.bat";
constexpr const char* kUnsafeAnswer = "Kestro: An answer cannot go safely into a command line";
constexpr const char* kNulInLine = "Kestro: A command line of this choice holds a NUL character";

// The body has ended: kt.bat gets the batch, unless an answer cannot go into it safely or the
// menu file could not be read to its end (a batch cut short is not run).
uint8_t end_of_body() {
  if (menu_file != nullptr && platform::dos_ferror(menu_file)) {
    return refuse_run(("Kestro: Unable to Read " + platform::screen_text_of_system(menu_file_name)).c_str());
  }
  std::string text;
  if (!batch.render(text)) {
    log_refused_answer();
    return refuse_run(kUnsafeAnswer);
  }
  if (!LaunchFile::replace(text)) return refuse_run(kUnableToWrite);
  log_choice_run();
  return 0;
}

// The run is given up: what the batch holds so far is left in kt.bat, but never run.
uint8_t abandon() {
  std::string text;
  if (batch.render(text)) LaunchFile::replace(text);
  close_menu_file();
  return 1;
}

std::string& next_bytes = menu_state.next_bytes;

// The next piece of a line of menu_file, at most max_chars characters: its bytes into
// line_bytes, its text for the screen into line_buffer. At the end of the file both stay.
bool read_line_piece(int max_chars) {
  if (!platform::read_piece(menu_file, menu_file_encoding, max_chars, next_bytes)) return false;
  platform::screen_text(next_bytes, menu_file_encoding, line_buffer, sizeof line_buffer);
  line_bytes.swap(next_bytes);
  return true;
}

bool read_search_line() { return read_line_piece(kSearchPiece); }

// Reads on until a line holds the search key anywhere; false at the end of the file.
bool search(const char* key) {
  for (long at = platform::dos_ftell(menu_file); read_search_line();
       at = platform::dos_ftell(menu_file)) {
    toolkit::find_substring(line_buffer, key, 0);
    if (toolkit::tk_status == 0) {
      walk().title_found(at);
      return true;
    }
  }
  return false;
}

// The batch line whose start is line_position, read again character by character, however
// long, with the answers for %1 to %9. False when the line holds a NUL character, which would
// end it early wherever it is taken as text.
bool add_batch_line() {
  platform::dos_fseek(menu_file, line_position, 0);
  platform::dos_fgetc(menu_file);  // the line's own "\", which kt.bat does not get
  std::string text;
  for (;;) {
    const int c = platform::dos_fgetc(menu_file);
    if (c < 0 || c == '\n') break;
    if (c == 0) return false;
    if (c != '%') {
      text += static_cast<char>(c);
      continue;
    }
    const int next = platform::dos_fgetc(menu_file);
    if (next < 0) {
      text += '%';
      break;
    }
    if (next == 0) return false;
    if (next >= '1' && next <= '9') {
      batch.add_text(text);
      text.clear();
      const int n = next - '1';
      if (answer_typed[n]) {
        // Typed on the screen in code page 437; the system takes it as UTF-8.
        batch.add_answer(platform::cp437_to_utf8(answers[n]));
      } else {
        batch.add_text(pick_answers[n]);  // a pick item is the author's own text
      }
    } else {
      text += '%';
      text += static_cast<char>(next);
    }
  }
  // Carriage returns left before the line end (a DOS file converted twice or more) are not part
  // of the command: they go here, so that the placing of the answers reads the line as the
  // batch's shell will, a backslash before them joining the next line.
  while (!text.empty() && text.back() == '\r') text.pop_back();
  text += '\n';
  batch.add_text(text);
  return true;
}

// The file name as the chain line holds it, byte for byte: a name is the system's own text.
void switch_menu_file() {
  std::string name(line_bytes.c_str() + 1);  // after the line's ">", up to a NUL
  name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
  set_menu_file_name(name.c_str());
}

}  // namespace

bool read_body_line(int max_chars) {
  line_position = platform::dos_ftell(menu_file);
  if (!read_line_piece(max_chars)) {
    line_at_end = true;
    return false;
  }
  line_at_end = false;
  walk().body_line(line_position, line_buffer);
  return true;
}

uint8_t run_choice(int8_t page, int8_t choice) {
  if (page < 0 || page >= kMaxPages || choice < 0 || choice >= kMaxChoices) return 0;
  char* key = menu_model.choice_title[page][choice];
  note_running_choice(page, key);
  toolkit::pad_left(key, ':', static_cast<uint8_t>(std::strlen(key) + 1));
  batch = platform::BatchText{};
  if (!LaunchFile::replace("")) return refuse_run(kUnableToWrite);
  if (menu_file == nullptr) return end_of_body();
  platform::dos_rewind(menu_file);

  // The page the user sees: a page line that the loader passed over, having no choice under
  // it, is not counted.
  const int page_line = page_line_of[page];
  if (page_line == 0) {
    read_search_line();
  } else {
    int pages_seen = 0;
    while (pages_seen <= page_line && read_search_line()) {
      if (line_buffer[0] == '~') ++pages_seen;
    }
  }
  if (!search(key)) return end_of_body();

  bool judged = false;  // line_buffer already holds the next line to judge
  for (;;) {
    if (!judged && !read_body_line(kBodyPiece)) return end_of_body();
    judged = false;
    char kind = line_buffer[0];
    if (kind == '~' || kind == ':' || kind == '!') {
      walk().body_end(line_position, kind);
      return end_of_body();
    }
    if (kind == ',' || kind == '@' || kind == '?') continue;
    if (kind == ']') {
      if (user_present()) toolkit::clear_screen(toolkit::video.video_page, 0x07);
      if (run_prompts() == 1) return abandon();
      if (line_at_end) return end_of_body();
      kind = line_buffer[0];
      if (kind == '%') {
        platform::dos_fseek(menu_file, line_position, 0);
        if (check_password() != 0) return abandon();
        if (line_at_end) return end_of_body();
        kind = line_buffer[0];
      }
    } else if (kind == '%') {
      platform::dos_fseek(menu_file, line_position, 0);
      if (check_password() != 0) return abandon();
      if (line_at_end) return end_of_body();
      kind = line_buffer[0];
    }
    if (kind == '>') {
      walk().chain(line_position);
      switch_menu_file();
      return abandon();
    }
    if (kind == '\\') {
      if (!add_batch_line()) {
        walk().nul_in_line(line_position);
        return refuse_run(kNulInLine);
      }
      walk().batch_line(line_position, platform::dos_ftell(menu_file));
      continue;
    }
    // Any other line ends the body without an end line; the search goes on after it.
    walk().body_end(line_position, kind);
    if (!search(key)) return end_of_body();
  }
}


void hand_off() {
  auto& m = platform::machine();
  m.set_video_mode(m.video_mode());
  constexpr uint16_t kK = platform::char_key('K'), kT = platform::char_key('T');
  constexpr uint16_t kEnter = platform::keys::kEnter;
  if (hand_off_typing == HandOffTyping::through_keyboard_service) {
    toolkit::flush_keys();
    m.store_keystroke(kK);
    m.store_keystroke(kT);
    m.store_keystroke(kEnter);
  } else {
    m.set_bios_word(platform::kKeyboardBufferStart, kK);
    m.set_bios_word(platform::kKeyboardBufferStart + 2, kT);
    m.set_bios_word(platform::kKeyboardBufferStart + 4, kEnter);
    m.set_bios_word(platform::kKeyboardTail, platform::kKeyboardBufferStart + 6);
    m.set_bios_byte(platform::kKeyboardHead, platform::kKeyboardBufferStart);
  }
  m.exit_program(0);
}

}  // namespace kestro::menu
