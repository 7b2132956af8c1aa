// Running a choice: its body from the menu definition file into kt.bat, and the hand-off to the
// command interpreter.
#pragma once

#include <cstdint>
#include <string>

#include "menu/line_pieces.h"
#include "menu/menu_state.h"

namespace kestro::menu {

// The line being read (line_buffer, line_position, line_at_end, line_bytes) is in MenuState.

// Reads the next line of menu_file into line_buffer and line_bytes (at most max_chars
// characters), keeping its start in line_position first. False, with line_at_end set, at the end
// of the file; line_buffer and line_bytes then keep what they held.
bool read_body_line(int max_chars);

// Writes the body of the choice into kt.bat. 0: hand off (also when the choice was not found);
// 1: reload (abandoned, a refused password, a chain line, or kt.bat could not be written).
uint8_t run_choice(int8_t page, int8_t choice);

// Resets the video mode, types K, T and Enter for the command interpreter and ends the program.
[[noreturn]] void hand_off();


}  // namespace kestro::menu
