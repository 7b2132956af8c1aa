#include "shell/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/platform/dos_files.h"
#include "console/strings.h"
#include "shell/variant.h"

namespace kestro::shell {

Settings settings;

namespace {

// A line is read with this limit; the rest of a longer line counts as the next line.
constexpr int kLineLimit = 89;
constexpr int kSettingsLines = 4;

// The value of a line: its first two characters as a signed decimal number.
int16_t line_value(const char* line) {
  char two[3];
  console::copy_substring(line, two, 0, 2);
  return static_cast<int16_t>(std::strtol(two, nullptr, 10));
}

// One line of the file as the reader splits it, with the line end it had on disk, so that a
// rewrite gives every other line back byte for byte.
struct FileLine {
  std::string text;
  std::string ending;  // "\r\n", "\n", or "" for a piece of a longer line or the file's end
};

std::vector<FileLine> read_lines(platform::DosFile* file) {
  std::vector<FileLine> lines;
  for (;;) {
    FileLine line;
    const long start = platform::dos_ftell(file);
    bool ended = false;
    while (static_cast<int>(line.text.size()) < kLineLimit) {
      const int c = platform::dos_fgetc(file);
      if (c < 0) break;
      if (c == '\n') {
        ended = true;
        break;
      }
      line.text += static_cast<char>(c);
    }
    if (!ended && line.text.empty()) break;
    if (ended) {
      const long raw = platform::dos_ftell(file) - start;
      line.ending = raw > static_cast<long>(line.text.size()) + 1 ? "\r\n" : "\n";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Writes two characters over the start of line `index` (0-based) and puts the file back in one
// step. A line too short for them becomes the two characters. When the line is the file's last
// or lies beyond it, the lines that the reader would have repeated are written out, so that
// they keep the values they had.
void rewrite_line(int index, const char* two) {
  platform::DosFile* in = platform::dos_fopen(kSettingsFile, "r");
  if (in == nullptr) return;
  std::vector<FileLine> lines = read_lines(in);
  platform::dos_fclose(in);

  const int count = static_cast<int>(lines.size());
  if (index >= count - 1 && count < kSettingsLines) {
    std::string ending = "\n";
    for (const FileLine& l : lines) {
      if (l.ending == "\r\n") ending = "\r\n";
    }
    const std::string repeated = count == 0 ? std::string("00") : lines.back().text.substr(0, 2);
    if (count > 0 && lines.back().ending.empty()) lines.back().ending = ending;
    while (static_cast<int>(lines.size()) < kSettingsLines) lines.push_back({repeated, ending});
  }
  std::string& text = lines[index].text;
  if (text.size() < 2) text.resize(2);
  text.replace(0, 2, two, 2);

  platform::DosFile* out = platform::dos_fopen(kSettingsFile, "w");
  if (out == nullptr) return;
  for (const FileLine& l : lines) {
    platform::dos_fputs(l.text.c_str(), out);
    platform::dos_fputs(l.ending.c_str(), out);
  }
  platform::dos_fclose(out);
}

}  // namespace

void reset_settings() {
  settings = Settings{};
  settings.label_style = variant().default_label_style;
}

void read_settings() {
  platform::DosFile* file = platform::dos_fopen(kSettingsFile, "r");
  if (file == nullptr) return;
  char buffer[96] = "Kestro";
  int16_t values[kSettingsLines];
  for (int16_t& value : values) {
    platform::dos_fgets(buffer, kLineLimit + 1, file);
    value = line_value(buffer);
  }
  settings.blackout_minutes = values[0];
  settings.search_drives = values[1];
  settings.label_style = values[2];
  settings.numlock_mode = values[3];
  if (settings.numlock_mode == 0) console::numlock_off();
  if (settings.numlock_mode == 1) console::numlock_on();
  platform::dos_fclose(file);
}

void save_blackout_minutes(const char* text) {
  char minutes[3];
  console::copy_substring(text, minutes, 0, 2);
  console::pad_left(minutes, '0', 2);
  settings.blackout_minutes = static_cast<int16_t>(std::strtol(minutes, nullptr, 10));
  rewrite_line(0, minutes);
}

void toggle_label_style() {
  const char* text;
  if (settings.label_style <= 0) {
    settings.label_style = 9;
    text = "90";
  } else {
    settings.label_style = 0;
    text = "00";
  }
  rewrite_line(2, text);
}

}  // namespace kestro::shell
