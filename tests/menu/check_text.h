// The checker's reports as the tests compare them: "LINE: error: message" or
// "LINE: warning: message", a line each.
#pragma once

#include <string>
#include <vector>

#include "menu/menu_check.h"

namespace kestro::testing {

inline std::string report_lines(const std::vector<menu::CheckReport>& reports) {
  std::string text;
  for (const auto& r : reports) {
    text += std::to_string(r.line) +
            (r.severity == menu::CheckSeverity::error ? ": error: " : ": warning: ") + r.message +
            "\n";
  }
  return text;
}

}  // namespace kestro::testing
