#include "menu/password.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "toolkit/field_editor.h"
#include "platform/pc/cp437.h"
#include "platform/password_hash.h"
#include "toolkit/video.h"
#include "menu/line_pieces.h"
#include "menu/menu_model.h"
#include "menu/menu_walk.h"
#include "menu/run_log.h"
#include "menu/runner.h"

namespace kestro::menu {

namespace {

constexpr uint8_t kRefused = 0xE9;

// The typed answer: up to 80 characters. It is wiped as soon as it has been compared.
char typed[84];

bool same_text(std::string_view a, std::string_view b) {
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const size_t length = std::max(a.size(), b.size());
  for (size_t i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    difference = static_cast<unsigned char>(difference | (x ^ y));
  }
  return difference == 0;
}

bool crypt_character(char c) {
  return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool crypt_characters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), crypt_character);
}

// A password line holds the password after its "%", up to the line end; blanks count.
std::string_view password_text(const std::string& line) {
  std::string_view password(line);
  password.remove_prefix(1);
  if (!password.empty() && password.back() == '\n') password.remove_suffix(1);
  return password;
}

// The password is compared as the file holds it.
bool opens(const std::string& line) {
  return answer_opens(typed, password_text(line), menu_file_encoding);
}

}  // namespace

bool bcrypt_prefix(std::string_view text) {
  const std::string_view prefix = text.substr(0, 4);
  return prefix == "$2b$" || prefix == "$2y$" || prefix == "$2a$";
}

bool is_password_hash(std::string_view password) {
  // bcrypt: "$2b$" (or "$2y$" and "$2a$", which htpasswd and PHP write), a cost of 04 to 31,
  // "$", 22 characters of salt and 31 of hash.
  if (bcrypt_prefix(password)) {
    const std::string_view cost = password.substr(4, 2);
    if (password.size() != 60 || password[6] != '$') return false;
    const bool digits = std::isdigit(static_cast<unsigned char>(cost[0])) != 0 &&
                        std::isdigit(static_cast<unsigned char>(cost[1])) != 0;
    return digits && cost >= "04" && cost <= "31" && crypt_characters(password.substr(7));
  }
  // yescrypt: "$y$", its parameters, "$", the salt (it may be empty), "$", 43 characters of hash.
  if (password.substr(0, 3) != "$y$") return false;
  const std::string_view rest = password.substr(3);
  const size_t salt = rest.find('$');
  if (salt == std::string_view::npos) return false;
  const size_t hash = rest.find('$', salt + 1);
  if (hash == std::string_view::npos) return false;
  const std::string_view salt_text = rest.substr(salt + 1, hash - salt - 1);
  return crypt_characters(rest.substr(0, salt)) &&
         (salt_text.empty() || crypt_characters(salt_text)) && rest.size() - hash - 1 == 43 &&
         crypt_characters(rest.substr(hash + 1));
}

bool answer_opens(std::string_view answer, std::string_view password,
                  platform::TextEncoding encoding) {
  if (!is_password_hash(password)) {
    std::string written = platform::file_text(answer, encoding);
    const bool match = same_text(written, password);
    platform::wipe_text(written);
    return match;
  }
  // A hash is made of the UTF-8 text a terminal sends, whatever the menu file's own encoding.
  std::string phrase = platform::cp437_to_utf8(std::string(answer));
  std::string hash;
  const bool hashed = platform::crypt_phrase(phrase, std::string(password), hash);
  const bool match = hashed && same_text(hash, password);
  platform::wipe_text(phrase);
  return match;
}

uint8_t check_password() {
  if (user_present()) {
    toolkit::clear_screen(toolkit::video.video_page, 0x07);
    toolkit::cursor_on();
    toolkit::put_text("Password:", 1, 12, 0x07);
    // Black on black: nothing of the answer shows, not even a placeholder.
    toolkit::input_line(10, 12, 0x00, 80, toolkit::CaseMode::as_typed, typed);
  }

  // Whoever stands in for the user types the right password, and hears of every password line.
  bool match = !user_present();
  bool more = read_body_line(kPasswordPiece);
  while (more && line_buffer[0] == '%') {
    walk().password_line(line_position, password_text(line_bytes));
    if (!match) match = opens(line_bytes);
    more = read_body_line(kPasswordPiece);
  }
  std::memset(typed, 0, sizeof typed);
  if (!match) {
    log_refused_password();
    if (user_present()) toolkit::cursor_off();
    return kRefused;
  }
  // The menu comes back without a cursor when the choice only chains to another menu.
  if (user_present()) toolkit::cursor_off();
  return 0;
}

}  // namespace kestro::menu
