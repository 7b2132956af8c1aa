// The terminal back-end: the emulated PC shown on, and fed from, a real POSIX terminal.
//
// TerminalMachine is the one owner of the terminal. It opens the controlling terminal, saves
// its modes and switches to raw input (Ctrl-C, Ctrl-Z and Ctrl-\ are keys), the alternate
// screen, mouse reporting and bracketed paste; put_back restores all of it, is safe to call
// twice, and a signal handler does the same from prepared bytes on SIGTERM, SIGHUP, SIGQUIT,
// SIGINT and crashes (terminal_signals.h). Without a terminal (standard output not a terminal,
// TERM unset or "dumb") it reports no adapter and writes its messages to standard output.
//
// What the terminal can do beyond terminfo (the kitty keyboard protocol, synchronized output)
// it is asked at start-up, and nothing waits for the answers: they are applied as they come in
// with the keys. What was learnt is handed on to the menu that kt.bat starts again
// (terminal_facts.h), which then asks nothing.
#pragma once

#include <termios.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/pc/machine.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/linux_console.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_facts.h"
#include "platform/terminal/terminal_options.h"

namespace kestro::platform::terminal {

// What runs after the program ends with keys typed into the BIOS buffer (the line, without its
// Enter, and the exit code).
using HandOver = void (*)(const std::string& typed_line, uint8_t exit_code);

class TerminalMachine final : public Machine {
 public:
  explicit TerminalMachine(const TerminalOptions& options = read_terminal_options());
  ~TerminalMachine() override;

  bool has_terminal() const { return fd_ >= 0; }
  // Why there is no terminal to draw on, when there is none.
  const std::string& no_terminal_reason() const { return no_terminal_reason_; }
  // Started as a login shell: an end with a failure waits for a key, at most ten seconds, so
  // that its message can be read and getty does not start the login again at once.
  void set_login_shell(bool login) { login_shell_ = login; }
  void set_hand_over(HandOver hand_over) { hand_over_ = hand_over; }
  // Puts the terminal back as it was found; nothing is drawn after that.
  void put_back();
  const TerminalCaps& caps() const { return caps_; }

  void fill_keyboard(KeyWait wait) override;
  uint16_t mouse_reset() override;
  uint16_t mouse_buttons() override;
  ClockReading clock() override;
  Adapter detect_adapter() override;
  std::string no_adapter_reason() const override { return no_terminal_reason_; }
  void bell() override;
  void print(const std::string& text) override;
  void present() override;

 protected:
  void leave_program(uint8_t code) override;

 private:
  bool take_terminal();
  bool no_terminal(std::string reason);  // false, with the reason kept
  void enter_modes(bool ask);
  void prepare_reset();
  // Reads and decodes input until a key is stored or until_ms.
  bool pump(int64_t until_ms);
  // keep_keys false: keys are dropped, as the terminal is being put back.
  bool apply_events(bool keep_keys);
  bool release_held_keys();
  void handle_wakeups();
  void read_size();
  void store_flags(const KeyboardFlags& flags);
  void update_flags();
  void write_all(const std::string& bytes);
  void settle_input();
  void hand_on_facts();

  TerminalOptions options_;
  int fd_ = -1;
  bool active_ = false;
  bool terminal_gone_ = false;
  termios saved_{};
  termios raw_{};
  std::string reset_;  // the bytes that put the terminal back
  TerminalCaps caps_;
  std::unique_ptr<FrameWriter> writer_;
  KeyDecoder decoder_;
  MouseTracker mouse_;
  // Keys read from the terminal that the BIOS ring (15 keys) has no room for yet: a paste or fast
  // typing arrives in one read, and none of it may be lost.
  std::deque<uint16_t> held_keys_;
  bool mouse_on_ = false;
  bool mouse_moved_ = false;  // the last events changed the buttons
  bool kitty_ = false;
  bool sync_ = false;
  // The start-up questions are asked and their last answer has not come; answers that come
  // until answers_until_ are waited for before the terminal is given back.
  bool answers_due_ = false;
  int64_t answers_until_ = 0;
  TerminalPlace place_;
  bool flags_reported_ = false;  // the terminal reports shift and lock states
  ConsoleKeyboard console_keyboard_;
  int rows_ = kRows, columns_ = kColumns;
  bool small_shown_ = false;
  HandOver hand_over_ = nullptr;
  std::string no_terminal_reason_;
  bool login_shell_ = false;
};

// Waits until a key is pressed on the terminal (the controlling one when fd is -1) or the
// seconds have gone, whichever comes first; the key is taken, the terminal left as it was.
// Without any terminal it waits the seconds.
void wait_for_reader(int fd, int seconds);

// Milliseconds on the monotonic clock.
int64_t monotonic_ms();

// One read of the terminal waits for input until until_ms (-1: no limit) and no longer than
// until settle_ms, when an unfinished sequence settles (-1: none). A wait whose limit has come
// is over even with a sequence unsettled: the next read settles it.
struct ReadWait {
  int timeout_ms;  // for poll: -1 waits for input alone
  bool over;
};
ReadWait read_wait(int64_t now_ms, int64_t until_ms, int64_t settle_ms);

}  // namespace kestro::platform::terminal
