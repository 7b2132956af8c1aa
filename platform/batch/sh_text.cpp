#include "platform/batch/sh_text.h"

#include <cstring>

namespace kestro::platform {

namespace {

// The length of the UTF-8 sequence that starts at text[i], or 0 when none does.
size_t utf8_sequence(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t n = 0;
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A character after which a "$" of the author's would be read as an expansion.
bool starts_expansion(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_@*#?-$!{(['\"", c) != nullptr;
}

std::string escaped(std::string_view text, const char* specials) {
  std::string out;
  for (char c : text) {
    if (std::strchr(specials, c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

std::string inside_single_quotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> as_word(std::string_view text, const TextPlace& place) {
  std::string out = place.after_backslash ? "\\" : "";
  // Empty quotes end the name before the text goes on.
  if (place.after_name) out += "''";
  if (place.after_dollar) {
    // "$" then an escaped first character: the "$" stands for itself in every shell, where
    // $'...' and $"..." would be read as quoting of their own by some.
    if (text.empty()) return std::nullopt;
    out += '\\';
    out += text[0];
    text.remove_prefix(1);
  }
  if (text.empty()) {
    if (place.keep_empty && !place.after_dollar) out += "''";
    return out;
  }
  if (plain_text(text)) return out + std::string(text);
  return out + "'" + inside_single_quotes(text) + "'";
}

}  // namespace

bool plain_text(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        (c != '\0' && std::strchr("._-/+,@:", c) != nullptr)) {
      ++i;
      continue;
    }
    const size_t n = utf8_sequence(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool arithmetic_number(std::string_view text) {
  if (text.empty() || text.size() > 18) return false;
  if (text[0] == '0') return text.size() == 1;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::string> written_for(std::string_view text, const TextPlace& place) {
  const bool dollar_safe = (!place.after_dollar || (!text.empty() && !starts_expansion(text[0]))) &&
                           (!place.after_name || text.empty() || !name_character(text[0]));
  switch (place.quoting) {
    case Quoting::word:
      return as_word(text, place);
    case Quoting::single:
      return inside_single_quotes(text);
    case Quoting::dquote:
      // "$" then the end of the quotes and their start again: a "$" with nothing after it.
      return std::string(place.after_backslash ? "\\" : "") +
             (place.after_dollar || place.after_name ? "\"\"" : "") + escaped(text, "$`\"\\");
    case Quoting::dquote_param:
      // bash looks for the "}" with single quotes counted as quotes, though they stay text.
      if (!dollar_safe || text.find('\'') != std::string_view::npos) return std::nullopt;
      return std::string(place.after_backslash ? "\\" : "") + escaped(text, "$`\"\\}");
    case Quoting::heredoc:
      if (!dollar_safe) return std::nullopt;
      return std::string(place.after_backslash ? "\\" : "") + escaped(text, "$`\\");
    case Quoting::literal:
      if (text.find('\n') != std::string_view::npos) return std::nullopt;
      return std::string(text);
    case Quoting::backquote:
      // The text of the next shell in: it has placed the answer itself.
      return std::string(place.after_backslash ? "\\" : "") + escaped(text, "$`\\");
    case Quoting::number:
      if (place.after_backslash || place.after_dollar || place.after_name || !arithmetic_number(text)) {
        return std::nullopt;
      }
      return std::string(text);
    case Quoting::param_operand:
      if (text.find('/') != std::string_view::npos) return std::nullopt;
      [[fallthrough]];
    case Quoting::unknown:
      if (!plain_text(text)) return std::nullopt;
      return std::string(text);
  }
  return std::nullopt;
}

std::string sh_word(std::string_view text) { return "'" + inside_single_quotes(text) + "'"; }

std::string sh_one_line_text(std::string_view text) {
  std::string format;
  for (char c : text) {
    if (c == '\\') format += "\\\\";
    else if (c == '%') format += "%%";
    else if (c == '\n') format += "\\n";
    else format += c;
  }
  return "$(printf " + sh_word(format) + ")";
}

}  // namespace kestro::platform
