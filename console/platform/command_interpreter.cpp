#include "console/platform/command_interpreter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/platform/batch_translation.h"
#include "console/platform/dos_files.h"

namespace kestro::platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string trimmed(const std::string& s) {
  size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  size_t end = s.size();
  while (end > start && (blank(s[end - 1]) || s[end - 1] == '\r')) --end;
  return s.substr(start, end - start);
}

bool drive_letter_at(const std::string& s, size_t i) {
  const char c = static_cast<char>(s[i] & ~0x20);
  return i + 1 < s.size() && c >= 'A' && c <= 'Z' && s[i + 1] == ':';
}

// The drive table with relative paths left relative: a batch line's relative path is taken from
// the directory the batch has changed to, not from where the program was started.
class BatchDrives {
 public:
  explicit BatchDrives(const DriveTable& drives) : saved_(drive_table()) {
    DriveTable t = drives;
    t.working_directory.clear();
    set_drive_table(t);
  }
  ~BatchDrives() { set_drive_table(saved_); }
  BatchDrives(const BatchDrives&) = delete;
  BatchDrives& operator=(const BatchDrives&) = delete;

 private:
  DriveTable saved_;
};

bool host_path(const std::string& dos_path, std::string& host) {
  if (!map_dos_path(dos_path, host)) return false;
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
  return std::string("echo ") + shell_word(message) + " >&2";
}

std::string change_directory(const std::string& argument, const std::string& original) {
  std::string word;
  if (!plain_word(argument, word) || !dos_directory(word)) return original;
  std::string host;
  if (!host_path(word, host)) return refusal("Invalid directory");
  return "cd " + shell_word(host);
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
std::string set_search_path(const std::string& value, std::string& search_path) {
  std::vector<std::string> directories;
  auto add = [&directories](const std::string& d) {
    for (const auto& known : directories) {
      if (known == d) return;
    }
    directories.push_back(d);
  };
  for (const auto& entry : split(value, ';')) {
    std::string host;
    if (!entry.empty() && host_path(entry, host)) add(host);
  }
  if (!search_path.empty()) {
    for (const auto& entry : split(search_path, ':')) add(entry);
  }
  std::string joined;
  for (size_t i = 0; i < directories.size(); ++i) joined += (i > 0 ? ":" : "") + directories[i];
  search_path = joined;
  return "PATH=" + shell_word(joined) + "; export PATH";
}

}  // namespace

std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string translate_batch_line(const std::string& line, const DriveTable& drives,
                                 std::string& search_path) {
  const std::string text = trimmed(line);
  if (text.empty()) return line;
  const std::string low = lower(text);
  BatchDrives mapping(drives);

  std::string command = low[0] == '@' ? low.substr(1) : low;
  if (command.rfind("echo", 0) == 0 && command.size() > 4 && blank(command[4]) &&
      trimmed(command.substr(4)) == "off") {
    return ":";
  }
  if (low == "cls") return "printf '\\033[H\\033[2J'";
  if (text.size() == 2 && drive_letter_at(text, 0)) {
    std::string host;
    if (!host_path(text + "\\", host)) return refusal("Invalid drive");
    return "cd " + shell_word(host);
  }
  for (const char* keyword : {"cd", "chdir"}) {
    const size_t n = std::strlen(keyword);
    if (low.rfind(keyword, 0) != 0 || low.size() <= n) continue;
    if (text[n] == '\\') return change_directory(text.substr(n), line);
    if (blank(text[n])) return change_directory(trimmed(text.substr(n)), line);
  }
  if (low.rfind("path=", 0) == 0 && dos_search_path(text.substr(5))) {
    return set_search_path(text.substr(5), search_path);
  }
  return line;
}

std::string translate_batch(const std::string& contents, const DriveTable& drives,
                            std::string search_path) {
  std::string script;
  const size_t end = contents.find('\x1A');
  const std::string text = contents.substr(0, end);
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    script += translate_batch_line(line, drives, search_path) + "\n";
    start = stop + 1;
  }
  return script;
}

namespace {

[[noreturn]] void fail(const char* message, int code) {
  std::fputs(message, stderr);
  std::fflush(stderr);
  std::exit(code);
}

bool read_whole(const std::string& path, std::string& contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    contents.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// The commands of the batch start as from a shell: default signal actions, nothing blocked, no
// descriptor of this program left open.
void prepare_for_commands() {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGTERM, SIGWINCH,
                  SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  for (int fd = 3; fd < limit; ++fd) close(fd);
}

}  // namespace

void run_command_interpreter(const std::string& typed_line, uint8_t exit_code) {
  std::string typed = trimmed(typed_line);
  while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r')) typed.pop_back();
  std::fflush(stdout);
  if (typed.empty()) std::exit(exit_code);
  std::string name = lower(typed.substr(0, typed.find_first_of(" \t")));
  if (name.find('.') == std::string::npos) name += ".bat";

  std::string host;
  std::string contents;
  if (!map_dos_path(name, host) || !read_whole(host, contents)) {
    fail("Bad command or file name\n", 1);
  }
  const char* path = std::getenv("PATH");
  const std::string script = translate_batch(contents, drive_table(), path != nullptr ? path : "");

  prepare_for_commands();
  execl("/bin/sh", "sh", "-c", script.c_str(), name.c_str(), static_cast<char*>(nullptr));
  fail("Kestro: Unable to start /bin/sh\n", 127);
}

}  // namespace kestro::platform
