#include "toolkit/field_editor.h"

#include <algorithm>
#include <cstring>

#include "toolkit/input.h"
#include "platform/pc/cp437.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"
#include "toolkit/video.h"

namespace kestro::toolkit {

namespace {

namespace keys = platform::keys;

void refuse() {
  if (video.beep_on == 1) platform::machine().bell();
}

char convert_case(char c, CaseMode case_mode) {
  switch (case_mode) {
    case CaseMode::upper:
      return platform::upper_ascii(c);
    case CaseMode::lower:
      return platform::lower_ascii(c);
    case CaseMode::as_typed:
      break;
  }
  return c;
}

// Positions on page 0 run on by cell: a column past 80 is that many cells further on. A row
// past the last one a byte can name stays on that last one, off the screen, rather than
// coming round to the top.
void place_cursor(uint8_t col, uint8_t row, int offset) {
  const int cell = (row - 1) * platform::kColumns + (col - 1) + offset;
  platform::machine().set_cursor(0, static_cast<uint8_t>(cell % platform::kColumns),
                                 static_cast<uint8_t>(std::min(cell / platform::kColumns, 255)));
}

void put_cell(uint8_t col, uint8_t row, int offset, char ch, uint8_t attr) {
  place_cursor(col, row, offset);
  platform::machine().write_char_attr(0, static_cast<uint8_t>(ch), attr, 1);
}

// The single-line editor's state for one call: the text lives in the caller's buffer.
struct Field {
  char* text;
  int len;
  uint8_t col, row, attr;
  int width;
  int i;  // cursor position, 1 = first character

  char at(int p) const { return text[p - 1]; }
  bool in_last_column() const { return i == width; }
  bool after_last() const { return i == len + 1; }

  // Rewrites the characters from position p to the end, then blanks the cells of `blanks`
  // characters that have gone.
  void redraw_from(int p, int blanks) const {
    for (int q = p; q <= len; ++q) put_cell(col, row, q - 1, at(q), attr);
    for (int b = 0; b < blanks; ++b) put_cell(col, row, len + b, ' ', attr);
  }

  void delete_at(int p) {
    std::memmove(text + p - 1, text + p, static_cast<size_t>(len - p));
    --len;
    redraw_from(p, 1);
  }

  void insert_at(int p, char c) {
    std::memmove(text + p, text + p - 1, static_cast<size_t>(len - p + 1));
    text[p - 1] = c;
    ++len;
    redraw_from(p, 0);
  }

  void word_left() {
    int j = i - 1;
    while (j >= 1 && at(j) == ' ') --j;
    while (j >= 1 && at(j) != ' ') --j;
    i = j + 1;
  }

  void word_right() {
    int j = i;
    while (j <= len && at(j) == ' ') ++j;
    while (j <= len && at(j) != ' ') ++j;
    if (j <= len) {
      i = j;
    } else {
      i = len == width ? len : len + 1;
    }
  }

  // One extended key; false when it was refused.
  bool extended(uint8_t scan) {
    switch (scan) {
      case keys::kLeft.scan:
        if (i == 1) return false;
        --i;
        return true;
      case keys::kRight.scan:
        if (in_last_column() || after_last()) return false;
        ++i;
        return true;
      case keys::kCtrlLeft.scan:
        if (i == 1) return false;
        word_left();
        return true;
      case keys::kCtrlRight.scan:
        if (in_last_column() || after_last()) return false;
        word_right();
        return true;
      case keys::kDel.scan:
        if (after_last()) return false;
        delete_at(i);
        return true;
      default:
        return true;  // keys this editor has no use for pass silently
    }
  }

  // One character key; false when it was refused.
  bool character(uint8_t ch, CaseMode case_mode) {
    if (ch == keys::kBackspace.character) {
      if (i == 1) return false;
      --i;
      delete_at(i);
      return true;
    }
    if (ch < 0x20) return false;
    if (len == width) return false;
    insert_at(i, convert_case(static_cast<char>(ch), case_mode));
    if (i < width) ++i;
    return true;
  }
};

}  // namespace

void edit_field(char* buf, uint8_t col, uint8_t row, uint8_t attr, uint8_t width, uint8_t pos,
                uint8_t abort_key, uint8_t abort_is_char, CaseMode case_mode) {
  tk_status = 0;
  if (row == 0 || col == 0 || width == 0) return;
  const size_t len = std::strlen(buf);
  if (len > width) {
    tk_status = 1;
    return;
  }
  Field f{buf, static_cast<int>(len), col, row, attr, width, pos + 1};
  if (f.i > f.len + 1) f.i = f.len + 1;
  if (f.i > f.width) return;
  platform::Machine& m = platform::machine();
  for (;;) {
    place_cursor(col, row, f.i - 1);
    const uint8_t ch = m.dos_wait_char();
    if (ch == 0) {
      const uint8_t scan = m.dos_wait_char();
      if (abort_key != 0 && abort_is_char == 0 && scan == abort_key) {
        tk_status = 2;
        break;
      }
      if (!f.extended(scan)) refuse();
      continue;
    }
    if (abort_key != 0 && abort_is_char != 0 && ch == abort_key) {
      tk_status = 2;
      break;
    }
    if (ch == keys::kEnter.character) break;
    if (!f.character(ch, case_mode)) refuse();
  }
  buf[f.len] = '\0';
}

void input_line(uint8_t col, uint8_t row, uint8_t attr, uint8_t maxlen, CaseMode case_mode,
                char* buf) {
  tk_status = 0;
  buf[0] = '\0';
  if (col < 1 || col > platform::kColumns || row < 1 || row > platform::kRows || maxlen == 0) {
    tk_status = 1;
    return;
  }
  // Text in an attribute whose foreground is its background cannot be seen, and should not be
  // there to copy from the terminal either: such a line (the password prompt) leaves blanks.
  const bool hidden = (attr & 0x0F) == ((attr >> 4) & 0x07);
  platform::Machine& m = platform::machine();
  int n = 0;
  place_cursor(col, row, 0);
  for (;;) {
    const uint16_t word = m.bios_read_key();
    const auto ch = static_cast<uint8_t>(word & 0xFF);
    if (platform::is_extended(word) || ch == keys::kTab.character) continue;
    if (ch == keys::kEnter.character) break;
    if (ch == keys::kEsc.character) {
      while (n > 0) put_cell(col, row, --n, ' ', attr);
      place_cursor(col, row, 0);
      continue;
    }
    if (ch == keys::kBackspace.character) {
      if (n == 0) {
        refuse();
        continue;
      }
      put_cell(col, row, --n, ' ', attr);
      continue;
    }
    if (n == maxlen) {
      refuse();
      continue;
    }
    const char c = convert_case(static_cast<char>(ch), case_mode);
    buf[n] = c;
    put_cell(col, row, n, hidden ? ' ' : c, attr);
    place_cursor(col, row, ++n);
  }
  buf[n] = '\0';
}

}  // namespace kestro::toolkit
