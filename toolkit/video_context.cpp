/*
 * Defines the one video state and status that the toolkit's routines share.
 */
#include "toolkit/video.h"

namespace kestro::toolkit {

VideoContext video;
uint8_t tk_status = 0;

}  // namespace kestro::toolkit
