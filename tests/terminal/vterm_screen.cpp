/*
 * Wraps a libvterm terminal so that tests can write bytes to it and read back what a user would
 * see. Cells and the cursor are asked of libvterm on demand, while modes and replies arrive
 * through callbacks as bytes are fed and are kept in members. Both callbacks get the object itself
 * as their user pointer.
 */
#include "terminal/vterm_screen.h"

#include <vterm.h>

#include "platform/pc/cp437.h"

namespace kestro::testing {

namespace {
// The default flags are tested first because a default colour also carries an ordinary colour
// value, which would otherwise be reported as an index or a direct colour.
int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // a direct colour, which the program never sends
}
}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer rather than a copy, so the table must outlive the constructor. All
  // instances can share it, as the user pointer tells them apart.
  static VTermScreenCallbacks callbacks = {};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    return on_property(static_cast<int>(prop), value, user);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm refuses the switch to the alternate screen, and alternate_screen_ would
  // stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_output_set_callback(vt_, on_output, this);
  // Comes after the callbacks are set, so the properties the reset announces reach the members.
  vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() { vterm_free(vt_); }

int EmulatedTerminal::on_property(int prop, void* value, void* user) {
  auto* self = static_cast<EmulatedTerminal*>(user);
  const auto* v = static_cast<VTermValue*>(value);
  switch (static_cast<VTermProp>(prop)) {
    case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = v->boolean != 0; break;
    case VTERM_PROP_ALTSCREEN: self->alternate_screen_ = v->boolean != 0; break;
    case VTERM_PROP_MOUSE: self->mouse_mode_ = v->number; break;
    default: break;
  }
  // Nonzero tells libvterm that the property was accepted.
  return 1;
}

void EmulatedTerminal::on_output(const char* bytes, size_t length, void* user) {
  // Appended, since several replies may come before a test takes them.
  static_cast<EmulatedTerminal*>(user)->replies_.append(bytes, length);
}

void EmulatedTerminal::feed(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void EmulatedTerminal::resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

EmulatedCell EmulatedTerminal::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
  EmulatedCell out;
  // A cell never written holds 0 and reads as a blank; combining characters after the first are
  // dropped.
  out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.fg = colour_index(c.fg, true);
  out.bg = colour_index(c.bg, false);
  out.bold = c.attrs.bold != 0;
  out.blink = c.attrs.blink != 0;
  out.underline = c.attrs.underline != 0;
  out.reverse = c.attrs.reverse != 0;
  return out;
}

std::string EmulatedTerminal::row_text(int row) const {
  int rows = 0, columns = 0;
  // The width is asked for each time, so it follows a resize.
  vterm_get_size(vt_, &rows, &columns);
  std::string out;
  for (int c = 0; c < columns; ++c) platform::append_utf8(out, cell(row, c).ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int EmulatedTerminal::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int EmulatedTerminal::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

std::string EmulatedTerminal::take_replies() {
  std::string out;
  // Swapping empties the store, so each reply is handed out once.
  out.swap(replies_);
  return out;
}

}  // namespace kestro::testing
