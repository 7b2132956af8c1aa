// Keyboard and mouse input: keys as single bytes (00h then the scan code for an extended key,
// FFh for none) and buttons as 0 or 1. The keys' codes are the PC keyboard's
// (platform/pc/pc_keyboard.h): a key's character, or its scan after the 00h.
#pragma once

#include <cstdint>

namespace kestro::toolkit {

inline constexpr uint8_t kNoKey = 0xFF;

uint8_t poll_key();
// poll_key without the platform's wait for input: a key only if one has come already. The first
// pass after the menu is drawn uses it, so that the clock and the schedule of the current second
// come with the first frame.
uint8_t poll_key_at_once();
uint8_t flush_get_key();
void flush_keys();
void numlock_on();
void numlock_off();
uint16_t mouse_reset();
uint8_t mouse_left();
uint8_t mouse_right();
uint8_t mouse_middle();

}  // namespace kestro::toolkit
