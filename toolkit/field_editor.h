// Line input: the single-line field editor and the append-only (password) line.
#pragma once

#include <cstdint>

namespace kestro::toolkit {

// What becomes of the letters a-z and A-Z as they are typed; other characters stay as typed.
enum class CaseMode { as_typed, upper, lower };

void edit_field(char* buf, uint8_t col, uint8_t row, uint8_t attr, uint8_t width, uint8_t pos,
                uint8_t abort_key, uint8_t abort_is_char, CaseMode case_mode);
void input_line(uint8_t col, uint8_t row, uint8_t attr, uint8_t maxlen, CaseMode case_mode,
                char* buf);

}  // namespace kestro::toolkit
