#include "menu/password.h"

#include <cstring>

#include "console/field_editor.h"
#include "console/video.h"
#include "menu/runner.h"

namespace kestro::menu {

namespace {

constexpr int kRead = 98;  // at most 97 characters per read
constexpr uint8_t kRefused = 0xE9;

// The typed answer: up to 80 characters. It is wiped as soon as it has been compared.
char typed[84];

// A password line holds the password after its "%", up to the line end; blanks count.
bool opens(const char* line) {
  const char* password = line + 1;
  size_t length = std::strlen(password);
  if (length > 0 && password[length - 1] == '\n') --length;
  return length == std::strlen(typed) && std::memcmp(password, typed, length) == 0;
}

}  // namespace

uint8_t check_password() {
  console::clear_screen(console::video.video_page, 0x07);
  console::cursor_on();
  console::put_text("Password:", 1, 12, 0x07);
  // Black on black: nothing of the answer shows, not even a placeholder.
  console::input_line(10, 12, 0x00, 80, 'z', typed);

  bool match = false;
  bool more = read_body_line(kRead);
  while (more && !match && line_buffer[0] == '%') {
    match = opens(line_buffer);
    more = read_body_line(kRead);
  }
  std::memset(typed, 0, sizeof typed);
  if (!match) {
    console::cursor_off();
    return kRefused;
  }
  while (more && line_buffer[0] == '%') more = read_body_line(kRead);
  // The menu comes back without a cursor when the choice only chains to another menu.
  console::cursor_off();
  return 0;
}

}  // namespace kestro::menu
