// The PC keyboard: the key word of every key the system knows, named once.
//
// A key word is what the BIOS keeps in its keyboard buffer for one keystroke: the character code
// in the low byte, the key's scan code in the high byte. A key that types no character (an arrow,
// a function key, Alt with a letter) gives character 00h and its own scan code. The layout is the
// US one. The terminal's key decoder, both back-ends, the toolkit, the loop and the tests all take
// their keys from here, so a key typed on a terminal and the same key in a test's script are the
// same word.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestro::platform {

constexpr uint16_t key_word(uint8_t character, uint8_t scan) {
  return static_cast<uint16_t>(character | (scan << 8));
}

// One key as the keyboard delivers it. It stands for its key word wherever one is wanted.
struct PcKey {
  uint8_t character = 0;  // 00h: an extended key
  uint8_t scan = 0;       // 00h with character 00h: no key at all
  constexpr operator uint16_t() const { return key_word(character, scan); }
};

constexpr PcKey extended_key(uint8_t scan) { return PcKey{0, scan}; }

// Modifier keys held down with a key, as bits; terminals number them the same way, less one.
inline constexpr int kShiftHeld = 1, kAltHeld = 2, kCtrlHeld = 4;

// The keys outside the typing block, each with the word it gives alone, with Shift, with Ctrl and
// with Alt (Alt counts before Ctrl, Ctrl before Shift).
enum class Special : uint8_t {
  home, up, page_up, left, right, end, down, page_down, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  enter, tab, backspace, esc,
};

struct SpecialKey {
  std::string_view name;
  PcKey alone, shift, ctrl, alt;
};

inline constexpr SpecialKey kSpecialKeys[] = {
    {"Home", extended_key(0x47), extended_key(0x47), extended_key(0x77), extended_key(0x97)},
    {"Up", extended_key(0x48), extended_key(0x48), extended_key(0x8D), extended_key(0x98)},
    {"PgUp", extended_key(0x49), extended_key(0x49), extended_key(0x84), extended_key(0x99)},
    {"Left", extended_key(0x4B), extended_key(0x4B), extended_key(0x73), extended_key(0x9B)},
    {"Right", extended_key(0x4D), extended_key(0x4D), extended_key(0x74), extended_key(0x9D)},
    {"End", extended_key(0x4F), extended_key(0x4F), extended_key(0x75), extended_key(0x9F)},
    {"Down", extended_key(0x50), extended_key(0x50), extended_key(0x91), extended_key(0xA0)},
    {"PgDn", extended_key(0x51), extended_key(0x51), extended_key(0x76), extended_key(0xA1)},
    {"Ins", extended_key(0x52), extended_key(0x52), extended_key(0x92), extended_key(0xA2)},
    {"Del", extended_key(0x53), extended_key(0x53), extended_key(0x93), extended_key(0xA3)},
    {"F1", extended_key(0x3B), extended_key(0x54), extended_key(0x5E), extended_key(0x68)},
    {"F2", extended_key(0x3C), extended_key(0x55), extended_key(0x5F), extended_key(0x69)},
    {"F3", extended_key(0x3D), extended_key(0x56), extended_key(0x60), extended_key(0x6A)},
    {"F4", extended_key(0x3E), extended_key(0x57), extended_key(0x61), extended_key(0x6B)},
    {"F5", extended_key(0x3F), extended_key(0x58), extended_key(0x62), extended_key(0x6C)},
    {"F6", extended_key(0x40), extended_key(0x59), extended_key(0x63), extended_key(0x6D)},
    {"F7", extended_key(0x41), extended_key(0x5A), extended_key(0x64), extended_key(0x6E)},
    {"F8", extended_key(0x42), extended_key(0x5B), extended_key(0x65), extended_key(0x6F)},
    {"F9", extended_key(0x43), extended_key(0x5C), extended_key(0x66), extended_key(0x70)},
    {"F10", extended_key(0x44), extended_key(0x5D), extended_key(0x67), extended_key(0x71)},
    {"F11", extended_key(0x85), extended_key(0x87), extended_key(0x89), extended_key(0x8B)},
    {"F12", extended_key(0x86), extended_key(0x88), extended_key(0x8A), extended_key(0x8C)},
    {"Enter", {0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, extended_key(0x1C)},
    {"Tab", {0x09, 0x0F}, extended_key(0x0F), extended_key(0x94), extended_key(0xA5)},
    {"Backspace", {0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, extended_key(0x0E)},
    {"Esc", {0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, extended_key(0x01)},
};

constexpr const SpecialKey& special(Special key) { return kSpecialKeys[static_cast<int>(key)]; }

constexpr PcKey special_key(Special key, int held = 0) {
  const SpecialKey& k = special(key);
  if (held & kAltHeld) return k.alt;
  if (held & kCtrlHeld) return k.ctrl;
  if (held & kShiftHeld) return k.shift;
  return k.alone;
}

// The cursor pad of an enhanced keyboard gives its keys with character E0h in place of 00h, so
// that a program can tell them from the keypad's.
inline constexpr uint8_t kCursorPadCharacter = 0xE0;

constexpr PcKey cursor_pad_key(Special key) {
  return PcKey{kCursorPadCharacter, special_key(key).scan};
}

// A word of a key that types no character: 00h, or E0h from the cursor pad (E0h with scan code 0
// is the character itself, typed on the keypad with Alt).
constexpr bool is_extended(uint16_t word) {
  const auto character = static_cast<uint8_t>(word & 0xFF);
  return character == 0x00 || (character == kCursorPadCharacter && (word >> 8) != 0);
}

// Function key 1 to 12.
constexpr PcKey function_key(int number, int held = 0) {
  return special_key(static_cast<Special>(static_cast<int>(Special::f1) + number - 1), held);
}

// The typing block, row by row: each key's unshifted and shifted character in pairs, from the
// row's first scan code on.
struct KeyRow {
  uint8_t first_scan;
  std::string_view pairs;
};
inline constexpr KeyRow kKeyRows[] = {
    {0x02, "1!2@3#4$5%6^7&8*9(0)-_=+"},
    {0x10, "qQwWeErRtTyYuUiIoOpP[{]}"},
    {0x1E, "aAsSdDfFgGhHjJkKlL;:'\"`~"},
    {0x2B, "\\|"},
    {0x2C, "zZxXcCvVbBnNmM,<.>/?"},
};
inline constexpr uint8_t kSpaceScan = 0x39;

// The key of the typing block that types a character, with or without Shift.
struct KeyPlace {
  uint8_t scan = 0;  // 0: no key of the block types it
  bool digit_row = false;
  char unshifted = 0, shifted = 0;
};

constexpr KeyPlace place_of(char c) {
  for (const KeyRow& row : kKeyRows) {
    const size_t at = row.pairs.find(c);
    if (at == std::string_view::npos) continue;
    const size_t pair = at / 2;
    return KeyPlace{static_cast<uint8_t>(row.first_scan + pair), row.first_scan == 0x02,
                    row.pairs[pair * 2], row.pairs[pair * 2 + 1]};
  }
  if (c == ' ') return KeyPlace{kSpaceScan, false, ' ', ' '};
  return KeyPlace{};
}

// The word for a character typed alone: an ASCII character as the key that types it gives it (a
// control character as Ctrl with its key, DEL as Backspace, NUL as Ctrl-2, which the PC reports
// as an extended key); a byte from 80h up, typed through the keypad, with scan code 0.
constexpr PcKey char_key(uint8_t ch) {
  switch (ch) {
    case 0x00: return extended_key(place_of('2').scan);
    case 0x08: case 0x7F: return special_key(Special::backspace);
    case 0x09: return special_key(Special::tab);
    case 0x0A: return special_key(Special::enter, kCtrlHeld);
    case 0x0D: return special_key(Special::enter);
    case 0x1B: return special_key(Special::esc);
    case 0x1C: return PcKey{ch, place_of('\\').scan};
    case 0x1D: return PcKey{ch, place_of(']').scan};
    case 0x1E: return PcKey{ch, place_of('6').scan};
    case 0x1F: return PcKey{ch, place_of('-').scan};
    default: break;
  }
  if (ch < 0x20) return PcKey{ch, place_of(static_cast<char>('a' + ch - 1)).scan};
  if (ch < 0x80) return PcKey{ch, place_of(static_cast<char>(ch)).scan};
  return PcKey{ch, 0};
}

// Alt with the key that types c; no key where the PC gives none.
constexpr PcKey alt_key(char c) {
  const KeyPlace p = place_of(c);
  if (p.scan == kSpaceScan) return char_key(' ');
  if (p.scan == 0) return PcKey{};
  // Alt with the digit row has scan codes of its own, 78h (Alt-1) to 83h (Alt-=).
  if (p.digit_row) return extended_key(static_cast<uint8_t>(p.scan + 0x76));
  return extended_key(p.scan);
}

// Ctrl with the key that types c; no key where the PC gives none.
constexpr PcKey ctrl_key(char c) {
  if (c >= 'a' && c <= 'z') return char_key(static_cast<uint8_t>(c - 'a' + 1));
  if (c >= 'A' && c <= 'Z') return char_key(static_cast<uint8_t>(c - 'A' + 1));
  switch (c) {
    case '[': return PcKey{0x1B, place_of('[').scan};
    case ']': return char_key(0x1D);
    case '\\': return char_key(0x1C);
    case '6': case '^': return char_key(0x1E);
    case '-': case '_': return char_key(0x1F);
    case '2': case '@': case ' ': return char_key(0x00);
    default: return PcKey{};
  }
}

// The keys the system acts on.
namespace keys {
inline constexpr PcKey kEnter = special_key(Special::enter);
inline constexpr PcKey kEsc = special_key(Special::esc);
inline constexpr PcKey kBackspace = special_key(Special::backspace);
inline constexpr PcKey kTab = special_key(Special::tab);
inline constexpr PcKey kShiftTab = special_key(Special::tab, kShiftHeld);
inline constexpr PcKey kSpace = char_key(' ');
inline constexpr PcKey kCtrlE = ctrl_key('e');
inline constexpr PcKey kF1 = special_key(Special::f1);
inline constexpr PcKey kHome = special_key(Special::home);
inline constexpr PcKey kUp = special_key(Special::up);
inline constexpr PcKey kPgUp = special_key(Special::page_up);
inline constexpr PcKey kLeft = special_key(Special::left);
inline constexpr PcKey kRight = special_key(Special::right);
inline constexpr PcKey kEnd = special_key(Special::end);
inline constexpr PcKey kDown = special_key(Special::down);
inline constexpr PcKey kPgDn = special_key(Special::page_down);
inline constexpr PcKey kInsert = special_key(Special::insert);
inline constexpr PcKey kDel = special_key(Special::del);
inline constexpr PcKey kCtrlLeft = special_key(Special::left, kCtrlHeld);
inline constexpr PcKey kCtrlRight = special_key(Special::right, kCtrlHeld);
inline constexpr PcKey kAltA = alt_key('a');
inline constexpr PcKey kAltB = alt_key('b');
inline constexpr PcKey kAltD = alt_key('d');
inline constexpr PcKey kAltI = alt_key('i');
inline constexpr PcKey kAltM = alt_key('m');
inline constexpr PcKey kAltN = alt_key('n');
inline constexpr PcKey kAltP = alt_key('p');
}  // namespace keys

}  // namespace kestro::platform
