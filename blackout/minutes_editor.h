// The dialog that asks for the idle minutes before the blackout screen (Alt-B). A new value
// holds at once and goes into the settings file; Esc or an empty answer changes nothing.
#pragma once

#include "blackout/blackout_context.h"

namespace kestro::blackout {

void edit_blackout_minutes(const BlackoutContext& shell);

}  // namespace kestro::blackout
