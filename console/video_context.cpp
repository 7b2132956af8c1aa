/*
 * Gives the shared video context and status byte their one definition.
 */
#include "console/video.h"

namespace kestro::console {

VideoContext video;
uint8_t tk_status = 0;

}  // namespace kestro::console
