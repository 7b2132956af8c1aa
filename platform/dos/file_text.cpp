#include "platform/dos/file_text.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/cp437.h"

namespace kestro::platform {

namespace {

// How many bytes the UTF-8 character that starts with lead takes; 0 for a byte that starts none.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool continuation(int byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void Utf8Check::add(std::string_view bytes) {
  if (broken_) return;
  if (!pending_.empty()) {
    const size_t length = sequence_length(static_cast<unsigned char>(pending_[0]));
    const size_t take = std::min(length - pending_.size(), bytes.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() < length) return;
    broken_ = !valid_utf8(pending_);
    pending_.clear();
    if (broken_) return;
  }
  // The piece may end inside its last character; that one waits for the next piece.
  size_t whole = bytes.size();
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (continuation(byte)) continue;
    if (sequence_length(byte) > back) whole = bytes.size() - back;
    break;
  }
  broken_ = !valid_utf8(bytes.substr(0, whole));
  if (!broken_) pending_.assign(bytes.substr(whole));
}

TextEncoding read_encoding(DosFile* file) {
  dos_rewind(file);
  Utf8Check check;
  char chunk[65536];
  for (size_t n; (n = dos_fread(chunk, sizeof chunk, file)) > 0;) check.add(std::string_view(chunk, n));
  dos_rewind(file);
  return check.valid() ? TextEncoding::utf8 : TextEncoding::cp437;
}

int read_character(DosFile* file, TextEncoding encoding, std::string& bytes) {
  const int lead = dos_fgetc(file);
  if (lead < 0) return -1;
  const size_t length = sequence_length(static_cast<unsigned char>(lead));
  if (encoding == TextEncoding::cp437 || length <= 1) {
    bytes += static_cast<char>(lead);
    return lead;
  }
  const long after_lead = dos_ftell(file);
  char sequence[4] = {static_cast<char>(lead)};
  size_t got = 1;
  while (got < length) {
    const int c = dos_fgetc(file);
    if (c < 0 || !continuation(c)) break;
    sequence[got++] = static_cast<char>(c);
  }
  // Only a whole sequence is one character, so that each character read is one cell on the
  // screen; otherwise the lead byte stands alone and the bytes after it are read again.
  if (got == length && valid_utf8(std::string_view(sequence, got))) {
    bytes.append(sequence, got);
  } else {
    dos_fseek(file, after_lead, 0);
    bytes += static_cast<char>(lead);
  }
  return lead;
}

namespace {

// Where the last character of text starts, when it is the start of a UTF-8 sequence that bytes
// still to come could finish; npos when it is none.
size_t unfinished_start(std::string_view text) {
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if (continuation(byte)) continue;
    if (sequence_length(byte) <= back) return std::string_view::npos;
    // The lead byte limits only the byte after it, to a range that holds 80h or BFh.
    const size_t start = text.size() - back;
    const size_t length = sequence_length(byte);
    for (const char fill : {'\x80', '\xBF'}) {
      std::string whole(text.substr(start));
      whole.resize(length, fill);
      if (valid_utf8(whole)) return start;
    }
    return std::string_view::npos;
  }
  return std::string_view::npos;
}

// The characters of text as the screen shows them, each one cell: a whole UTF-8 sequence, or a
// byte that is none.
size_t character_count(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else if (const size_t start = i; next_utf8(text, i) < 0) {
      i = start + 1;
    }
  }
  return count;
}

// Reads the rest of the piece's last character when a read cut it, so that it stays one
// character. When the file does not finish it, its bytes are characters of their own and what
// was read for it is read again.
void finish_last_character(DosFile* file, std::string& bytes) {
  const size_t start = unfinished_start(bytes);
  if (start == std::string::npos) return;
  const size_t length = sequence_length(static_cast<unsigned char>(bytes[start]));
  const size_t had = bytes.size();
  const long resume = dos_ftell(file);
  while (bytes.size() - start < length) {
    const int c = dos_fgetc(file);
    if (c < 0 || !continuation(c)) break;
    bytes += static_cast<char>(c);
  }
  if (bytes.size() - start == length && valid_utf8(std::string_view(bytes).substr(start))) return;
  bytes.resize(had);
  dos_fseek(file, resume, 0);
}

}  // namespace

bool read_piece(DosFile* file, TextEncoding encoding, int max_chars, std::string& bytes) {
  bytes.clear();
  const auto max = static_cast<size_t>(max_chars);
  if (encoding == TextEncoding::cp437) return dos_fgets(bytes, max, file) > 0;
  // A piece of ASCII comes in one read; where characters take more bytes than one, the read
  // goes on until the piece holds max_chars characters. A character cut by a read is finished
  // before the next read, so that each byte read adds at most one character.
  size_t chars = 0;
  while (chars < max && dos_fgets(bytes, max - chars, file) > 0 && bytes.back() != '\n') {
    finish_last_character(file, bytes);
    chars = character_count(bytes);
  }
  finish_last_character(file, bytes);
  return !bytes.empty();
}

std::string screen_text(std::string_view bytes, TextEncoding encoding) {
  return encoding == TextEncoding::utf8 ? utf8_to_cp437(bytes) : std::string(bytes);
}

size_t screen_text(std::string_view bytes, TextEncoding encoding, char* out, size_t size) {
  if (encoding == TextEncoding::utf8) return utf8_to_cp437(bytes, out, size);
  if (size == 0) return 0;
  const size_t n = std::min(bytes.size(), size - 1);
  std::memcpy(out, bytes.data(), n);
  out[n] = '\0';
  return n;
}

std::string file_text(std::string_view text, TextEncoding encoding) {
  return encoding == TextEncoding::utf8 ? cp437_to_utf8(std::string(text)) : std::string(text);
}

std::string system_text(std::string_view bytes, TextEncoding encoding) {
  return encoding == TextEncoding::utf8 ? std::string(bytes) : cp437_to_utf8(std::string(bytes));
}

std::string screen_text_of_system(std::string_view bytes) {
  return screen_text(bytes, valid_utf8(bytes) ? TextEncoding::utf8 : TextEncoding::cp437);
}

std::string_view first_characters(std::string_view bytes, TextEncoding encoding, size_t max_chars) {
  if (encoding == TextEncoding::cp437) return bytes.substr(0, max_chars);
  size_t i = 0;
  for (size_t count = 0; count < max_chars && i < bytes.size(); ++count) {
    const size_t start = i;
    if (next_utf8(bytes, i) < 0) i = start + 1;
  }
  return bytes.substr(0, i);
}

}  // namespace kestro::platform
