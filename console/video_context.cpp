#include "console/video.h"

namespace kestro::console {

VideoContext video;
uint8_t tk_status = 0;

void reset_video_context() { video = VideoContext{}; }

}  // namespace kestro::console
