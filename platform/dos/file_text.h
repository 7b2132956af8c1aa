// The text of the files the system reads and writes, in the encoding each file has: UTF-8, as
// Linux keeps text, or one byte a character in code page 437, as a file made on DOS holds it.
// A file is UTF-8 when all of it is (a file of ASCII alone is too); any other file is a DOS
// file. Inside, every screen cell, field and buffer holds code page 437; a file's own bytes are
// kept wherever the text goes on to the system (batch lines, file names, lines copied).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace kestro::platform {

enum class TextEncoding : uint8_t { cp437, utf8 };

// Tells whether all the bytes given, in pieces of any size, are UTF-8; a character may run on
// from one piece into the next.
class Utf8Check {
 public:
  void add(std::string_view bytes);
  // A character still cut short at the end is no UTF-8.
  bool valid() const { return !broken_ && pending_.empty(); }

 private:
  std::string pending_;  // the start of a character that the next piece finishes
  bool broken_ = false;
};

// The encoding of an open file, read in pieces from its start to its end as text mode reads it
// (a Ctrl-Z ends it), so that a file of any size is judged whole; the file is rewound after.
TextEncoding read_encoding(DosFile* file);

// Appends the next character's bytes as the file holds them and gives its first byte; -1 at the
// end of the file. A UTF-8 character is its whole sequence; a byte that starts none, or a
// sequence cut short, is a character of its own. In a DOS file a character is a byte.
int read_character(DosFile* file, TextEncoding encoding, std::string& bytes);

// The next piece of a line, as the C library's line read takes it but counting characters:
// at most max_chars of them, up to and including the newline, in bytes as the file holds them.
// False at the end of the file.
bool read_piece(DosFile* file, TextEncoding encoding, int max_chars, std::string& bytes);

// The file's text as the screen holds it, in code page 437.
std::string screen_text(std::string_view bytes, TextEncoding encoding);
// The same into out, a buffer of size bytes: as much as fits, ended with a NUL. A piece of
// max_chars characters read above fits max_chars + 1 bytes. The length.
size_t screen_text(std::string_view bytes, TextEncoding encoding, char* out, size_t size);
// A text of the screen (code page 437) as a file of the encoding holds it.
std::string file_text(std::string_view text, TextEncoding encoding);
// The file's text as the system takes it: UTF-8.
std::string system_text(std::string_view bytes, TextEncoding encoding);
// A text that comes from the system itself (a file name, a path) as the screen shows it: taken
// from UTF-8 when it is UTF-8, byte for byte when it is not.
std::string screen_text_of_system(std::string_view bytes);
// The first max_chars characters of the file's text.
std::string_view first_characters(std::string_view bytes, TextEncoding encoding, size_t max_chars);

}  // namespace kestro::platform
