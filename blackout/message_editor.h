// The dialog that takes a new blackout message of up to three lines (Alt-M) and writes it to
// kestro.bmf, which the next blackout screen reads.
#pragma once

#include "blackout/blackout_context.h"

namespace kestro::blackout {

// The lines start empty; an empty line ends the input. The file is written in any case (Esc
// does not cancel), and left as it was when it cannot be replaced.
void edit_blackout_message(const BlackoutContext& shell);

}  // namespace kestro::blackout
