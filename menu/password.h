// Choice passwords: the hidden answer compared with the choice's password lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/file_text.h"

namespace kestro::menu {

// Asks for the password with nothing of the answer shown; menu_file stands at the first password
// line. 0: the answer opens one of the password lines (line_buffer holds the first line after
// them, or line_at_end is set when the file ended there); 0E9h: it opens none.
uint8_t check_password();

// A password line's text (after its "%", without the line end) that is a yescrypt ("$y$") or
// bcrypt ("$2b$", "$2y$", "$2a$") string of crypt(3): it opens to the answer that hashes to it.
// Any other text opens only to an answer equal to it.
bool is_password_hash(std::string_view password);

// Whether text starts as a bcrypt string does.
bool bcrypt_prefix(std::string_view text);

// Whether the typed answer (code page 437, as typed into the field) opens the password, which
// is given as the menu file holds it in its encoding: hashed through crypt(3) from the answer's
// UTF-8 form, or compared exactly with the answer in the file's encoding, so that a character
// the screen cannot show still counts; in a time that does not tell where the texts differ.
bool answer_opens(std::string_view typed, std::string_view password,
                  platform::TextEncoding encoding);

}  // namespace kestro::menu
