// A program's options as getopt reads them: clusters of letters (-lc, -qec), letters and long
// names that take a value (the rest of the word or the next word), "--", and, for the programs
// that allow it, options among the other words. The reading says which words are options, which
// are their values, and which are the program's operands.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/batch/command_roles.h"

namespace kestro::platform {

inline constexpr size_t kNoWord = static_cast<size_t>(-1);

struct OptionTable {
  const char* flags;               // letters without a value
  const char* with_value;          // letters whose value is the rest of the word or the next word
  const char* optional_value = "";  // letters whose value, if any, is the rest of the word
  char code_letter = '\0';         // the letter whose value is a command text (-c)
  std::initializer_list<const char*> long_flags = {};
  std::initializer_list<const char*> long_with_value = {};
  const char* long_code = nullptr;  // the long name whose value is a command text
  bool permutes = false;            // options may follow the operands, up to "--"
  bool lone_dash_is_flag = false;   // "-" is an option (su's login)
};

struct OptionReading {
  bool unfollowed = false;  // a word that may be an option is not known or not understood
  bool target_found = false;  // the target is an option or a value: its role is role
  WordRole role = WordRole::data;
  std::vector<size_t> operands;  // the words that are no option, in order (the target too)
  size_t double_dash = kNoWord;
  std::string letters;  // the letters given, long names by their letter where they have one
};

// Reads the options of the command named by words[i], up to the target (or to limit, or the end
// when target is kNoWord). first is the target's first character, as command_roles takes it.
OptionReading read_options(const std::vector<CommandWord>& words, size_t i, size_t limit,
                           size_t target, char first, const OptionTable& table);

}  // namespace kestro::platform
