#include "blackout/message_file.h"

#include "console/platform/dos_files.h"

namespace kestro::blackout {

// The one place where the file's text comes in, so that a conversion of its characters has a
// single home.
BlackoutMessage read_blackout_message() {
  BlackoutMessage message{};
  platform::DosFile* file = platform::dos_fopen(kMessageFile, "r");
  if (file == nullptr) return message;
  int line = 0;
  int length = 0;
  // The line before was cut at the limit: a line end right after it is that line's own end,
  // not an empty line of its own.
  bool cut = false;
  while (line < kMessageLines) {
    const int c = platform::dos_fgetc(file);
    if (c < 0) break;
    if (c == '\n') {
      if (!cut) ++line;
      cut = false;
      length = 0;
      continue;
    }
    cut = false;
    message.line[line][length++] = static_cast<char>(c);
    if (length == kMessageLineLimit) {
      ++line;
      length = 0;
      cut = true;
    }
  }
  platform::dos_fclose(file);
  return message;
}

bool write_blackout_message(const char* const (&lines)[kMessageLines]) {
  platform::DosFile* file = platform::dos_fopen(kMessageFile, "w");
  if (file == nullptr) return false;
  for (const char* text : lines) {
    platform::dos_fputs(text, file);
    platform::dos_fputs("\n", file);
  }
  // The services put the new file in place only when every write went through.
  return platform::dos_fclose(file) == 0;
}

}  // namespace kestro::blackout
