// String utilities on NUL-terminated code page 437 texts; each reports through tk_status.
#pragma once

#include <cstdint>

namespace kestro::toolkit {

void copy_substring(const char* src, char* dst, uint16_t pos, uint16_t count);
void remove_char(char* str, char ch);
void after_char(char* str, char ch);
void cut_at_last(char* str, char ch);
void overlay_string(char* dst, const char* src, uint16_t pos);
void center_string(char* str, char ch, uint8_t width);
void pad_left(char* str, char ch, uint8_t width);
void pad_right(char* str, char ch, uint8_t width);
uint16_t find_substring(const char* hay, const char* needle, uint16_t start);
uint16_t parse_hex_byte(const char* str);

}  // namespace kestro::toolkit
