#include "toolkit/reset.h"

#include "toolkit/tree_search.h"
#include "toolkit/twin_drawing.h"
#include "toolkit/video.h"

namespace kestro::toolkit {

void reset_toolkit() {
  video = VideoContext{};
  tk_status = 0;
  tree_count = 0;
  bios_twins = false;
}

}  // namespace kestro::toolkit
