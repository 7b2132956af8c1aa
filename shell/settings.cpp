#include "shell/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/input.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/read_failure.h"
#include "platform/system_log.h"
#include "platform/dos/file_lock.h"
#include "editor/notice.h"
#include "toolkit/strings.h"
#include "shell/shell_state.h"
#include "shell/variant.h"

namespace kestro::shell {

namespace {

// A line is read with this limit; the rest of a longer line counts as the next line.
constexpr int kLineLimit = 89;
constexpr size_t kSettingsLines = 4;

// The value of a line: its first two characters as a signed decimal number.
int16_t line_value(const char* line) {
  char two[3];
  toolkit::copy_substring(line, two, 0, 2);
  return static_cast<int16_t>(std::strtol(two, nullptr, 10));
}

// A line as the reader takes it from the file's bytes, in text mode (CR LF ends a line, a lone
// CR is a character, a Ctrl-Z ends the file) with at most 89 characters, the line end counted:
// its characters are bytes [start, text_end), its line end [text_end, end).
struct ReaderLine {
  size_t start, text_end, end;
};

struct ReaderView {
  std::vector<ReaderLine> lines;
  size_t stop = 0;    // where the reader's text ends: a Ctrl-Z, or the end of the bytes
  bool crlf = false;  // the file ends its lines with CR LF
};

ReaderView read_view(const std::string& bytes) {
  ReaderView view;
  size_t i = 0;
  bool ended_file = false;
  while (view.lines.size() < kSettingsLines && !ended_file) {
    ReaderLine line{i, i, i};
    int count = 0;
    bool ended = false;
    while (count < kLineLimit) {
      if (i >= bytes.size() || bytes[i] == '\x1A') {
        ended_file = true;
        break;
      }
      if (bytes[i] == '\n' || (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
        line.text_end = i;
        view.crlf |= bytes[i] == '\r';
        i += bytes[i] == '\r' ? 2 : 1;
        ended = true;
        break;
      }
      ++i;
      ++count;
    }
    if (!ended) line.text_end = i;
    line.end = i;
    if (!ended && count == 0) break;
    view.lines.push_back(line);
  }
  view.stop = i;
  return view;
}

// Writes two characters over the start of line `index` (0-based) as the reader counts lines,
// and puts the file back in one step; every other byte stays as it was. A line too short for
// them becomes the two characters. When the line lies beyond what the reader finds, the lines
// that it would have repeated are written out before the file's end, so that they keep the
// values they had.
void rewrite_line(size_t index, const char* two) {
  // Another program's rewrite goes first, and this one reads the file it left.
  platform::FileLock lock;
  lock.acquire(kSettingsFile);
  platform::DosFile* in = platform::dos_fopen(kSettingsFile, "rb");
  if (in == nullptr) return;
  // The reader uses a few hundred bytes at most; the rest is only copied.
  std::string bytes(4096, '\0');
  bytes.resize(platform::dos_fread(bytes.data(), bytes.size(), in));
  if (platform::dos_ferror(in)) {
    platform::dos_fclose(in);
    return;
  }
  const ReaderView view = read_view(bytes);
  const size_t count = view.lines.size();
  std::string head = bytes.substr(0, view.stop);
  std::string repeated = "00";  // what the reader repeats: the last line read, or a text of no value
  if (count > 0) {
    const ReaderLine& last = view.lines.back();
    repeated = bytes.substr(last.start, std::min<size_t>(2, last.text_end - last.start));
  }
  if (index < count) {
    const ReaderLine& line = view.lines[index];
    head.replace(line.start, std::min<size_t>(2, line.text_end - line.start), two, 2);
  }
  // The lines after the file's last are read as repeats of it: written out, they keep their
  // value when the last one changes or a line is added.
  if (count < kSettingsLines && index + 1 >= count) {
    const std::string ending = view.crlf ? "\r\n" : "\n";
    if (count > 0) {
      const ReaderLine& last = view.lines.back();
      // A last line without its line end would take the next one in, unless it is a full piece.
      const bool piece = static_cast<int>(last.text_end - last.start) == kLineLimit;
      if (last.end == last.text_end && !piece) head += ending;
    }
    for (size_t k = count; k < kSettingsLines; ++k) {
      head += (k == index ? std::string(two, 2) : repeated) + ending;
    }
  }
  const size_t copied_from = view.stop;
  platform::DosFile* out = platform::dos_fopen(kSettingsFile, "w");
  if (out == nullptr) {
    platform::dos_fclose(in);
    return;
  }
  platform::dos_fwrite(head.data(), head.size(), out);
  platform::dos_fwrite(bytes.data() + copied_from, bytes.size() - copied_from, out);
  char chunk[4096];
  for (size_t n = 0; (n = platform::dos_fread(chunk, sizeof chunk, in)) > 0;) {
    platform::dos_fwrite(chunk, n, out);
  }
  // A file that could not be read to its end keeps what it has.
  const bool read_whole = !platform::dos_ferror(in);
  platform::dos_fclose(in);
  if (read_whole) {
    platform::dos_fclose(out);
  } else {
    platform::dos_fdiscard(out);
  }
}

}  // namespace

Settings start_settings(const Variant& v) {
  // Without a file the menu waits as the shipped example file has it: a blackout a second after
  // each key would take the key that ends it.
  return Settings{.blackout_minutes = kMissingFileMinutes,
                  .search_drives = kMissingFileDrives,
                  .label_style = v.default_label_style,
                  .numlock_mode = 0};
}

void reset_settings() { settings = start_settings(variant()); }

void read_settings() {
  platform::DosFile* file = platform::dos_fopen(kSettingsFile, "r");
  if (file == nullptr) {
    // No file is a menu without one; a file that is there and cannot be read is worth a word.
    const int failure = platform::read_failure(kSettingsFile);
    if (failure != 0 && failure != ENOENT) {
      platform::log_event(platform::LogFacility::user, platform::LogPriority::err,
                          std::string("settings file ") + kSettingsFile + ": " +
                              platform::read_failure_text(failure));
    }
    return;
  }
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
  if (settings.numlock_mode == 0) toolkit::numlock_off();
  if (settings.numlock_mode == 1) toolkit::numlock_on();
  platform::dos_fclose(file);
}

void save_blackout_minutes(const char* text) {
  char minutes[3];
  toolkit::copy_substring(text, minutes, 0, 2);
  toolkit::pad_left(minutes, '0', 2);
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
  platform::clear_replacement_failure();
  rewrite_line(2, text);
  // The labels switch for this run all the same; the file that keeps them stays as it was.
  if (const int failure = platform::replacement_failure(); failure != 0) {
    editor::show_notice(screen_save_buffer,
                        platform::could_not_be_written("The settings file", failure));
  }
}

}  // namespace kestro::shell
