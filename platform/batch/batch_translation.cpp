#include "platform/batch/batch_translation.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/host_text.h"
#include "platform/batch/sh_reader.h"
#include "platform/batch/sh_text.h"

namespace kestro::platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

bool drive_letter_at(const std::string& s, size_t i) {
  const char c = static_cast<char>(s[i] & ~0x20);
  return i + 1 < s.size() && c >= 'A' && c <= 'Z' && s[i + 1] == ':';
}

// A batch line's relative path is taken from the directory the batch has changed to, not from
// where the program was started.
bool host_path(const std::string& dos_path, const DriveTable& drives, std::string& host) {
  DriveTable from_batch = drives;
  from_batch.working_directory.clear();
  if (!map_dos_path(dos_path, from_batch, host)) return false;
  // A relative path is found where the batch stands when the line runs, which is not known yet.
  if (!host.empty() && host[0] == '/') host = find_letter_case(host);
  if (!host.empty() && host[0] == '-') host = "./" + host;
  return true;
}

// One word as the shell would read it, made of plain characters and '...' parts; false for
// anything the shell reads otherwise (expansions, operators, more words), which then stands as
// it was written.
bool plain_word(const std::string& s, std::string& word) {
  word.clear();
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'') {
      const size_t close = s.find('\'', i + 1);
      if (close == std::string::npos) return false;
      word += s.substr(i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    // The answers' own quoting puts a quote in as '\'' ; any other backslash is a DOS one.
    if (c == '\\' && i + 1 < s.size() && s[i + 1] == '\'') {
      word += '\'';
      i += 2;
      continue;
    }
    if (blank(c)) {
      while (i < s.size() && blank(s[i])) ++i;
      return i == s.size() && !word.empty();
    }
    if (std::strchr("\"$`;&|<>()*?[]{}~#", c) != nullptr) return false;
    word += c;
    ++i;
  }
  return !word.empty();
}

bool dos_directory(const std::string& word) {
  return word.find('\\') != std::string::npos || drive_letter_at(word, 0);
}

std::string refusal(const char* message) {
  return std::string("echo ") + sh_word(message) + " >&2";
}

std::string change_directory(const std::string& argument, const std::string& original,
                             const DriveTable& drives) {
  std::string word;
  if (!plain_word(argument, word) || !dos_directory(word)) return original;
  std::string host;
  if (!host_path(word, drives, host)) return refusal("Invalid directory");
  return "cd " + sh_word(host);
}

// path=C:\;C:\MENU;C:\DOS
bool dos_search_path(const std::string& value) {
  if (value.empty()) return false;
  for (char c : value) {
    if (blank(c) || std::strchr("$'\"`&|<>()", c) != nullptr) return false;
  }
  return value.find('\\') != std::string::npos || value.find(';') != std::string::npos ||
         drive_letter_at(value, 0);
}

std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = s.find(separator, start);
    parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The directories of a path= line go in front of the search path, each once: a menu that runs
// the same choice again and again does not make the path grow.
std::string set_search_path(const std::string& value, const DriveTable& drives,
                            std::string& search_path) {
  std::vector<std::string> directories;
  auto add = [&directories](const std::string& d) {
    for (const auto& known : directories) {
      if (known == d) return;
    }
    directories.push_back(d);
  };
  for (const auto& entry : split(value, ';')) {
    std::string host;
    if (!entry.empty() && host_path(entry, drives, host)) add(host);
  }
  if (!search_path.empty()) {
    for (const auto& entry : split(search_path, ':')) add(entry);
  }
  std::string joined;
  for (size_t i = 0; i < directories.size(); ++i) joined += (i > 0 ? ":" : "") + directories[i];
  search_path = joined;
  return "PATH=" + sh_word(joined) + "; export PATH";
}

bool ends_with_bat(const std::string& name) {
  return name.size() > 4 && lowered(name.substr(name.size() - 4)) == ".bat";
}

bool builtin_or_keyword(const std::string& name) {
  static const char* const kNames[] = {
      ":",      ".",       "[",       "alias", "bg",      "break",  "cd",     "command",
      "continue", "echo",  "eval",    "exec",  "exit",    "export", "false",  "fc",
      "fg",     "getopts", "hash",    "jobs",  "kill",    "printf", "pwd",    "read",
      "readonly", "return", "set",    "shift", "test",    "times",  "trap",   "true",
      "type",   "ulimit",  "umask",   "unalias", "unset", "wait",   "local",  "declare",
      "typeset", "source", "let",     "builtin", "if",    "then",   "else",   "elif",
      "fi",     "do",      "done",    "while", "until",   "for",    "case",   "esac",
      "select", "function", "{",      "}",     "!",       "[[",     "time",   "coproc"};
  for (const char* n : kNames) {
    if (name == n) return true;
  }
  return false;
}

// The line's first word as written, for a batch file's name: a DOS path keeps its backslashes.
std::string first_word_as_written(const std::string& line, std::string& rest) {
  const std::string text = trimmed(line);
  const size_t end = text.find_first_of(" \t");
  rest = end == std::string::npos ? std::string() : text.substr(end);
  return text.substr(0, end);
}

// A closed batch: Ctrl-C and Ctrl-\ stop the program that runs (it gets them as usual), and the
// shell then goes straight to the way back; Ctrl-Z is ignored by all, and the terminal's
// suspend keys send nothing, so that no program stops itself and leaves the batch waiting.
// The terminal sends the keys again only once the shell is ready for them. It goes in front of
// the batch's first line, and kClosedLast in front of its last command, on the same lines, so
// that the shell numbers the lines as kt.bat has them (the way back, which may hold several
// lines, is written on one).
std::string closed_start(const std::string& way_back) {
  return "trap \"" + sh_one_line_text(way_back + "exit") + "\"" +
         " INT QUIT; trap '' TSTP; stty isig 2>/dev/null </dev/tty; "
         "kestro_terminal=$(stty -g 2>/dev/null </dev/tty); "
         "stty susp undef 2>/dev/null </dev/tty; stty dsusp undef 2>/dev/null </dev/tty; ";
}
// The menu that the last command starts is not stopped before it has the terminal, which it
// gets back as it was.
constexpr const char* kClosedLast =
    "trap '' INT QUIT; stty \"$kestro_terminal\" 2>/dev/null </dev/tty; ";

// The way back: the last command, from its line to the end, when it stands on its own; else
// the batch ends there.
std::string way_back(const std::vector<std::string>& lines, size_t last_command, bool on_its_own) {
  std::string text = kClosedLast;
  if (last_command >= lines.size() || !on_its_own) return text;
  for (size_t i = last_command; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

}  // namespace

std::string translate_batch_line(const std::string& line, const DriveTable& drives,
                                 std::string& search_path) {
  const std::string text = trimmed(line);
  if (text.empty()) return line;
  const std::string low = lowered(text);

  std::string command = low[0] == '@' ? low.substr(1) : low;
  if (command.rfind("echo", 0) == 0 && command.size() > 4 && blank(command[4]) &&
      trimmed(command.substr(4)) == "off") {
    return ":";
  }
  if (low == "cls") return "printf '\\033[H\\033[2J'";
  if (text.size() == 2 && drive_letter_at(text, 0)) {
    std::string host;
    if (!host_path(text + "\\", drives, host)) return refusal("Invalid drive");
    return "cd " + sh_word(host);
  }
  for (const char* keyword : {"cd", "chdir"}) {
    const size_t n = std::strlen(keyword);
    if (low.rfind(keyword, 0) != 0 || low.size() <= n) continue;
    if (text[n] == '\\') return change_directory(text.substr(n), line, drives);
    if (blank(text[n])) return change_directory(trimmed(text.substr(n)), line, drives);
  }
  if (low.rfind("path=", 0) == 0 && dos_search_path(text.substr(5))) {
    return set_search_path(text.substr(5), drives, search_path);
  }
  return line;
}

std::string translate_batch(const std::string& contents, const DriveTable& drives,
                            std::string search_path, const BatchRun& run) {
  const bool closed = run.closed;
  const std::string text = contents.substr(0, contents.find('\x1A'));
  std::vector<std::string> lines;
  std::vector<bool> starts_command;
  std::vector<bool> top_level;
  Reading reading;
  ShReader reader(reading, ShReader::Origin::script);
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool command_line = reader.between_commands();
    starts_command.push_back(command_line);
    top_level.push_back(command_line && reader.outside_compounds());
    lines.push_back(command_line ? translate_batch_line(line, drives, search_path) : line);
    for (char c : line) reader.put(c);
    reader.put('\n');
    start = stop + 1;
  }
  size_t last_command = lines.size();
  for (size_t i = lines.size(); i-- > 0;) {
    if (starts_command[i] && !trimmed(lines[i]).empty()) {
      last_command = i;
      break;
    }
  }
  std::string script;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (starts_command[i]) {
      Reading shape_reading;
      ShReader shape(shape_reading, ShReader::Origin::script);
      for (char c : line) shape.put(c);
      shape.finish();
      const bool simple = shape.one_simple_command() && !shape.first_command_assigns() &&
                          !shape.first_command().empty() && shape.first_command()[0].known;
      const std::string name = simple ? shape.first_command()[0].value : std::string();
      if (simple && ends_with_bat(name) && !run.program.empty()) {
        // This program again, started to run the named batch file in the shell's place.
        std::string rest;
        std::string file = first_word_as_written(line, rest);
        if (file.find_first_of("'\"$`") != std::string::npos) file = name;
        line = std::string(kChainedBatch) + "=" + sh_word(file) + " " +
               (closed ? std::string(kClosedBatch) + "=1 " : "") + "exec " + sh_word(run.program) +
               rest;
      } else if (simple && i == last_command && !builtin_or_keyword(name) && name[0] != '-' &&
                 !reading.names_commands) {
        // The batch has nothing left to do once its last program has started. (exec would take
        // a name that starts with "-" for an option of its own, and knows no function or alias.)
        line = "exec " + trimmed(line);
      }
    }
    lines[i] = line;
  }
  if (closed) {
    script = closed_start(way_back(lines, last_command, last_command < lines.size() && top_level[last_command]));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (closed && i == last_command) script += kClosedLast;
    script += lines[i] + "\n";
  }
  return script;
}

}  // namespace kestro::platform
