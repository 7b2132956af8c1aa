#include "platform/batch/command_options.h"

#include <cstring>
#include <string_view>

namespace kestro::platform {

namespace {

bool listed(std::string_view v, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (v == n) return true;
  }
  return false;
}

bool has_letter(const char* letters, char c) { return c != '\0' && std::strchr(letters, c) != nullptr; }

enum class Awaits { nothing, value, code };

class Walk {
 public:
  Walk(const std::vector<CommandWord>& words, size_t target, char first, const OptionTable& table)
      : words_(words), target_(target), first_(first), table_(table) {}

  OptionReading read(size_t i, size_t limit);

 private:
  bool option_place() const {
    return reading_.double_dash == kNoWord && (table_.permutes || reading_.operands.empty());
  }
  void read_target();
  // False when the word cannot be read with certainty.
  bool read_long(std::string_view v);
  bool read_cluster(std::string_view v);

  const std::vector<CommandWord>& words_;
  size_t target_;
  char first_;
  const OptionTable& table_;
  OptionReading reading_;
  Awaits awaits_ = Awaits::nothing;
};

void Walk::read_target() {
  reading_.target_found = true;
  if (awaits_ == Awaits::code) {
    // An answer that begins the command text may be empty, and the next word would take its
    // place.
    reading_.role = first_ == kStartsWithAnswer ? WordRole::option : WordRole::code;
  } else if (awaits_ == Awaits::value) {
    reading_.role = WordRole::option;
  } else if (option_place() && (first_ == '-' || first_ == kStartsWithExpansion)) {
    reading_.role = WordRole::option;  // it may be an option, -c too
  } else if (option_place() && first_ == kStartsWithAnswer && reading_.operands.empty()) {
    reading_.role = WordRole::option;  // an empty answer would let the next word take its place
  } else if (option_place() && first_ == kStartsWithAnswer) {
    reading_.role = WordRole::operand;
    reading_.operands.push_back(target_);
  } else {
    reading_.target_found = false;
    reading_.operands.push_back(target_);
  }
}

bool Walk::read_long(std::string_view v) {
  const size_t equals = v.find('=');
  const std::string_view name = v.substr(0, equals);
  const bool value_given = equals != std::string_view::npos;
  if (table_.long_code != nullptr && name == table_.long_code) {
    reading_.letters += table_.code_letter;
    if (!value_given) awaits_ = Awaits::code;
    return true;
  }
  if (listed(name, table_.long_with_value)) {
    if (!value_given) awaits_ = Awaits::value;
    return true;
  }
  return !value_given && listed(name, table_.long_flags);
}

bool Walk::read_cluster(std::string_view v) {
  for (size_t k = 1; k < v.size(); ++k) {
    const char c = v[k];
    reading_.letters += c;
    if (has_letter(table_.flags, c)) continue;
    if (has_letter(table_.optional_value, c)) return true;
    const bool code = c == table_.code_letter && c != '\0';
    if (!code && !has_letter(table_.with_value, c)) return false;
    if (k + 1 == v.size()) awaits_ = code ? Awaits::code : Awaits::value;
    return true;
  }
  return true;
}

OptionReading Walk::read(size_t i, size_t limit) {
  const size_t end = target_ == kNoWord ? words_.size() : limit;
  for (size_t j = i + 1; j < end; ++j) {
    if (j == target_) {
      read_target();
      return reading_;
    }
    if (j >= words_.size()) break;
    if (awaits_ != Awaits::nothing) {
      awaits_ = Awaits::nothing;
      continue;
    }
    const bool in_options = option_place();
    if (!words_[j].known) {
      if (in_options) {
        reading_.unfollowed = true;
        return reading_;
      }
      reading_.operands.push_back(j);
      continue;
    }
    const std::string_view v = words_[j].value;
    if (in_options && v == "--") {
      reading_.double_dash = j;
      continue;
    }
    if (in_options && v == "-" && table_.lone_dash_is_flag) continue;
    if (!in_options || v.size() < 2 || v[0] != '-') {
      reading_.operands.push_back(j);
      continue;
    }
    if (!(v[1] == '-' ? read_long(v) : read_cluster(v))) {
      reading_.unfollowed = true;
      return reading_;
    }
  }
  return reading_;
}

}  // namespace

OptionReading read_options(const std::vector<CommandWord>& words, size_t i, size_t limit,
                           size_t target, char first, const OptionTable& table) {
  Walk walk(words, target, first, table);
  return walk.read(i, limit);
}

}  // namespace kestro::platform
