// Any blackout message file shown on the blackout screen; or a message typed into its dialog,
// which the file then gives back as typed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blackout/message_file.h"
#include "platform/memory/memory_machine.h"
#include "platform/pc/pc_keyboard.h"
#include "fuzz_support.h"

namespace {

namespace keys = kestro::platform::keys;

// Shorter than the dialog's field, so that every character typed goes in.
constexpr size_t kTypedLine = 50;

const char kMenu[] = "17\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n70\n01\n~Page\n:Choice\n\\echo\n!\n";

// What is typed: up to three lines, each a character the keyboard gives (no control
// character), the first empty one ending the message.
std::vector<std::string> typed_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size && lines.size() <= kestro::blackout::kMessageLines; ++i) {
    if (data[i] == '\n') {
      if (lines.back().empty()) break;
      lines.emplace_back();
      continue;
    }
    if (lines.back().size() < kTypedLine) {
      lines.back() += static_cast<char>(data[i] < 0x20 || data[i] == 0x7F ? data[i] ^ 0x40 : data[i]);
    }
  }
  if (lines.size() > kestro::blackout::kMessageLines) lines.resize(kestro::blackout::kMessageLines);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool edit = (data[0] & 1) != 0;
  kestro::platform::MemoryMachine machine((data[0] & 2) != 0);
  const kestro::platform::MachineBinding binding(machine);
  kestro::fuzzing::prepare_program((data[0] & 4) != 0);
  const std::string folder = kestro::fuzzing::scratch_folder();
  kestro::fuzzing::write_file(folder + "/fuzz.mnu", kMenu);

  std::vector<std::string> lines;
  if (edit) {
    lines = typed_lines(data + 1, size - 1);
    machine.key(keys::kAltM);
    for (const std::string& line : lines) machine.keys(line).key(keys::kEnter);
    if (lines.size() < kestro::blackout::kMessageLines) machine.key(keys::kEnter);
  } else {
    kestro::fuzzing::write_file(folder + "/" + kestro::blackout::kMessageFile,
                                std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  }
  // The blackout screen shows the message, and a key ends it.
  machine.key(keys::kCtrlE).keys("x");
  kestro::fuzzing::run_program("fuzz.mnu");

  if (edit) {
    const kestro::blackout::BlackoutMessage message = kestro::blackout::read_blackout_message();
    for (size_t i = 0; i < kestro::blackout::kMessageLines; ++i) {
      const std::string expected = i < lines.size() ? lines[i] : "";
      if (message.line[i] != expected) {
        std::fprintf(stderr, "line %zu reads back as [%s], typed [%s]\n", i + 1, message.line[i],
                     expected.c_str());
        std::abort();
      }
    }
  }
  return 0;
}
