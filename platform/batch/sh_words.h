// The characters and words of POSIX shell text as the reader of a batch line takes them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/batch/command_roles.h"

namespace kestro::platform::sh_words {

inline bool blank(char c) { return c == ' ' || c == '\t'; }
inline bool operator_character(char c) { return c != '\0' && std::strchr(";&|<>()", c) != nullptr; }
inline bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool name_character(char c) { return name_start(c) || (c >= '0' && c <= '9'); }
inline bool special_parameter(char c) { return c != '\0' && std::strchr("@*#?-$!0123456789", c) != nullptr; }

inline bool operator_text(const std::string& s) {
  static const char* const kOperators[] = {";",  ";;",  ";&",  ";;&", "&",  "&&", "&>", "&>>",
                                           "|",  "||",  "|&",  "<",   "<<", "<<-", "<<<", "<&",
                                           "<>", "<(",  ">",   ">>",  ">&", ">|", ">(", "(",
                                           ")"};
  for (const char* op : kOperators) {
    if (s == op) return true;
  }
  return false;
}

inline bool redirection(const std::string& op) {
  return op == "<" || op == ">" || op == ">>" || op == "<>" || op == ">|" || op == "<&" ||
         op == ">&" || op == "&>" || op == "&>>";
}

// The shells run what these hold: bash -c sources the file BASH_ENV names after expanding it,
// sh -i the one ENV names, and interactive shells expand their prompts. Programs hand the
// others to sh -c: the pagers of man and git, the editors, git's ssh command, less's filters.
inline bool sets_code_variable(const std::string& raw) {
  for (const char* name : {"BASH_ENV", "ENV", "PS0", "PS1", "PS2", "PS3", "PS4", "PROMPT_COMMAND",
                           "PAGER", "MANPAGER", "GIT_PAGER", "GIT_SSH_COMMAND", "GIT_EDITOR",
                           "GIT_SEQUENCE_EDITOR", "EDITOR", "VISUAL", "LESSOPEN", "LESSCLOSE"}) {
    const size_t n = std::strlen(name);
    if (raw.compare(0, n, name) != 0) continue;
    if (raw.compare(n, 1, "=") == 0 || raw.compare(n, 2, "+=") == 0) return true;
  }
  return false;
}

// NAME= at the start of a word.
inline bool assignment(const std::string& raw) {
  if (raw.empty() || !name_start(raw[0])) return false;
  size_t i = 1;
  while (i < raw.size() && name_character(raw[i])) ++i;
  if (i < raw.size() && raw[i] == '[') {
    const size_t close = raw.find(']', i);
    if (close == std::string::npos) return false;
    i = close + 1;
  }
  return i < raw.size() && (raw[i] == '=' || (raw[i] == '+' && i + 1 < raw.size() && raw[i + 1] == '='));
}

inline bool plain_name(const std::string& raw) {
  if (raw.empty() || !name_start(raw[0])) return false;
  for (char c : raw) {
    if (!name_character(c)) return false;
  }
  return true;
}

inline bool braced_name(const std::string& raw) {
  if (raw.size() < 3 || raw.front() != '{' || raw.back() != '}' || !name_start(raw[1])) return false;
  for (size_t i = 2; i + 1 < raw.size(); ++i) {
    if (!name_character(raw[i])) return false;
  }
  return true;
}

inline bool all_digits(const std::string& raw) {
  if (raw.empty()) return false;
  for (char c : raw) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

inline constexpr int kDeepest = 4;

inline bool keyword(const std::string& w) {
  static const char* const kKeywords[] = {"if",    "then", "else", "elif",   "fi",     "do",
                                          "done",  "while", "until", "for",   "in",     "case",
                                          "esac",  "select", "function", "{", "}",     "!",
                                          "[[",    "]]",   "time", "coproc"};
  for (const char* k : kKeywords) {
    if (w == k) return true;
  }
  return false;
}

// declare -i and its kind: assigning to the variable evaluates the value as arithmetic.
inline bool gives_integer_attribute(const std::vector<CommandWord>& words) {
  if (words.empty() || !words[0].known) return false;
  const std::string& name = words[0].value;
  if (name != "declare" && name != "typeset" && name != "local" && name != "export" &&
      name != "readonly") {
    return false;
  }
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& v = words[i].value;
    // An expansion that begins the word may be -i.
    if (!words[i].known && (v.empty() || v[0] == '-' || v[0] == '+')) return true;
    if (v.size() > 1 && (v[0] == '-' || v[0] == '+') && v.find('i') != std::string::npos) return true;
  }
  return false;
}

inline bool arithmetic_test(const std::string& w) {
  return w == "-eq" || w == "-ne" || w == "-lt" || w == "-le" || w == "-gt" || w == "-ge";
}

inline void append_all(std::vector<int>& to, const std::vector<int>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace kestro::platform::sh_words
