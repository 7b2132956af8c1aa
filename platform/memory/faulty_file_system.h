// Faults for the tests of the file services: any one system call of theirs made to fail, as a
// full disk, a refused permission or a broken disk does, or made the moment the program ends.
#pragma once

namespace kestro::platform::memory {

enum class Fault {
  none,
  no_space,     // ENOSPC
  permission,   // EACCES
  io_error,     // EIO
  end_program,  // SIGTERM, as if the user's session ended right there
  kill,         // SIGKILL: the program ends there without a chance to clear up
};

// From now on every call of the file services is counted from 1, and the one numbered at fails
// with fault (at 0: none fails; they are only counted).
void inject_fault(int at, Fault fault);
// How many calls have been counted since inject_fault.
int file_calls();
// The real system calls again.
void remove_fault();

}  // namespace kestro::platform::memory
