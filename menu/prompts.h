// Parameter prompts: the prompt screen with its input fields and pick lists, filling %1 to %9.
#pragma once

#include <cstdint>
#include <string>

namespace kestro::menu {

inline constexpr int kAnswers = 9;
inline constexpr int kAnswerSize = 50;  // 49 characters and a terminator

// The answers %1 to %9. They live for the whole run of the program; each prompt block empties
// them before it asks.
extern char answers[kAnswers][kAnswerSize];
// True for an answer the user typed into a field (it goes into kt.bat quoted as one shell word);
// false for a pick item, which is the menu author's own text.
extern bool answer_typed[kAnswers];
// A chosen pick item as kt.bat gets it: in UTF-8, with every character the menu file holds,
// also one that the screen shows as "?".
extern std::string pick_answers[kAnswers];

// Shows the prompt block whose first line is in line_buffer and reads the rest of it from
// menu_file. 1: Esc in a pick list abandoned the choice; 0E9h: answered (line_buffer holds the
// first line after the block, or line_at_end is set when the file ended inside it).
uint8_t run_prompts();

void reset_prompts();

}  // namespace kestro::menu
