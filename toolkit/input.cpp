/*
 * Turns the machine's keyboard and mouse calls into single-byte results and keeps no state between
 * calls, so a caller that gets 00h must read again for the scan code.
 */
#include "toolkit/input.h"

#include "platform/pc/machine.h"

namespace kestro::toolkit {

namespace {

constexpr uint8_t kNumLockBit = 0x20;

uint8_t button(int bit) { return (platform::machine().mouse_buttons() >> bit) & 1; }

}  // namespace

uint8_t poll_key() {
  uint8_t ch = 0;
  // The call's result, not ch, tells whether a key came, since 0 is a valid ch.
  return platform::machine().dos_read_char(ch, platform::KeyWait::poll) ? ch : kNoKey;
}

uint8_t poll_key_at_once() {
  uint8_t ch = 0;
  return platform::machine().dos_read_char(ch, platform::KeyWait::none) ? ch : kNoKey;
}

uint8_t flush_get_key() { return platform::machine().dos_flush_wait_char(); }

void flush_keys() {
  uint8_t ch = 0;
  // Each successful read takes one key away, so the loop ends once none is left.
  while (platform::machine().dos_read_char(ch, platform::KeyWait::none)) {
  }
}

void numlock_on() {
  platform::Machine& m = platform::machine();
  // The other flags in the byte are written back as read.
  m.set_bios_byte(platform::kShiftFlags, m.bios_byte(platform::kShiftFlags) | kNumLockBit);
}

void numlock_off() {
  platform::Machine& m = platform::machine();
  m.set_bios_byte(platform::kShiftFlags, m.bios_byte(platform::kShiftFlags) & ~kNumLockBit);
}

uint16_t mouse_reset() { return platform::machine().mouse_reset(); }

uint8_t mouse_left() { return button(0); }
uint8_t mouse_right() { return button(1); }
uint8_t mouse_middle() { return button(2); }

}  // namespace kestro::toolkit
