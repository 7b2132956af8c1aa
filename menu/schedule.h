// Scheduled start: the choice whose weekday and second have come is run as if it was picked.
#pragma once

#include <cstdint>

namespace kestro::menu {

// Compares the clock with every choice's schedule, page by page. 0: none matched; 1: the matched
// choice's run ended in a reload. A matched choice that is launched does not return.
uint8_t check_schedule();

// A schedule starts its choice once for its second: the second a choice was started for is
// handed on to the menu that its batch starts again, which then starts nothing in that second.
void take_served_second();

}  // namespace kestro::menu
