#include "toolkit/strings.h"

#include "toolkit/video.h"

// Each routine walks its string by hand, once for the length and once to move or fill: the
// callers build whole file lines and screen texts with them in tight loops.
namespace kestro::toolkit {

namespace {

// The value of a hexadecimal digit, or -1 for any other character.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Counted in full: a path rebuilt from a directory tree can run past 255 characters, and a
// byte-sized count would never reach its end.
int text_length(const char* str) {
  int len = 0;
  while (str[len] != '\0') ++len;
  return len;
}

}  // namespace

void copy_substring(const char* src, char* dst, uint16_t pos, uint16_t count) {
  dst[0] = '\0';
  for (int i = 0; i <= pos; ++i) {
    if (src[i] == '\0') {
      tk_status = 1;
      return;
    }
  }
  if (count == 0) {
    tk_status = 1;
    return;
  }
  uint16_t copied = 0;
  while (copied < count && src[pos + copied] != '\0') {
    dst[copied] = src[pos + copied];
    ++copied;
  }
  dst[copied] = '\0';
  tk_status = copied == count ? 0 : 1;
}

void remove_char(char* str, char ch) {
  if (str[0] == '\0') {
    tk_status = 1;
    return;
  }
  char* out = str;
  for (const char* in = str; *in != '\0'; ++in) {
    if (*in != ch) *out++ = *in;
  }
  *out = '\0';
  tk_status = 0;
}

void after_char(char* str, char ch) {
  const char* hit = str;
  while (*hit != '\0' && *hit != ch) ++hit;
  if (*hit == '\0') {
    tk_status = 1;
    return;
  }
  char* out = str;
  for (const char* in = hit + 1; *in != '\0'; ++in) *out++ = *in;
  *out = '\0';
  tk_status = 0;
}

void cut_at_last(char* str, char ch) {
  if (str[0] == '\0') {
    tk_status = 1;
    return;
  }
  for (int i = text_length(str) - 1; i >= 0; --i) {
    if (str[i] == ch) {
      str[i] = '\0';
      tk_status = 0;
      return;
    }
  }
  tk_status = 2;
}

void overlay_string(char* dst, const char* src, uint16_t pos) {
  for (uint16_t i = 0; src[i] != '\0'; ++i) dst[pos + i] = src[i];
  tk_status = 0;
}

namespace {

enum class Fill { front, both_sides, back };

// Brings str up to width characters with ch; an odd fill on both sides puts the extra
// character in front.
void fill_to_width(char* str, char ch, uint8_t width, Fill where) {
  const int len = text_length(str);
  if (len >= width) {
    tk_status = 1;
    return;
  }
  const int fill = width - len;
  const int before = where == Fill::front ? fill : where == Fill::both_sides ? fill - fill / 2 : 0;
  const int after = fill - before;
  for (int i = len; i >= 0; --i) str[i + before] = str[i];  // the terminator moves too
  for (int i = 0; i < before; ++i) str[i] = ch;
  char* tail = str + before + len;
  for (int i = 0; i < after; ++i) tail[i] = ch;
  tail[after] = '\0';
  tk_status = 0;
}

}  // namespace

void center_string(char* str, char ch, uint8_t width) {
  fill_to_width(str, ch, width, Fill::both_sides);
}

void pad_left(char* str, char ch, uint8_t width) { fill_to_width(str, ch, width, Fill::front); }

void pad_right(char* str, char ch, uint8_t width) { fill_to_width(str, ch, width, Fill::back); }

uint16_t find_substring(const char* hay, const char* needle, uint16_t start) {
  if (hay[0] == '\0') {
    tk_status = 2;
    return 0;
  }
  if (needle[0] == '\0') {
    tk_status = 3;
    return 0;
  }
  int hay_len = 0;
  while (hay[hay_len] != '\0') ++hay_len;
  int needle_len = 0;
  while (needle[needle_len] != '\0') ++needle_len;
  if (start + needle_len > hay_len) {
    tk_status = 2;
    return 0;
  }
  for (int p = start; p <= hay_len - needle_len; ++p) {
    int i = 0;
    while (i < needle_len && hay[p + i] == needle[i]) ++i;
    if (i == needle_len) {
      tk_status = 0;
      return static_cast<uint16_t>(p);
    }
  }
  tk_status = 1;
  return 0;
}

uint16_t parse_hex_byte(const char* str) {
  if (str[0] == '\0') {
    tk_status = 1;
    return 0;
  }
  const int len = text_length(str);
  const int low = hex_digit(str[len - 1]);
  if (low < 0) {
    tk_status = 2;
    return 0;
  }
  tk_status = 0;
  if (len == 1) return static_cast<uint16_t>(low);
  const int high = hex_digit(str[len - 2]);
  if (high < 0) {
    tk_status = 3;
    return static_cast<uint16_t>(low);
  }
  return static_cast<uint16_t>(high * 16 + low);
}

}  // namespace kestro::toolkit
