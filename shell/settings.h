// The settings file kestro.mcf: blackout minutes, drives to search, label style and Num Lock.
//
// Only the first two characters of each of the first four lines count, read as a signed
// decimal number. The program never creates the file; its two rewrites change the first two
// characters of one line and leave every other line as it was.
#pragma once

#include <cstdint>

namespace kestro::shell {

struct Settings {
  int16_t blackout_minutes;  // idle minutes before the blackout screen
  int16_t search_drives;     // drives the add-a-choice search scans, from C: up
  int16_t label_style;       // 0 or less: letters A-I; greater than 0: digits 1-9
  int16_t numlock_mode;      // 0 off at start-up, 1 on, else left alone
};

extern Settings& settings;

struct Variant;
// The values before any file is read, for a variant.
Settings start_settings(const Variant& v);

inline constexpr const char* kSettingsFile = "kestro.mcf";
// The blackout minutes and the drives to search without a settings file: the values of the
// example file that comes with the program.
inline constexpr int16_t kMissingFileMinutes = 3;
inline constexpr int16_t kMissingFileDrives = 1;

// Fills settings from the file (the program's initial values when there is none, and the log
// hears of a file that is there but cannot be read) and applies numlock_mode.
void read_settings();
// Sets blackout_minutes from a text of one or two characters and writes them over the first
// two characters of line 1.
void save_blackout_minutes(const char* text);
// Flips between letter and digit labels and writes "00" or "90" over the start of line 3.
void toggle_label_style();

// The values before any file is read, for the running variant.
void reset_settings();

}  // namespace kestro::shell
