// Any menu file, and a few keys pressed on it: the program loads it, draws it, runs its choices
// with their prompts and passwords, and never reads or writes outside what it owns.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/platform/dos_files.h"
#include "console/platform/memory/memory_machine.h"
#include "console/platform/pc_keyboard.h"
#include "console/platform/reset.h"
#include "console/reset.h"
#include "fuzz_support.h"
#include "menu/reset.h"
#include "shell/reset.h"
#include "shell/shell.h"
#include "shell/variant.h"

namespace {

using kestro::platform::PcKey;
namespace keys = kestro::platform::keys;

// The keys the input picks from: the menu's own, some letters and digits, and Esc.
const PcKey kKeys[] = {keys::kEnter, keys::kEsc,  keys::kDown, keys::kUp,   keys::kPgDn,
                       keys::kPgUp,  keys::kHome, keys::kEnd,  keys::kTab,  keys::kSpace,
                       keys::kBackspace, keys::kLeft, keys::kRight, keys::kDel,
                       kestro::platform::char_key('a'), kestro::platform::char_key('b'),
                       kestro::platform::char_key('c'), kestro::platform::char_key('1'),
                       kestro::platform::char_key('2'), kestro::platform::char_key('x'),
                       kestro::platform::char_key(';'), kestro::platform::char_key('\'')};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t key_count = data[0] % 16;
  if (size < 2 + key_count) return 0;
  kestro::fuzzing::empty_scratch_folder();
  kestro::platform::MemoryMachine machine((data[1] & 1) != 0);
  kestro::platform::bind_machine(machine);
  kestro::platform::reset_platform();
  kestro::console::reset_toolkit();
  kestro::menu::reset_menu();
  kestro::shell::reset_shell();
  if ((data[1] & 2) != 0) kestro::shell::set_variant(kestro::shell::kestro2_variant);
  kestro::platform::DriveTable table;
  table.drive_root[2] = kestro::fuzzing::scratch_folder();
  table.working_directory = kestro::fuzzing::scratch_folder();
  kestro::platform::set_drive_table(table);
  const std::string folder = kestro::fuzzing::scratch_folder();
  kestro::fuzzing::write_file(folder + "/kestro.mcf", "05\n01\n00\n02\n");
  kestro::fuzzing::write_file(folder + "/fuzz.mnu",
                              std::string(reinterpret_cast<const char*>(data) + 2 + key_count,
                                          size - 2 - key_count));
  for (size_t i = 0; i < key_count; ++i) machine.key(kKeys[data[2 + i] % (sizeof kKeys / sizeof kKeys[0])]);
  std::string program = "kestro", file = "fuzz.mnu";
  std::vector<char*> argv = {program.data(), file.data()};
  try {
    kestro::shell::shell_main(2, argv.data());
  } catch (const kestro::platform::ScriptEnd&) {
  } catch (const kestro::platform::ProgramExit&) {
  }
  kestro::menu::reset_menu();  // closes the menu file
  return 0;
}
