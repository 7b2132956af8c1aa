#include "blackout/message_file.h"

#include <string>

#include "platform/pc/cp437.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_text.h"

namespace kestro::blackout {

// The one place where the file's text comes in: taken from UTF-8 when the file is UTF-8, byte
// for byte from a DOS file, and cut by the characters the screen shows.
BlackoutMessage read_blackout_message() {
  BlackoutMessage message{};
  platform::DosFile* file = platform::dos_fopen(kMessageFile, "r");
  if (file == nullptr) return message;
  const platform::TextEncoding encoding = platform::read_encoding(file);
  std::string bytes[kMessageLines];
  int line = 0;
  int length = 0;
  // The line before was cut at the limit: a line end right after it is that line's own end,
  // not an empty line of its own.
  bool cut = false;
  while (line < kMessageLines) {
    std::string character;
    const int c = platform::read_character(file, encoding, character);
    if (c < 0) break;
    if (c == '\n') {
      if (!cut) ++line;
      cut = false;
      length = 0;
      continue;
    }
    cut = false;
    bytes[line] += character;
    if (++length == kMessageLineLimit) {
      ++line;
      length = 0;
      cut = true;
    }
  }
  platform::dos_fclose(file);
  for (int i = 0; i < kMessageLines; ++i) {
    const std::string text = platform::screen_text(bytes[i], encoding);
    text.copy(message.line[i], kMessageLineLimit);
  }
  return message;
}

// The message goes out as UTF-8, the text of the system.
bool write_blackout_message(const char* const (&lines)[kMessageLines]) {
  // One program's message at a time; a file not made yet has nothing to lock.
  platform::FileLock lock;
  lock.acquire(kMessageFile);
  platform::DosFile* file = platform::dos_fopen(kMessageFile, "w");
  if (file == nullptr) return false;
  for (const char* text : lines) {
    platform::dos_fputs(platform::cp437_to_utf8(text).c_str(), file);
    platform::dos_fputs("\n", file);
  }
  // The services put the new file in place only when every write went through.
  return platform::dos_fclose(file) == 0;
}

}  // namespace kestro::blackout
