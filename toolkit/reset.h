// The toolkit's globals back as the program starts. A new global of the toolkit is a member of
// ToolkitState (toolkit/toolkit_state.h), so that this reset covers it.
#pragma once

namespace kestro::toolkit {

void reset_toolkit();

}  // namespace kestro::toolkit
