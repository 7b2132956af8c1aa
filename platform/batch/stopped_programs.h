// A closed batch never waits for a program that has stopped: a watcher outside the terminal's
// session continues every process of the batch's process group that stops, for as long as the
// batch's shell runs there.
#pragma once

#include <sys/types.h>

namespace kestro::platform {

// Starts the watcher for the batch that this process is about to become (by exec).
void watch_for_stopped_programs();

// Continues the stopped processes of the process group; how many there were.
int continue_stopped_processes(pid_t group);

}  // namespace kestro::platform
