// Signals and the terminal's restore.
//
// A signal that ends the program (SIGTERM, SIGHUP, SIGQUIT, SIGINT, a crash...) puts the terminal
// back first, from bytes and modes prepared in advance, so that its handler only calls write and
// tcsetattr; it runs on a stack of its own, so that a stack overflow still does. A stop from
// outside (SIGTSTP) gives the user's shell its terminal back. A resize and a continue wake the
// reader through a pipe.
#pragma once

#include <termios.h>

#include <string>

namespace kestro::platform::terminal {

void install_signal_handlers();

// What a handler writes to fd (reset) and the modes it sets (saved) to put the terminal back;
// armed: the program holds the terminal, so that a signal must give it back.
void arm_restore(int fd, const termios& saved, const std::string& reset, bool armed);
// From now on no handler touches the terminal (it has been put back, or it is gone).
void disarm_restore();

// The read end of the wake-up pipe, for the reader's poll.
int wake_fd();
struct Wakeups {
  bool resized = false;
  bool continued = false;
};
// What woke the reader since the last look.
Wakeups take_wakeups();
// True once after a stop gave the terminal back: whoever takes it again calls this.
bool take_stopped();

// From now on Ctrl-C, Ctrl-\ and Ctrl-Z, once the terminal sends them again, wait for whoever
// the program hands over to, rather than end the program before it has.
void hold_keyboard_signals();

// Holds off every signal that would put the terminal back (and SIGTSTP) while the program does
// so itself.
class RestoreSignalsHeld {
 public:
  RestoreSignalsHeld();
  ~RestoreSignalsHeld();
  RestoreSignalsHeld(const RestoreSignalsHeld&) = delete;
  RestoreSignalsHeld& operator=(const RestoreSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace kestro::platform::terminal
