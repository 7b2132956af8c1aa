/*
 * Assigns a default-built record over the toolkit's globals, so beep_on returns to 1.
 */
#include "toolkit/reset.h"

#include "toolkit/toolkit_state.h"

namespace kestro::toolkit {

void reset_toolkit() {
  toolkit_state = {};
}

}  // namespace kestro::toolkit
