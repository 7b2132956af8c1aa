// The command interpreter that takes over when the program ends with keys typed for it.
#pragma once

#include <cstdint>
#include <string>

namespace kestro::platform {

// With the menu's Esc switched off the batch is closed: keys typed while it runs stop the
// program it runs, never the batch itself, so that its last line brings the menu back.
void set_closed_batch(bool closed);
// Neither closed nor anything handed on, as the program starts.
void reset_command_interpreter();

// A value the batch's shell gets in its environment, which the program, started again by the
// batch, reads back as it starts: what one run of the menu tells the next.
void hand_on(const char* name, const std::string& value);
// The value handed on by the run before, removed from the environment; empty when none.
std::string handed_on(const char* name);

// The program was started by a batch line that names a batch file, to run that file.
bool chained_batch_asked();
// Runs that batch file (found in the working directory, else along PATH, names in any letter
// case) with the POSIX shell in place of this program.
[[noreturn]] void run_chained_batch(int argc, char** argv);

// Closes every descriptor from lowest up: in one call where the kernel has close_range, else
// those /proc/self/fd lists, else each one up to the open-files limit. A way other than best
// starts at that fallback.
enum class ClosingWay { best, listing, each };
void close_descriptors_from(int lowest, ClosingWay way = ClosingWay::best);

// Runs the batch file that the typed line names (KT: kt.bat in the working directory) with the
// POSIX shell in place of this program; what was typed while the menu handed over is dropped.
[[noreturn]] void run_command_interpreter(const std::string& typed_line, uint8_t exit_code);

}  // namespace kestro::platform
