#include "menu/runner.h"

#include <cstring>

#include "console/input.h"
#include "console/platform/dos_files.h"
#include "console/platform/machine.h"
#include "console/platform/pc_keyboard.h"
#include "console/strings.h"
#include "console/video.h"
#include "menu/menu_model.h"
#include "menu/password.h"
#include "menu/prompts.h"

namespace kestro::menu {

char line_buffer[99];
long line_position = 0;
bool line_at_end = false;

namespace {

using platform::DosFile;

constexpr int kSearchRead = 98;  // at most 97 characters per read while skipping and searching
constexpr int kBodyRead = 99;    // at most 98 characters per read of a body line

// kt.bat is built through the shell's reading of each line: an answer the user typed must stay
// one word whatever it holds, so the line keeps track of the quoting that the menu author's own
// text has opened at the point where the answer goes in.
class OutputLine {
 public:
  // "," + the batch line from its "\" on: 98 characters, then the newline and the terminator.
  static constexpr int kRoom = 98;

  // A new kt.bat: no line of it has been written yet.
  void begin_file() {
    open_ = false;
    start();
  }

  void start() {
    text_[0] = ',';
    text_[1] = '\0';
    length_ = 1;
    depth_ = 0;
    stack_[0] = {Context::plain, 0};
    escape_ = false;
    after_dollar_ = false;
    confused_ = false;
    full_ = false;
    holds_typed_ = false;
    in_command_ = false;
    here_document_ = false;
  }

  void put(char c) {
    append(&c, 1);
    // The batch line's own "\" and what stands before it never reach the shell.
    if (!in_command_) {
      in_command_ = c == '\\';
      return;
    }
    track(c);
  }

  void put_answer(const char* answer, bool typed) {
    if (!typed) {
      for (const char* p = answer; *p != '\0'; ++p) put(*p);
      return;
    }
    if (*answer == '\0') return;
    holds_typed_ = true;
    // Once a line of kt.bat has ended inside quotes, a substitution or with a here-document to
    // follow, the shell reads the later lines in a context that a single line does not show.
    if (open_) confused_ = true;
    // Arithmetic has no quoting: only a number stays a number there.
    if (stack_[depth_].kind == Context::arith && !number(answer)) confused_ = true;
    char word[4 * kAnswerSize * 2 + 8];
    const int n = quote(answer, word);
    if (!full_ && length_ + n <= kRoom) {
      append(word, n);
    } else {
      full_ = true;
    }
    escape_ = false;
    after_dollar_ = false;
  }

  // A line cut short, or one whose quoting could not be followed, must not carry a typed answer:
  // what the user typed would then decide where the command ends.
  bool unsafe() const { return holds_typed_ && (full_ || confused_); }
  bool too_long() const { return full_; }

  // The line as it goes into kt.bat: what follows the first "\", with its newline.
  const char* finish() {
    end_text_line();
    text_[length_++] = '\n';
    text_[length_] = '\0';
    console::after_char(text_, '\\');
    return text_;
  }

 private:
  enum class Context : uint8_t { plain, single, dbl, command, backtick, arith };
  struct Level {
    Context kind;
    int parens;
  };

  void append(const char* s, int n) {
    for (int i = 0; i < n; ++i) {
      if (length_ >= kRoom) {
        full_ = true;
        return;
      }
      text_[length_++] = s[i];
    }
    text_[length_] = '\0';
  }

  void push(Context kind, int parens) {
    if (depth_ + 1 >= kDepth) {
      confused_ = true;
      return;
    }
    stack_[++depth_] = {kind, parens};
  }
  void pop() {
    if (depth_ > 0) --depth_;
  }

  void end_text_line() {
    if (depth_ > 0 || here_document_) open_ = true;
    here_document_ = false;
  }

  void track(char c) {
    Level& top = stack_[depth_];
    const bool dollar = after_dollar_;
    after_dollar_ = false;
    // A "%" at the end of a batch line takes the line end into the same output line.
    if (c == '\n') end_text_line();
    if (top.kind == Context::single) {
      if (c == '\'') pop();
      return;
    }
    if (escape_) {
      escape_ = false;
      return;
    }
    if (c == '\\') {
      escape_ = true;
      return;
    }
    if (c == '$') {
      after_dollar_ = true;
      return;
    }
    if (c == '`') {
      if (top.kind == Context::backtick) {
        pop();
      } else {
        push(Context::backtick, 0);
      }
      return;
    }
    if (c == '(' && dollar) {
      push(Context::command, 1);
      return;
    }
    // $'...' takes backslashes inside it in one shell and not in another.
    if (c == '\'' && dollar && top.kind != Context::dbl) confused_ = true;
    if (top.kind == Context::plain && c == '(' && previous_was_open()) {
      push(Context::arith, 2);  // "((" opens an arithmetic command
      return;
    }
    if (c == '<' && top.kind != Context::dbl && top.kind != Context::arith && previous_is('<')) {
      here_document_ = true;
    }
    // The ")" of a case pattern closes nothing, but cannot be told from one that does.
    if (top.kind == Context::command && (c == ' ' || c == '\t') && ends_word("case")) {
      confused_ = true;
    }
    if (top.kind == Context::command && c == '(' && top.parens == 1 && previous_was_open()) {
      top.kind = Context::arith;  // "$((" opens an arithmetic expansion
      top.parens = 2;
      return;
    }
    switch (top.kind) {
      case Context::dbl:
        if (c == '"') pop();
        return;
      case Context::arith:
      case Context::command:
        if (c == '(') ++top.parens;
        if (c == ')' && --top.parens == 0) {
          pop();
          return;
        }
        if (top.kind == Context::arith) return;
        break;
      default:
        break;
    }
    if (c == '\'') push(Context::single, 0);
    if (c == '"') push(Context::dbl, 0);
  }

  bool previous_is(char c) const { return length_ >= 2 && text_[length_ - 2] == c; }
  bool previous_was_open() const { return previous_is('('); }

  // The word before the character just appended is word.
  bool ends_word(const char* word) const {
    const int n = static_cast<int>(std::strlen(word));
    const int begin = length_ - 1 - n;
    if (begin < 0 || std::memcmp(text_ + begin, word, n) != 0) return false;
    return begin == 0 || std::strchr(" \t\n;&|()", text_[begin - 1]) != nullptr;
  }

  static bool number(const char* answer) {
    if (*answer == '-' || *answer == '+') ++answer;
    if (*answer == '\0') return false;
    for (; *answer != '\0'; ++answer) {
      if (*answer < '0' || *answer > '9') return false;
    }
    return true;
  }

  static bool plain_safe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_-./:,+@%", c) != nullptr;
  }

  // The answer inside single quotes from out[n] on: each of its own quotes closes the quoting,
  // stands escaped, and opens it again. Returns the new end.
  static int put_inside_single_quotes(const char* answer, char* out, int n) {
    for (const char* p = answer; *p != '\0'; ++p) {
      if (*p == '\'') {
        std::memcpy(out + n, "'\\''", 4);
        n += 4;
      } else {
        out[n++] = *p;
      }
    }
    return n;
  }

  // The answer as the shell reads it back unchanged, one word, in the context it lands in.
  int quote(const char* answer, char* out) const {
    int n = 0;
    // A backslash of the author's just before the answer would take its first character: give it
    // a backslash of its own to take.
    if (escape_) out[n++] = '\\';
    const Context kind = stack_[depth_].kind;
    // Nor may a "$" of the author's just before it turn the answer into an expansion.
    if (after_dollar_ && kind != Context::single) {
      out[n++] = '"';
      out[n++] = '"';
    }
    if (kind == Context::single) {
      n = put_inside_single_quotes(answer, out, n);
    } else if (kind == Context::dbl || kind == Context::arith) {
      for (const char* p = answer; *p != '\0'; ++p) {
        if (std::strchr("$`\"\\", *p) != nullptr) out[n++] = '\\';
        out[n++] = *p;
      }
    } else {
      bool safe = true;
      for (const char* p = answer; *p != '\0'; ++p) safe = safe && plain_safe(*p);
      if (safe) {
        for (const char* p = answer; *p != '\0'; ++p) out[n++] = *p;
      } else {
        out[n++] = '\'';
        n = put_inside_single_quotes(answer, out, n);
        out[n++] = '\'';
      }
    }
    // Each enclosing backquote takes one level of backslashes away before the inner shell reads.
    for (int level = depth_; level > 0; --level) {
      if (stack_[level].kind != Context::backtick) continue;
      char layered[sizeof text_ * 2];
      int m = 0;
      for (int i = 0; i < n && m < static_cast<int>(sizeof layered) - 2; ++i) {
        if (std::strchr("$`\\", out[i]) != nullptr) layered[m++] = '\\';
        layered[m++] = out[i];
      }
      if (m > kRoom) m = kRoom + 1;  // cannot fit: the caller sees it as too long
      std::memcpy(out, layered, m);
      n = m;
    }
    return n;
  }

  static constexpr int kDepth = 16;
  char text_[100];
  int length_ = 0;
  Level stack_[kDepth];
  int depth_ = 0;
  bool escape_ = false;
  bool after_dollar_ = false;
  bool confused_ = false;
  bool full_ = false;
  bool holds_typed_ = false;
  bool in_command_ = false;
  bool here_document_ = false;  // a "<<" on the text line being written
  bool open_ = false;           // an earlier text line of kt.bat ended in an open context
};

OutputLine output_line;

// kt.bat while a run writes it: closed on every way out of the run.
class LaunchFile {
 public:
  ~LaunchFile() { close(); }
  bool create() {
    file_ = platform::dos_fopen("kt.bat", "w");
    return file_ != nullptr;
  }
  void write(const char* line) { platform::dos_fputs(line, file_); }
  bool close() {
    if (file_ == nullptr) return true;
    const bool ok = platform::dos_fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  DosFile* file_ = nullptr;
};

// Nothing can be launched: say so, and let the shell bring the menu back.
uint8_t refuse_run(const char* why) {
  console::clear_screen(console::video.video_page, 0x07);
  console::put_text(why, 1, 12, 0x07);
  console::put_text("Press almost any key...", 1, 13, 0x07);
  console::flush_get_key();
  close_menu_file();
  return 1;
}

constexpr const char* kUnableToWrite = "Kestro: Unable to Write kt.bat";

uint8_t end_of_body(LaunchFile& kt) {
  if (!kt.close()) return refuse_run(kUnableToWrite);
  return 0;
}

uint8_t abandon(LaunchFile& kt) {
  kt.close();
  close_menu_file();
  return 1;
}

bool read_search_line() {
  return platform::dos_fgets(line_buffer, kSearchRead, menu_file) != nullptr;
}

// Reads on until a line holds the search key anywhere; false at the end of the file.
bool search(const char* key) {
  while (read_search_line()) {
    console::find_substring(line_buffer, key, 0);
    if (console::tk_status == 0) return true;
  }
  return false;
}

// The batch line whose start is line_position, read again character by character with the
// answers put in for %1 to %9. False when a typed answer would not go in whole.
bool write_batch_line(LaunchFile& kt) {
  platform::dos_fseek(menu_file, line_position, 0);
  for (;;) {
    const int c = platform::dos_fgetc(menu_file);
    if (c < 0 || c == '\n') break;
    if (c != '%') {
      output_line.put(static_cast<char>(c));
      continue;
    }
    const int next = platform::dos_fgetc(menu_file);
    if (next < 0) {
      output_line.put('%');
      break;
    }
    if (next >= '1' && next <= '9') {
      output_line.put_answer(answers[next - '1'], answer_typed[next - '1']);
    } else {
      output_line.put('%');
      output_line.put(static_cast<char>(next));
    }
  }
  if (output_line.unsafe()) return false;
  kt.write(output_line.finish());
  output_line.start();
  return true;
}

void switch_menu_file() {
  console::remove_char(line_buffer, '\n');
  console::after_char(line_buffer, '>');
  set_menu_file_name(line_buffer);
}

}  // namespace

bool read_body_line(int size) {
  line_position = platform::dos_ftell(menu_file);
  if (platform::dos_fgets(line_buffer, size, menu_file) == nullptr) {
    line_at_end = true;
    return false;
  }
  line_at_end = false;
  return true;
}

uint8_t run_choice(int8_t page, int8_t choice) {
  if (page < 0 || page >= kMaxPages || choice < 0 || choice >= kMaxChoices) return 0;
  char* key = menu_model.choice_title[page][choice];
  console::pad_left(key, ':', static_cast<uint8_t>(std::strlen(key) + 1));
  output_line.begin_file();

  LaunchFile kt;
  if (!kt.create()) return refuse_run(kUnableToWrite);
  if (menu_file == nullptr) return end_of_body(kt);
  platform::dos_rewind(menu_file);

  if (page == 0) {
    read_search_line();
  } else {
    int pages_seen = 0;
    while (pages_seen <= page && read_search_line()) {
      if (line_buffer[0] == '~') ++pages_seen;
    }
  }
  if (!search(key)) return end_of_body(kt);

  bool judged = false;  // line_buffer already holds the next line to judge
  for (;;) {
    if (!judged && !read_body_line(kBodyRead)) return end_of_body(kt);
    judged = false;
    char kind = line_buffer[0];
    if (kind == '~' || kind == ':' || kind == '!') return end_of_body(kt);
    if (kind == ',' || kind == '@' || kind == '?') continue;
    if (kind == ']') {
      console::clear_screen(console::video.video_page, 0x07);
      if (run_prompts() == 1) return abandon(kt);
      if (line_at_end) return end_of_body(kt);
      kind = line_buffer[0];
      if (kind == '%') {
        platform::dos_fseek(menu_file, line_position, 0);
        if (check_password() != 0) return abandon(kt);
        if (line_at_end) return end_of_body(kt);
        kind = line_buffer[0];
      }
    } else if (kind == '%') {
      platform::dos_fseek(menu_file, line_position, 0);
      if (check_password() != 0) return abandon(kt);
      if (line_at_end) return end_of_body(kt);
      kind = line_buffer[0];
    }
    if (kind == '>') {
      switch_menu_file();
      return abandon(kt);
    }
    if (kind == '\\') {
      if (!write_batch_line(kt)) {
        kt.close();
        return refuse_run(output_line.too_long()
                              ? "Kestro: An answer makes a command line too long"
                              : "Kestro: An answer cannot go safely into a command line");
      }
      continue;
    }
    // Any other line ends the body without an end line; the search goes on after it.
    if (!search(key)) return end_of_body(kt);
  }
}

HandOffTyping hand_off_typing = HandOffTyping::into_bios_data_area;

void hand_off() {
  auto& m = platform::machine();
  m.set_video_mode(m.video_mode());
  constexpr uint16_t kK = platform::char_key('K'), kT = platform::char_key('T');
  constexpr uint16_t kEnter = platform::keys::kEnter;
  if (hand_off_typing == HandOffTyping::through_keyboard_service) {
    console::flush_keys();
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

void reset_runner() {
  std::memset(line_buffer, 0, sizeof line_buffer);
  line_position = 0;
  line_at_end = false;
  output_line.begin_file();
  reset_prompts();
}

}  // namespace kestro::menu
