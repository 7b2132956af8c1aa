// The blackout message file kestro.bmf: up to three lines of text, one message line each.
#pragma once

namespace kestro::blackout {

inline constexpr const char* kMessageFile = "kestro.bmf";
inline constexpr int kMessageLines = 3;
// A line is read with at most this many characters; the rest of a longer line is the next line.
inline constexpr int kMessageLineLimit = 79;

struct BlackoutMessage {
  char line[kMessageLines][81];  // centred to a whole row in place by the screen
};

// The message as the file now holds it, in code page 437 for the screen (from UTF-8 when the
// file is UTF-8, byte for byte from a DOS file); lines the file does not have are empty, and so
// is every line when there is no file.
BlackoutMessage read_blackout_message();

// Replaces the file with exactly three lines, empty ones included, typed in code page 437 and
// written in UTF-8. The old file stays byte for byte when the new one cannot be put in its
// place. True when the new message was written.
bool write_blackout_message(const char* const (&lines)[kMessageLines]);

}  // namespace kestro::blackout
