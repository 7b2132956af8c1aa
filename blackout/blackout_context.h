// What the idle screen and its two dialogs use of the shell that owns them. The shell's slot
// functions fill it in and hand it down, so that nothing here reaches up into the shell.
#pragma once

#include <cstdint>

namespace kestro::blackout {

struct BlackoutContext {
  uint8_t* screen_save_buffer;  // the shell's 4000-byte screen buffer: the menu waits there
  int32_t* idle_start;          // calendar seconds at which the current idle period began
  // Sets the blackout minutes from a text of one or two characters and stores them in the
  // settings file.
  void (*save_blackout_minutes)(const char* text);
  // kestro starts a new idle period as the minutes dialog closes; kestro2's main loop does that
  // itself on the way back to the menu.
  bool minutes_editor_restarts_idle;
};

}  // namespace kestro::blackout
