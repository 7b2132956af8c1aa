// A terminal emulator (libvterm) standing in for the user's terminal in tests: it takes the
// bytes a program writes, answers its queries, and shows its cells, cursor and modes.
#pragma once

#include <cstdint>
#include <string>

struct VTerm;
struct VTermScreen;

namespace kestro::testing {

struct EmulatedCell {
  char32_t ch = 0;
  int fg = -1, bg = -1;  // palette index, -1 for the terminal's default colour
  bool bold = false, blink = false, underline = false, reverse = false;
};

class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(const std::string& bytes);
  // The window's new size, as a user's drag gives it: what was shown stays where it was.
  void resize(int rows, int columns);
  EmulatedCell cell(int row, int column) const;
  std::string row_text(int row) const;  // the row's characters as UTF-8, trailing blanks cut
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }
  int mouse_mode() const { return mouse_mode_; }
  // What the emulator answered (device attributes and the like), to be sent back.
  std::string take_replies();

 private:
  static int on_property(int prop, void* value, void* user);
  static void on_output(const char* bytes, size_t length, void* user);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  int mouse_mode_ = 0;
  std::string replies_;
};

}  // namespace kestro::testing
