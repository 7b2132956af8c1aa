// How the command reader reads the builtins of bash that take names, numbers or code.
#include "platform/batch/command_reader.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace kestro::platform::command_reading {

std::optional<CommandReading> Reader::builtin(std::string_view name, size_t i, size_t limit) {
  if (one_of(name, {"source", "."})) {
    CommandReading r = with_role(WordRole::data);
    r.code_from_input = i + 1 < words_.size() && known(i + 1) && descriptor(value(i + 1));
    r.code_from_file = i + 1 < words_.size();
    return r;
  }
  if (name == "let") return with_role(target_ != kNoWord && target_ > i ? WordRole::number : WordRole::data, false);
  if (one_of(name, {"mapfile", "readarray"})) {
    // The callback of -C gets each line read as an argument, and eval or a function may run it.
    CommandReading r = names(name, i, limit, "dnNptuCc");
    for (size_t j = i + 1; j < end_of(limit) && j < words_.size(); ++j) {
      r.code_from_input |= !known(j) || (value(j).size() > 1 && value(j)[0] == '-' &&
                                         value(j).find('C') != std::string_view::npos);
    }
    return r;
  }
  if (one_of(name, {"read", "unset", "getopts", "printf"})) return names(name, i, limit, "dnNptuCc");
  if (one_of(name, {"declare", "typeset", "local", "export", "readonly"})) return declaration(i, limit);
  if (one_of(name, {"test", "["})) return test(i, limit);
  if (one_of(name, {"compgen", "complete"})) return completion(i, limit);
  if (name == "builtin") return wrapper(i, limit, {"", {}, 0});
  return std::nullopt;
}

// read, unset, mapfile, getopts and printf -v take names of variables.
CommandReading Reader::names(std::string_view command_name, size_t i, size_t limit,
                             const char* with_argument) {
  for (size_t j = i + 1; j < end_of(limit); ++j) {
    if (is_target(j)) {
      const bool after_v = j > i + 1 && known(j - 1) && value(j - 1) == "-v";
      const bool after_a = j > i + 1 && known(j - 1) && value(j - 1) == "-a";
      if (command_name == "printf") return with_role(after_v ? WordRole::name : WordRole::data, false);
      // mapfile runs the callback of -C as a command.
      if (one_of(command_name, {"mapfile", "readarray"}) && known(j - 1) && value(j - 1) == "-C") {
        return with_role(WordRole::uncertain);
      }
      if (after_a || target_in_options()) return with_role(WordRole::name, false);
      const bool after_argument_option =
          j > i + 1 && known(j - 1) && value(j - 1).size() == 2 && value(j - 1)[0] == '-' &&
          std::strchr(with_argument, value(j - 1)[1]) != nullptr;
      return with_role(after_argument_option ? WordRole::data : WordRole::name, false);
    }
  }
  return with_role(WordRole::data, false);
}

// declare and its kind: names and name=value words; -i makes the values arithmetic, -n the
// values names.
CommandReading Reader::declaration(size_t i, size_t limit) {
  bool arithmetic = false, reference = false;
  for (size_t j = i + 1; j < end_of(limit) && j < words_.size(); ++j) {
    if (!known(j)) continue;
    const std::string_view v = value(j);
    if (v.size() < 2 || (v[0] != '-' && v[0] != '+')) continue;
    arithmetic |= v.find('i') != std::string_view::npos;
    reference |= v.find('n') != std::string_view::npos;
  }
  if (target_ == kNoWord || target_ >= limit) return with_role(WordRole::data, false);
  if (arithmetic) return with_role(WordRole::number, false);
  // A reference's value is a name too, whose subscript bash evaluates.
  if (reference) return with_role(WordRole::uncertain);
  return with_role(WordRole::name, false);
}

// test -v NAME
CommandReading Reader::test(size_t i, size_t limit) {
  if (target_ != kNoWord && target_ > i + 1 && target_ < limit && known(target_ - 1) &&
      value(target_ - 1) == "-v") {
    return with_role(WordRole::name, false);
  }
  return with_role(WordRole::data, false);
}

// compgen and complete [options] [NAME...]: bash expands the word list of -W as it expands a
// command's words, and runs the command of -C. compgen runs that command, or the function of -F,
// at once, with the word to complete among its arguments.
CommandReading Reader::completion(size_t i, size_t limit) {
  if (target_ == kNoWord || target_ <= i || target_ >= limit) return with_role(WordRole::data, false);
  const bool generates = value(i) == "compgen";
  bool runs_command = false;
  enum class Value { none, plain, text } next = Value::none;
  for (size_t j = i + 1; j < target_; ++j) {
    if (next != Value::none) {
      next = Value::none;
      continue;
    }
    if (!known(j)) return unfollowed();
    const std::string_view v = value(j);
    // Past the options come the names or the word to complete.
    if (v == "--" || v.size() < 2 || v[0] != '-') {
      if (generates && runs_command) return with_role(WordRole::uncertain);
      return with_role(WordRole::data, false);
    }
    for (size_t c = 1; c < v.size(); ++c) {
      if (std::strchr("oAGWFCXPSV", v[c]) == nullptr) continue;
      runs_command |= v[c] == 'C' || v[c] == 'F';
      if (c + 1 == v.size()) next = v[c] == 'W' || v[c] == 'C' ? Value::text : Value::plain;
      break;
    }
  }
  if (next == Value::text) return with_role(WordRole::uncertain);
  if (next == Value::plain) return with_role(WordRole::data, false);
  // Where an option may stand, a word that starts like one may be -W.
  if (first_ == '-' || first_ == kStartsWithExpansion) return with_role(WordRole::uncertain);
  if (generates && runs_command) return with_role(WordRole::uncertain);
  return with_role(first_ == kStartsWithAnswer ? WordRole::operand : WordRole::data, false);
}

}  // namespace kestro::platform::command_reading
