// Small helpers for text that comes from the host system: environment values, batch lines.
#pragma once

#include <string>
#include <string_view>

namespace kestro::platform {

// Without the blanks and tabs at either end, and without the carriage return of a CR LF line.
std::string trimmed(std::string_view text);

// With the letters A to Z in lower case; with a to z in upper case.
std::string lowered(std::string_view text);
std::string uppered(std::string_view text);

}  // namespace kestro::platform
