// Keyboard and mouse input: keys as single bytes (00h then the scan code for an extended key,
// FFh for none) and buttons as 0 or 1.
#pragma once

#include <cstdint>

namespace kestro::console {

inline constexpr uint8_t kNoKey = 0xFF;

// Character codes of the keys the system acts on.
namespace key {
inline constexpr uint8_t kCtrlE = 0x05;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
}  // namespace key

// Scan codes of the extended keys the system acts on (the code after the 00h).
namespace scan {
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kAltI = 0x17;
inline constexpr uint8_t kAltP = 0x19;
inline constexpr uint8_t kAltA = 0x1E;
inline constexpr uint8_t kAltD = 0x20;
inline constexpr uint8_t kAltB = 0x30;
inline constexpr uint8_t kAltN = 0x31;
inline constexpr uint8_t kAltM = 0x32;
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
}  // namespace scan

uint8_t poll_key();
uint8_t flush_get_key();
void flush_keys();
void numlock_on();
void numlock_off();
uint16_t mouse_reset();
uint8_t mouse_left();
uint8_t mouse_right();
uint8_t mouse_middle();

}  // namespace kestro::console
