/*
 * Clears toolkit state that sits in globals and so outlasts any single call.
 */
#include "console/reset.h"

#include "console/tree_search.h"
#include "console/twin_drawing.h"
#include "console/video.h"

namespace kestro::console {

void reset_toolkit() {
  video = VideoContext{};
  tk_status = 0;
  tree_count = 0;
  bios_twins = false;
}

}  // namespace kestro::console
