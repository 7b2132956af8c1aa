#include "platform/terminal/terminal_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/batch/command_interpreter.h"
#include "platform/terminal/terminal_signals.h"

namespace kestro::platform::terminal {

namespace {

// How long after the start-up questions their answers may still come: more than a slow
// network's round trip.
constexpr int kAnswerPatienceMs = 1000;
constexpr uint8_t kNumLockBit = 0x20;
// How long a login shell that cannot go on leaves its message up, unless a key ends it sooner.
constexpr int kLoginPauseSeconds = 10;
// The kitty keyboard protocol: modifier keys as events, every key as a sequence with its text,
// event types. Put on the terminal's stack of modes; the reset takes it off.
constexpr const char* kKittyOn = "\x1b[>27u";

int64_t ms_to_next_second() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return 1000 - now.tv_nsec / 1'000'000;
}

}  // namespace

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

ReadWait read_wait(int64_t now_ms, int64_t until_ms, int64_t settle_ms) {
  int64_t wait = until_ms < 0 ? -1 : std::max<int64_t>(0, until_ms - now_ms);
  if (settle_ms >= 0) {
    const int64_t settle_wait = std::max<int64_t>(0, settle_ms - now_ms);
    wait = wait < 0 ? settle_wait : std::min(wait, settle_wait);
  }
  return ReadWait{static_cast<int>(std::min<int64_t>(wait, 60'000)),
                  until_ms >= 0 && now_ms >= until_ms};
}

// Terminals send UTF-8 unless the locale names another encoding of their text; a plain ASCII
// locale (C, POSIX) says nothing about the terminal.
TerminalMachine::TerminalMachine(const TerminalOptions& options)
    : options_(options),
      decoder_(DecoderOptions{options.esc_timeout_ms, options.glyphs != GlyphSet::latin1}) {
  caps_.glyphs = options.glyphs;
  if (!take_terminal()) return;
  if (caps_.colours == ColourDepth::monochrome) set_video_mode(kMonoMode);
}

TerminalMachine::~TerminalMachine() {
  put_back();
  if (fd_ >= 0) close(fd_);
}

bool TerminalMachine::take_terminal() {
  // Taken from the environment first, so that nothing the program starts sees it.
  const std::string handed = handed_on(kTerminalFactsVariable);
  if (!isatty(STDOUT_FILENO)) return no_terminal("standard output is not a terminal");
  if (options_.term.empty()) return no_terminal("TERM is not set");
  if (!options_.names_a_terminal()) return no_terminal("TERM is " + options_.term);
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return no_terminal(std::string("the terminal cannot be opened: ") + strerror(errno));
  if (tcgetattr(fd, &saved_) != 0) {
    const int error = errno;
    close(fd);
    return no_terminal(std::string("the terminal's modes cannot be read: ") + strerror(error));
  }
  fd_ = fd;
  if (!probe_terminal_caps(options_.term.c_str(), fd_, caps_) || options_.colour_terminal) {
    caps_.colours = ColourDepth::sixteen;
  }
  if (options_.no_colour) caps_.colours = ColourDepth::monochrome;
  caps_.bright_backgrounds = options_.bright_backgrounds;
  caps_.linux_console = is_linux_console(fd_);
  mouse_on_ = caps_.mouse && options_.mouse;
  install_signal_handlers();
  // The Linux console is not asked: it would show the parts of the questions it does not know.
  place_ = terminal_place(fd_, options_.term);
  bool ask = false;
  if (!caps_.linux_console) {
    if (const std::optional<TerminalFacts> facts = terminal_facts_for(handed, place_)) {
      kitty_ = facts->kitty_keyboard;
      sync_ = facts->synchronized_output;
      if (kitty_) decoder_.assume_kitty();
    } else {
      ask = true;
    }
  }
  caps_.synchronized_output = sync_;
  writer_ = std::make_unique<FrameWriter>(caps_);
  read_size();
  enter_modes(ask);
  return true;
}

bool TerminalMachine::no_terminal(std::string reason) {
  no_terminal_reason_ = std::move(reason);
  return false;
}

void TerminalMachine::prepare_reset() {
  reset_.clear();
  if (kitty_) reset_ += "\x1b[<u";
  if (mouse_on_) reset_ += "\x1b[?1006l\x1b[?1015l\x1b[?1002l\x1b[?1000l\x1b[?1004l";
  reset_ += "\x1b[?2004l";
  if (sync_) reset_ += "\x1b[?2026l";
  if (caps_.line_drawing) reset_ += caps_.exit_line_drawing;
  reset_ += "\x1b[0m";
  reset_ += caps_.cursor_default;
  reset_ += "\x1b[?7h\x1b[?25h";
  if (!caps_.linux_console) reset_ += "\x1b[?1036r\x1b[?1049l";
  arm_restore(fd_, saved_, reset_, active_);
}

void TerminalMachine::enter_modes(bool ask) {
  raw_ = saved_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                         ICRNL | IXON | IXOFF);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  active_ = true;
  prepare_reset();
  tcsetattr(fd_, TCSANOW, &raw_);
  std::string enter;
  // xterm sends Alt-letter as an eight-bit character unless told to send Esc and the letter;
  // its own setting is saved first and given back on the way out.
  if (!caps_.linux_console) enter += "\x1b[?1049h\x1b[?1036s\x1b[?1036h";
  if (caps_.glyphs != GlyphSet::utf8) enter += caps_.enable_line_drawing;
  enter += "\x1b[?7l\x1b[?25l\x1b[?2004h";
  if (mouse_on_) enter += "\x1b[?1000h\x1b[?1002h\x1b[?1015h\x1b[?1006h\x1b[?1004h";
  if (kitty_) enter += kKittyOn;
  if (ask) {
    // Does the terminal speak the kitty keyboard protocol, synchronized output? The device
    // attributes, which every terminal answers, come last and end the questions.
    enter += "\x1b[?u\x1b[?2026$p\x1b[c";
    answers_due_ = true;
    answers_until_ = monotonic_ms() + kAnswerPatienceMs;
    decoder_.await_answers(answers_until_);
  }
  write_all(enter);
}

void TerminalMachine::read_size() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  if (writer_ && window_fits(rows_, columns_)) writer_->set_window(rows_, columns_);
}

void TerminalMachine::write_all(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size() && !terminal_gone_) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      terminal_gone_ = true;
    }
  }
}

void TerminalMachine::handle_wakeups() {
  const Wakeups w = take_wakeups();
  bool resized = w.resized;
  if (w.continued && active_ && take_stopped()) {
    enter_modes(false);
    resized = true;
  }
  if (resized && active_) {
    read_size();
    small_shown_ = false;
    writer_->invalidate();
    present();
  }
}

void TerminalMachine::present() {
  if (!active_ || !writer_) return;
  if (!window_fits(rows_, columns_)) {
    if (small_shown_) return;
    std::string message = "Please enlarge the window to 80 x 24";
    if (static_cast<int>(message.size()) > columns_) message.resize(columns_);
    std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[";
    out += std::to_string(rows_ / 2 + 1) + ";" +
           std::to_string((columns_ - static_cast<int>(message.size())) / 2 + 1) + "H";
    out += message;
    write_all(out);
    small_shown_ = true;
    writer_->invalidate();
    return;
  }
  write_all(writer_->update(frame_of(*this)));
}

bool TerminalMachine::apply_events(bool keep_keys) {
  mouse_moved_ = false;
  for (const InputEvent& e : decoder_.take_events()) {
    switch (e.type) {
      case InputEvent::Type::key:
        if (!keep_keys) break;
        // Typed while the screen cannot be shown, a key would act on what nobody sees: it is
        // dropped, and the bell says so.
        if (small_shown_) {
          write_all("\a");
        } else {
          held_keys_.push_back(e.word);
        }
        break;
      case InputEvent::Type::mouse:
        // A press outside the screen (on the black around it, or with no screen shown) is on
        // nothing.
        if (e.pressed && (small_shown_ || (e.row > 0 && !writer_->layout().contains(
                                                             e.row - 1, e.column - 1)))) {
          break;
        }
        mouse_.apply(e);
        mouse_moved_ = true;
        break;
      case InputEvent::Type::focus_lost:
        mouse_.apply(e);
        mouse_moved_ = true;
        break;
      case InputEvent::Type::flags:
        flags_reported_ = true;
        store_flags(e.flags);
        break;
      // Answers count only while the questions are open: the menu that was handed the facts
      // asked nothing, and a late answer to its predecessor changes nothing.
      case InputEvent::Type::kitty_reply:
        if (answers_due_ && !kitty_) {
          kitty_ = true;
          if (active_) write_all(kKittyOn);
          prepare_reset();
        }
        break;
      case InputEvent::Type::sync_reply:
        if (answers_due_) {
          sync_ = e.value == 1;
          caps_.synchronized_output = sync_;
          writer_->set_synchronized_output(sync_);
          prepare_reset();
        }
        break;
      case InputEvent::Type::device_reply: answers_due_ = false; break;
    }
  }
  return keep_keys && release_held_keys();
}

bool TerminalMachine::release_held_keys() {
  bool stored = false;
  while (!held_keys_.empty() && store_keystroke(held_keys_.front())) {
    held_keys_.pop_front();
    stored = true;
  }
  return stored;
}

// The flag bytes as the terminal reports them; the Insert bit stays the program's.
void TerminalMachine::store_flags(const KeyboardFlags& f) {
  set_bios_byte(kShiftFlags, static_cast<uint8_t>((bios_byte(kShiftFlags) & 0x80) | f.shift));
  set_bios_byte(kShiftFlags2, static_cast<uint8_t>((bios_byte(kShiftFlags2) & ~0x03) | f.held));
  set_bios_byte(kKeyboardFlags3,
                static_cast<uint8_t>((bios_byte(kKeyboardFlags3) & ~0x0C) | f.right));
}

// The Linux console tells the shift and lock state through its keyboard ioctls; another terminal
// only where it reports them, and without a report the flags stay 0 rather than show a state
// nobody measured.
void TerminalMachine::update_flags() {
  if (!caps_.linux_console) {
    if (!flags_reported_) store_flags(KeyboardFlags{});
    return;
  }
  KeyboardFlags f;
  if (console_keyboard_.read(fd_, bios_byte(kShiftFlags) & kNumLockBit, f)) store_flags(f);
}

bool TerminalMachine::pump(int64_t until_ms) {
  bool stored = release_held_keys();
  for (;;) {
    ReadWait wait = read_wait(monotonic_ms(), until_ms, decoder_.deadline());
    if (stored) wait.timeout_ms = 0;  // held keys are there to be read: only take what else has come
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, wait.timeout_ms);
    if (ready > 0 && (fds[1].revents & POLLIN)) handle_wakeups();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char bytes[4096];
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n > 0) {
        decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)), monotonic_ms());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal hung up and nothing can reach the user any more.
        terminal_gone_ = true;
        disarm_restore();
        active_ = false;
        std::_Exit(1);
      }
    }
    const int64_t now = monotonic_ms();
    decoder_.expire(now);
    stored |= apply_events(true);
    // A button report ends a wait that may end early: the loop that waits looks at buttons.
    if (stored || (mouse_moved_ && until_ms >= 0)) break;
    if (read_wait(now, until_ms, decoder_.deadline()).over) break;
  }
  update_flags();
  return stored;
}

void TerminalMachine::fill_keyboard(KeyWait wait) {
  if (!active_) {
    if (wait == KeyWait::blocking) exit_program(1);  // no key can ever come
    if (wait == KeyWait::poll) {
      timespec pause{0, static_cast<long>(ms_to_next_second()) * 1'000'000};
      nanosleep(&pause, nullptr);
    }
    return;
  }
  mouse_.next_pass();
  const int64_t now = monotonic_ms();
  switch (wait) {
    case KeyWait::none: pump(now); break;
    case KeyWait::poll: pump(now + ms_to_next_second()); break;
    case KeyWait::blocking:
      while (!pump(-1)) {
      }
      break;
  }
}

uint16_t TerminalMachine::mouse_reset() { return mouse_on_ && active_ ? 3 : 0; }

uint16_t TerminalMachine::mouse_buttons() {
  if (!active_) return 0;
  pump(monotonic_ms());
  return mouse_.mask();
}

ClockReading TerminalMachine::clock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  ClockReading r = clock_reading(now.tv_sec, local);
  r.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return r;
}

Adapter TerminalMachine::detect_adapter() {
  if (!has_terminal()) return Adapter::none;
  return caps_.colours == ColourDepth::monochrome ? Adapter::monochrome : Adapter::colour;
}

void TerminalMachine::bell() {
  if (active_) write_all("\a");
}

// On the terminal itself, never into standard output, which may be a file a script reads.
void TerminalMachine::print(const std::string& text) {
  put_back();
  if (fd_ >= 0 && !terminal_gone_) write_all(text);
}

// What the terminal sent and the program has not read is dropped, so that none of it reaches
// whoever reads the terminal next; no wait for quiet, except for an answer to the start-up
// questions that may still be on its way, which would land there too.
void TerminalMachine::settle_input() {
  held_keys_.clear();
  while (answers_due_) {
    const int64_t left = answers_until_ - monotonic_ms();
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char bytes[1024];
    const ssize_t n = read(fd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      terminal_gone_ = true;
      return;
    }
    decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)), monotonic_ms());
    apply_events(false);
  }
  tcflush(fd_, TCIFLUSH);
}

// The menu that kt.bat starts on this terminal need not ask what this one learnt.
void TerminalMachine::hand_on_facts() {
  if (caps_.linux_console || terminal_gone_) return;
  const std::string text = terminal_facts_text(TerminalFacts{kitty_, sync_}, place_);
  if (!text.empty()) hand_on(kTerminalFactsVariable, text);
}

void TerminalMachine::put_back() {
  if (!active_) return;
  active_ = false;
  const RestoreSignalsHeld held;
  disarm_restore();
  write_all(reset_);
  if (!terminal_gone_) settle_input();
  // Output already written is past the modes that are put back, all but the line's own
  // settings (character size, parity, speed): only a change of those waits for it to be sent.
  const bool same_line =
      saved_.c_cflag == raw_.c_cflag && cfgetospeed(&saved_) == cfgetospeed(&raw_);
  tcsetattr(fd_, same_line ? TCSANOW : TCSADRAIN, &saved_);
}

void TerminalMachine::leave_program(uint8_t code) {
  // The last screen stays in sight only where there is no alternate screen to leave.
  if (caps_.linux_console) present();
  hold_keyboard_signals();
  put_back();
  std::string typed;
  uint16_t word = 0;
  while (take_key(word)) typed += static_cast<char>(word & 0xFF);
  std::fflush(stdout);
  if (code != 0 && login_shell_ && !terminal_gone_) wait_for_reader(fd_, kLoginPauseSeconds);
  if (hand_over_ != nullptr && typed.size() > 1 && typed.back() == keys::kEnter.character) {
    typed.pop_back();
    hand_on_facts();
    hand_over_(typed, code);
  }
  std::exit(code);
}

void wait_for_reader(int fd, int seconds) {
  const bool own = fd < 0;
  if (own) fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    if (own && fd >= 0) close(fd);
    timespec pause{seconds, 0};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    return;
  }
  termios one_key = saved;
  one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  one_key.c_cc[VMIN] = 1;
  one_key.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &one_key);
  const int64_t until = monotonic_ms() + seconds * 1000;
  for (int64_t left = seconds * 1000; left > 0; left = until - monotonic_ms()) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
  }
  tcflush(fd, TCIFLUSH);
  tcsetattr(fd, TCSANOW, &saved);
  if (own) close(fd);
}

}  // namespace kestro::platform::terminal
