// The bottom strip's clock and keyboard status line, redrawn in full on every pass of the
// main loop's wait.
#pragma once

namespace kestro::shell {

// "Wed Jan 02 14:03:55 1991" at column 10, row 19: date, minutes and seconds from the local
// calendar time, the hour from the system clock.
void draw_clock();
// The held Ctrl, Alt or Shift key, or else the three lock states, in columns 38-53 of row 19.
void draw_status_line();

}  // namespace kestro::shell
