/*
 * Copies the part to keep, or the refolded letters, into a new string, so no result depends on the
 * viewed text afterwards.
 */
#include "platform/host_text.h"

#include "platform/pc/cp437.h"

namespace kestro::platform {

std::string trimmed(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  // The end stops at start, so blanks alone give an empty string.
  size_t end = text.size();
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return std::string(text.substr(start, end - start));
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

std::string uppered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

}  // namespace kestro::platform
