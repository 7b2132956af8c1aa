/*
 * Defines the one record that the header's references, such as video, alias.
 */
#include "toolkit/toolkit_state.h"

namespace kestro::toolkit {

ToolkitState toolkit_state;

}  // namespace kestro::toolkit
