// The Linux console's keyboard, through its ioctls: whether a terminal is the console, its shift
// state and lock lights as the BIOS flag bytes hold them, and the Num Lock light set when the
// program changes Num Lock in the flag byte.
#pragma once

#include <cstdint>

#include "platform/terminal/key_decoder.h"

namespace kestro::platform::terminal {

bool is_linux_console(int fd);

// The flag bytes for the console's lock lights (its LED bits) and shift state (its KG_ bits).
KeyboardFlags console_keyboard_flags(unsigned char leds, uint8_t shift_state);

class ConsoleKeyboard {
 public:
  // Reads the console's flags, after switching its Num Lock light when num_lock (the flag
  // byte's Num Lock bit) differs from the state last read; false when the console does not
  // answer.
  bool read(int fd, uint8_t num_lock, KeyboardFlags& flags);

 private:
  uint8_t num_lock_ = 0;
};

}  // namespace kestro::platform::terminal
