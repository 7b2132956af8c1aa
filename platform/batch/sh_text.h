// How a text is written into a POSIX shell command so that the shell reads it back unchanged,
// in each of the places where it can stand: a word of its own, single or double quotes, the word
// of a parameter expansion, a here-document, the text of a backquoted command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestro::platform {

// Where a text stands as the shell reads it.
enum class Quoting : uint8_t {
  word,          // unquoted: a word of its own, or part of one
  single,        // inside '...'
  dquote,        // inside "..."
  dquote_param,  // the word of "${name:-...}", inside double quotes
  heredoc,       // a here-document whose delimiter is not quoted
  literal,       // a here-document with a quoted delimiter: taken as it stands
  backquote,     // the command text between backquotes, which gets one more level of backslashes
  number,        // arithmetic: only a number reads back as itself
  param_operand,  // the pattern or string of bash's ${x/.../...}, ${x^...}: plain, without "/"
  unknown,       // no one can tell: only plain characters are safe
};

// One shell's reading of the place, with what the text of the menu author left just before it:
// a backslash that would take the first character, or a "$" that would make it an expansion.
struct TextPlace {
  Quoting quoting = Quoting::word;
  bool after_backslash = false;
  bool after_dollar = false;
  bool after_name = false;  // a "$name" of the author's, which a name character would go on
  // An empty text still has to stand there as '': it is a word the command counts, or it keeps
  // apart what the author wrote on either side of it.
  bool keep_empty = false;
};

// Characters that no shell does anything with in any context: letters, digits, . _ - / + , @ :
// and characters beyond ASCII written as UTF-8.
bool plain_text(std::string_view text);

// A decimal number that arithmetic reads as itself: 0, or digits without a leading zero.
bool arithmetic_number(std::string_view text);

// The text as it must be written at place so that the shell reads exactly text there; nothing
// when that cannot be done.
std::optional<std::string> written_for(std::string_view text, const TextPlace& place);

// The text inside single quotes: one word of the shell, read back unchanged.
std::string sh_word(std::string_view text);
// A command substitution, on one line, whose output is the text (lines and all) without its
// trailing line ends: printf with the text as its format, every \ and % escaped.
std::string sh_one_line_text(std::string_view text);

}  // namespace kestro::platform
