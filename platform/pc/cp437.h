// Code page 437: the character set of the PC's text screen, as Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestro::platform {

// Letter case as DOS folds it: only the letters a-z and A-Z change; every other byte of the code
// page, accented letters included, stays as it is.
constexpr char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The Unicode code point that the PC shows for a code page 437 byte (the glyphs of the
// control range included: 01h is a smiling face, 0Dh a musical note).
char32_t cp437_to_unicode(uint8_t byte);

// The code page 437 byte for a code point, or -1 when the code page has no such character.
int unicode_to_cp437(char32_t code_point);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

// The code point of the UTF-8 character that starts at text[i], with i moved past it; -1 where
// the bytes there are not UTF-8 (an overlong or broken sequence, a surrogate).
int32_t next_utf8(std::string_view text, size_t& i);

// A code page 437 text as UTF-8.
std::string cp437_to_utf8(const std::string& text);

// Whether the text is UTF-8 throughout: shortest forms only, no surrogates, nothing past
// U+10FFFF.
bool valid_utf8(std::string_view text);

// A UTF-8 text in code page 437, a character for each character: one the code page lacks
// becomes "?"; the control characters stay the bytes they are; a byte that is no UTF-8 stays
// as it is.
std::string utf8_to_cp437(std::string_view text);
// The same into out, a buffer of size bytes: as much as fits, ended with a NUL. The length.
size_t utf8_to_cp437(std::string_view text, char* out, size_t size);

}  // namespace kestro::platform
