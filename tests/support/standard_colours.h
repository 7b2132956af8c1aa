// The colour header that the test menus start with: the eleven colour slots of a blue screen
// (slot 1 17h, slot 2 1Fh, slot 5 1Ah, slot 10 70h) and the colour-check byte 01h.
#pragma once

#include <string>

namespace kestro::testing {

inline const std::string kStandardColours = "17\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n70\n01\n";

}  // namespace kestro::testing
