// Running a choice: its body from the menu definition file into kt.bat, and the hand-off to the
// command interpreter.
#pragma once

#include <cstdint>
#include <string>

#include "menu/line_pieces.h"

namespace kestro::menu {

// The line being judged while a choice body is walked, and where it begins in menu_file. The
// prompt and password readers leave in them the first line after the lines they consumed.
extern char line_buffer[kBodyPiece + 1];
extern long line_position;
// Set when the last read of a body line found the end of menu_file instead of a line.
extern bool line_at_end;
// The line of line_buffer as menu_file holds it: line_buffer has its text for the screen (code
// page 437), these bytes what goes on to the system (a file name) or is compared exactly.
extern std::string line_bytes;

// Reads the next line of menu_file into line_buffer and line_bytes (at most max_chars
// characters), keeping its start in line_position first. False, with line_at_end set, at the end
// of the file; line_buffer and line_bytes then keep what they held.
bool read_body_line(int max_chars);

// Writes the body of the choice into kt.bat. 0: hand off (also when the choice was not found);
// 1: reload (abandoned, a refused password, a chain line, or kt.bat could not be written).
uint8_t run_choice(int8_t page, int8_t choice);

// How hand_off types K, T and Enter: straight into the BIOS data area (kestro), or through the
// keyboard service after a flush (kestro2). The shell sets it for its program.
enum class HandOffTyping : uint8_t { into_bios_data_area, through_keyboard_service };
extern HandOffTyping hand_off_typing;

// Resets the video mode, types K, T and Enter for the command interpreter and ends the program.
[[noreturn]] void hand_off();

void reset_runner();

}  // namespace kestro::menu
