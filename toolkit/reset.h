// The toolkit's globals back as the program starts: the video context, tk_status and the count
// of the last directory tree walk. A new global of the toolkit is reset here too.
#pragma once

namespace kestro::toolkit {

void reset_toolkit();

}  // namespace kestro::toolkit
