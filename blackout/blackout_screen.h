// The blackout screen: the menu hidden behind a dark screen that shows the message of
// kestro.bmf, the date and time, and how to get back, the two blocks changing places every
// minute. Scheduled choices still start meanwhile.
#pragma once

#include <cstdint>

#include "blackout/blackout_context.h"

namespace kestro::blackout {

// A key ended it and the menu screen is back as it was.
inline constexpr uint8_t kBlackoutEnded = 200;

// Runs until a key, which it consumes; the menu screen is then back and a new idle period
// starts. A scheduled choice that falls due meanwhile runs from here: when it ends in a reload
// the result is 1 and the menu screen is not put back; when it is launched the program ends.
uint8_t show_blackout(const BlackoutContext& shell);

}  // namespace kestro::blackout
