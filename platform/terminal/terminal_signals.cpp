#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_files.h"

namespace kestro::platform::terminal {

namespace {

// Everything a signal handler needs to put the terminal back.
struct RestoreState {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  char reset[512] = {};
  size_t reset_length = 0;
  int wake_read = -1, wake_write = -1;
  volatile sig_atomic_t stopped = 0;
};
RestoreState restore_state;

// Every signal whose default action ends the program, apart from SIGPIPE (ignored) and
// SIGKILL and SIGSTOP (no handler can run).
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,  SIGSEGV,   SIGBUS,
                                 SIGFPE,  SIGILL,  SIGABRT, SIGSYS,  SIGTRAP,   SIGXCPU,
                                 SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr char kWakeResize = 'W', kWakeContinue = 'C';

bool restore_from_signal() {
  if (!restore_state.active) return false;
  restore_state.active = 0;
  ssize_t ignored = write(restore_state.fd, restore_state.reset, restore_state.reset_length);
  (void)ignored;
  tcsetattr(restore_state.fd, TCSANOW, &restore_state.saved);
  return true;
}

void wake(char why) {
  if (restore_state.wake_write < 0) return;
  ssize_t ignored = write(restore_state.wake_write, &why, 1);
  (void)ignored;
}

void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  // What the terminal sent and nobody read would land in the user's shell.
  if (restore_from_signal()) tcflush(restore_state.fd, TCIFLUSH);
  // A file being replaced keeps its old contents, and nothing of the new is left beside it.
  remove_temporary_files();
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  wake(kWakeResize);
  errno = saved_errno;
}

// A stop from outside (Ctrl-Z is a key here): the user's shell gets its terminal back, and
// the next wake-up takes it again.
void on_stop(int) {
  const int saved_errno = errno;
  if (restore_state.active) {
    restore_from_signal();
    restore_state.stopped = 1;
  }
  raise(SIGSTOP);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  wake(kWakeContinue);
  errno = saved_errno;
}

void install_handler(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | flags;
  sigaction(sig, &action, nullptr);
}

// The stack of the fatal signals' handler.
alignas(16) char signal_stack[64 * 1024];

}  // namespace

void install_signal_handlers() {
  if (restore_state.wake_read < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      restore_state.wake_read = fds[0];
      restore_state.wake_write = fds[1];
    }
  }
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  const bool own_stack = sigaltstack(&stack, nullptr) == 0;
  for (int sig : kFatalSignals) install_handler(sig, on_fatal_signal, own_stack ? SA_ONSTACK : 0);
  install_handler(SIGWINCH, on_resize);
  install_handler(SIGTSTP, on_stop);
  install_handler(SIGCONT, on_continue);
  signal(SIGPIPE, SIG_IGN);
}

void arm_restore(int fd, const termios& saved, const std::string& reset, bool armed) {
  // A late answer of the terminal changes the way back while the menu runs: a signal that came
  // in the middle would find it disarmed and leave the terminal raw, so it waits for the end.
  sigset_t fatal, previous;
  sigemptyset(&fatal);
  for (int sig : kFatalSignals) sigaddset(&fatal, sig);
  sigprocmask(SIG_BLOCK, &fatal, &previous);
  restore_state.active = 0;
  restore_state.fd = fd;
  restore_state.saved = saved;
  restore_state.reset_length = std::min(reset.size(), sizeof restore_state.reset);
  std::memcpy(restore_state.reset, reset.data(), restore_state.reset_length);
  restore_state.active = armed ? 1 : 0;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void disarm_restore() { restore_state.active = 0; }

int wake_fd() { return restore_state.wake_read; }

Wakeups take_wakeups() {
  Wakeups w;
  char why[32];
  ssize_t n = 0;
  while ((n = read(restore_state.wake_read, why, sizeof why)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      w.resized |= why[i] == kWakeResize;
      w.continued |= why[i] == kWakeContinue;
    }
  }
  return w;
}

bool take_stopped() {
  if (!restore_state.stopped) return false;
  restore_state.stopped = 0;
  return true;
}

void hold_keyboard_signals() {
  sigset_t keys;
  sigemptyset(&keys);
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) sigaddset(&keys, sig);
  sigprocmask(SIG_BLOCK, &keys, nullptr);
}

RestoreSignalsHeld::RestoreSignalsHeld() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kFatalSignals) sigaddset(&block, sig);
  sigaddset(&block, SIGTSTP);
  sigprocmask(SIG_BLOCK, &block, &previous_);
}

RestoreSignalsHeld::~RestoreSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace kestro::platform::terminal
