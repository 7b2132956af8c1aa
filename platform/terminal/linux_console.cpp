/*
 * Talks to the Linux console driver through ioctls and folds its lock lights and shift state into
 * BIOS flag bytes. ConsoleKeyboard::read writes a changed Num Lock to the console before it reads
 * the shift state, then leaves the bit arithmetic to console_keyboard_flags, which does no I/O.
 * The Num Lock bit of each result is the baseline for the next call.
 */
#include "platform/terminal/linux_console.h"

#include <linux/kd.h>
#include <linux/keyboard.h>
#include <sys/ioctl.h>

namespace kestro::platform::terminal {

namespace {

constexpr uint8_t kNumLockBit = 0x20;

}  // namespace

bool is_linux_console(int fd) {
  int keyboard_type = 0;
  return ioctl(fd, KDGKBTYPE, &keyboard_type) == 0;
}

KeyboardFlags console_keyboard_flags(unsigned char leds, uint8_t shift) {
  // The KG_ values are bit numbers, not masks: with KG_CTRL at 2, a state of 0x04 counts as left
  // Ctrl and gives shift 0x04, held 0x01.
  const auto down = [shift](int bit) { return (shift & (1 << bit)) != 0; };
  // A side the console does not tell is the left one.
  const bool left_shift = down(KG_SHIFTL) || (down(KG_SHIFT) && !down(KG_SHIFTR));
  const bool right_shift = down(KG_SHIFTR);
  const bool left_ctrl = down(KG_CTRLL) || (down(KG_CTRL) && !down(KG_CTRLR));
  const bool right_ctrl = down(KG_CTRLR);
  const bool left_alt = down(KG_ALT);
  const bool right_alt = down(KG_ALTGR);
  KeyboardFlags f;
  f.shift = static_cast<uint8_t>(
      ((leds & LED_CAP) ? 0x40 : 0) | ((leds & LED_NUM) ? kNumLockBit : 0) |
      ((leds & LED_SCR) ? 0x10 : 0) | ((left_alt || right_alt) ? 0x08 : 0) |
      ((left_ctrl || right_ctrl) ? 0x04 : 0) | (left_shift ? 0x02 : 0) | (right_shift ? 0x01 : 0));
  f.held = static_cast<uint8_t>((left_ctrl ? 0x01 : 0) | (left_alt ? 0x02 : 0));
  f.right = static_cast<uint8_t>((right_ctrl ? 0x04 : 0) | (right_alt ? 0x08 : 0));
  return f;
}

bool ConsoleKeyboard::read(int fd, uint8_t num_lock, KeyboardFlags& flags) {
  unsigned char leds = 0;
  if (ioctl(fd, KDGKBLED, &leds) != 0) return false;
  const uint8_t wanted = num_lock & kNumLockBit;
  // Compared with the last result, not with the light: a Num Lock pressed on the keyboard stays
  // while the caller's byte is unchanged.
  if (wanted != num_lock_) {
    leds = static_cast<unsigned char>(wanted ? (leds | LED_NUM) : (leds & ~LED_NUM));
    ioctl(fd, KDSKBLED, static_cast<unsigned long>(leds & 0x07));
  }
  char state[1] = {6};  // TIOCLINUX subcode 6: the shift state
  uint8_t shift = 0;
  // If this fails, shift stays 0 and the lock lights are still reported.
  if (ioctl(fd, TIOCLINUX, state) == 0) shift = static_cast<uint8_t>(state[0]);
  flags = console_keyboard_flags(leds, shift);
  num_lock_ = flags.shift & kNumLockBit;
  return true;
}

}  // namespace kestro::platform::terminal
