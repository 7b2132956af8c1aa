// Any settings file, then the label toggle or a new number of blackout minutes: reading the file
// again gives the new value, and every other value as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/memory/memory_machine.h"
#include "fuzz_support.h"
#include "shell/settings.h"

namespace {

using kestro::shell::settings;
using kestro::shell::Settings;

void prepare() {
  static kestro::platform::MemoryMachine machine(false);
  static const kestro::platform::MachineBinding binding(machine);
  static const bool bound = [] {
    kestro::platform::DriveTable table;
    table.drive_root[2] = kestro::fuzzing::scratch_folder();
    table.working_directory = kestro::fuzzing::scratch_folder();
    kestro::platform::set_drive_table(table);
    return true;
  }();
  static_cast<void>(bound);
}

Settings read_back() {
  kestro::shell::reset_settings();
  kestro::shell::read_settings();
  return settings;
}

[[noreturn]] void wrong(const char* what, const std::string& file) {
  std::fprintf(stderr, "%s after the rewrite of a file of %zu bytes\n", what, file.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  prepare();
  const std::string file(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string path = kestro::fuzzing::scratch_folder() + "/kestro.mcf";
  kestro::fuzzing::write_file(path, file);
  const Settings before = read_back();
  if ((data[0] & 1) != 0) {
    kestro::shell::toggle_label_style();
    // The file gets "90" or "00": digits or letters, as the toggle chose.
    const bool digits = settings.label_style > 0;
    const Settings after = read_back();
    if ((after.label_style > 0) != digits) wrong("the labels are not the toggled ones", file);
    if (after.blackout_minutes != before.blackout_minutes) wrong("the minutes changed", file);
  } else {
    // What the minutes field can hold: one or two characters, none of them control characters.
    char text[3] = {static_cast<char>(data[1] < 0x20 ? data[1] + 0x20 : data[1]),
                    static_cast<char>(data[2] < 0x20 ? 0 : data[2]), 0};
    kestro::shell::save_blackout_minutes(text);
    const int16_t wanted = settings.blackout_minutes;
    const Settings after = read_back();
    if (after.blackout_minutes != wanted) wrong("the minutes are not the new ones", file);
    if (after.label_style != before.label_style) wrong("the label style changed", file);
  }
  const Settings after = read_back();
  if (after.search_drives != before.search_drives) wrong("the drive count changed", file);
  if (after.numlock_mode != before.numlock_mode) wrong("the Num Lock mode changed", file);
  std::remove(path.c_str());
  return 0;
}
