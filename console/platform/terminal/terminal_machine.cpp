#include "console/platform/terminal/terminal_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "console/platform/terminal/terminal_signals.h"

namespace kestro::platform::terminal {

namespace {

constexpr int kReplyWaitMs = 300;   // how long start-up waits for the terminal's answers
constexpr int kDrainQuietMs = 40;   // late reports have stopped after this much silence
constexpr int kDrainLongestMs = 250;
constexpr uint8_t kNumLockBit = 0x20;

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
  if (!isatty(STDOUT_FILENO) || !options_.names_a_terminal()) return false;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return false;
  if (tcgetattr(fd, &saved_) != 0) {
    close(fd);
    return false;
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
  read_size();
  enter_modes();
  ask_terminal();
  writer_ = std::make_unique<FrameWriter>(caps_);
  return true;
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

void TerminalMachine::enter_modes() {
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
  if (kitty_) enter += "\x1b[>27u";
  write_all(enter);
}

// Asks whether the terminal speaks the kitty keyboard protocol and synchronized output; the
// device attributes answer, which every terminal gives, ends the wait. The Linux console is
// not asked: it would show the parts of the questions it does not know.
void TerminalMachine::ask_terminal() {
  if (caps_.linux_console) return;
  write_all("\x1b[?u\x1b[?2026$p\x1b[c");
  const int64_t until = monotonic_ms() + kReplyWaitMs;
  while (!replied_ && monotonic_ms() < until) pump(until, true);
  caps_.synchronized_output = sync_;
  if (kitty_) {
    // Modifier keys as events, every key as a sequence with its text, event types.
    write_all("\x1b[>27u");
  }
  prepare_reset();
}

void TerminalMachine::read_size() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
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
    enter_modes();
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
  const bool small = rows_ < kRows || columns_ < kColumns;
  if (small) {
    if (small_shown_) return;
    std::string message = "Please enlarge the window to 80 x 25";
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

bool TerminalMachine::apply_events() {
  mouse_moved_ = false;
  for (const InputEvent& e : decoder_.take_events()) {
    switch (e.type) {
      case InputEvent::Type::key:
        // Typed while the screen cannot be shown, a key would act on what nobody sees: it is
        // dropped, and the bell says so.
        if (small_shown_) {
          write_all("\a");
        } else {
          held_keys_.push_back(e.word);
        }
        break;
      case InputEvent::Type::mouse:
      case InputEvent::Type::focus_lost:
        mouse_.apply(e);
        mouse_moved_ = true;
        break;
      case InputEvent::Type::flags:
        flags_reported_ = true;
        store_flags(e.flags);
        break;
      case InputEvent::Type::kitty_reply: kitty_ = true; break;
      case InputEvent::Type::sync_reply: sync_ = e.value == 1; break;
      case InputEvent::Type::device_reply: replied_ = true; break;
    }
  }
  return release_held_keys();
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

bool TerminalMachine::pump(int64_t until_ms, bool any_input) {
  bool stored = release_held_keys();
  for (;;) {
    ReadWait wait = read_wait(monotonic_ms(), until_ms, decoder_.deadline());
    if (stored) wait.timeout_ms = 0;  // held keys are there to be read: only take what else has come
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, wait.timeout_ms);
    bool got_input = false;
    if (ready > 0 && (fds[1].revents & POLLIN)) handle_wakeups();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char bytes[4096];
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n > 0) {
        decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)), monotonic_ms());
        got_input = true;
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
    stored |= apply_events();
    // A button report ends a wait that may end early: the loop that waits looks at buttons.
    if (stored || (any_input && got_input) || (mouse_moved_ && until_ms >= 0)) break;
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
    case KeyWait::none: pump(now, false); break;
    case KeyWait::poll: pump(now + ms_to_next_second(), false); break;
    case KeyWait::blocking:
      while (!pump(-1, false)) {
      }
      break;
  }
}

uint16_t TerminalMachine::mouse_reset() { return mouse_on_ && active_ ? 3 : 0; }

uint16_t TerminalMachine::mouse_buttons() {
  if (!active_) return 0;
  pump(monotonic_ms(), false);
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

void TerminalMachine::print(const std::string& text) {
  put_back();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void TerminalMachine::drain_input() {
  const int64_t give_up = monotonic_ms() + kDrainLongestMs;
  char bytes[1024];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int64_t left = give_up - monotonic_ms();
    if (left <= 0 || poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kDrainQuietMs))) <= 0) break;
    if (read(fd_, bytes, sizeof bytes) <= 0) break;
  }
  tcflush(fd_, TCIFLUSH);
}

void TerminalMachine::put_back() {
  if (!active_) return;
  active_ = false;
  const RestoreSignalsHeld held;
  disarm_restore();
  write_all(reset_);
  if (!terminal_gone_) drain_input();
  tcsetattr(fd_, TCSADRAIN, &saved_);
}

void TerminalMachine::leave_program(uint8_t code) {
  present();
  hold_keyboard_signals();
  put_back();
  std::string typed;
  uint16_t word = 0;
  while (take_key(word)) typed += static_cast<char>(word & 0xFF);
  std::fflush(stdout);
  if (hand_over_ != nullptr && typed.size() > 1 && typed.back() == keys::kEnter.character) {
    typed.pop_back();
    hand_over_(typed, code);
  }
  std::exit(code);
}

}  // namespace kestro::platform::terminal
