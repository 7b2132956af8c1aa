// Any menu file, and a few keys pressed on it: the program loads it, draws it, runs its choices
// with their prompts and passwords, and never reads or writes outside what it owns.
#include <cstdint>
#include <string>

#include "platform/memory/memory_machine.h"
#include "platform/pc/pc_keyboard.h"
#include "fuzz_support.h"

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
  kestro::platform::MemoryMachine machine((data[1] & 1) != 0);
  const kestro::platform::MachineBinding binding(machine);
  kestro::fuzzing::prepare_program((data[1] & 2) != 0);
  kestro::fuzzing::write_file(kestro::fuzzing::scratch_folder() + "/fuzz.mnu",
                              std::string(reinterpret_cast<const char*>(data) + 2 + key_count,
                                          size - 2 - key_count));
  for (size_t i = 0; i < key_count; ++i) machine.key(kKeys[data[2 + i] % (sizeof kKeys / sizeof kKeys[0])]);
  kestro::fuzzing::run_program("fuzz.mnu");
  return 0;
}
