// A small program on the terminal machine for the life-cycle tests: it shows a screen, echoes
// the key words it reads, and leaves by Esc, a hand-off (reported, or to the command interpreter,
// which runs kt.bat), a fatal message or a crash (a bad address or a stack run out).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/batch/command_interpreter.h"
#include "platform/pc/pc_keyboard.h"
#include "platform/terminal/terminal_machine.h"

namespace {

using kestro::platform::kColumns;
using kestro::platform::char_key;
using kestro::platform::terminal::TerminalMachine;

void put(TerminalMachine& m, int row, const std::string& text, uint8_t attr) {
  uint8_t* cells = m.video_memory(m.video_mode() == kestro::platform::kMonoMode
                                      ? kestro::platform::kMonoSegment
                                      : kestro::platform::kColourSegment);
  for (size_t i = 0; i < text.size(); ++i) {
    cells[(row * kColumns + static_cast<int>(i)) * 2] = static_cast<uint8_t>(text[i]);
    cells[(row * kColumns + static_cast<int>(i)) * 2 + 1] = attr;
  }
}

// Calls itself until the stack runs out (the limit only stops the compiler's warning).
int deeper(int depth, int limit) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == limit) return 0;
  return deeper(depth + 1, limit) + frame[0];
}

[[noreturn]] void report_hand_over(const std::string& typed_line, uint8_t exit_code) {
  std::printf("HANDOVER %s %d\n", typed_line.c_str(), exit_code);
  std::fflush(stdout);
  std::_Exit(exit_code);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  static TerminalMachine machine;
  static const kestro::platform::MachineBinding binding(machine);
  machine.set_hand_over(report_hand_over);
  put(machine, 0, "READY", 0x1F);
  put(machine, 2, "\xC9\xCD\xCD\xBB \x82t\x82", 0x07);
  machine.set_cursor_shape(0x20, 0);
  for (int count = 1;; ++count) {
    const uint16_t word = machine.bios_read_key();
    char shown[32];
    std::snprintf(shown, sizeof shown, "KEY %04X MOUSE %u", word, machine.mouse_buttons());
    put(machine, 1, shown, 0x07);
    std::snprintf(shown, sizeof shown, "KEYS READ %d", count);
    put(machine, 3, shown, 0x07);
    switch (word & 0xFF) {
      case 0x1B:
        machine.set_video_mode(machine.video_mode());
        machine.exit_program(0);
      case 'c': {
        volatile uintptr_t nowhere = 16;  // an address no program may touch
        *reinterpret_cast<volatile int*>(nowhere) = 1;
        break;
      }
      case 's':
        std::printf("%d", deeper(0, word * 1000));
        break;
      case 'r':
        machine.set_hand_over(kestro::platform::run_command_interpreter);
        [[fallthrough]];
      case 'k':
        machine.clear_keyboard_buffer();
        machine.store_keystroke(char_key('K'));
        machine.store_keystroke(char_key('T'));
        machine.store_keystroke(kestro::platform::keys::kEnter);
        machine.exit_program(0);
      case 'f':
        machine.print("Probe: fatal message\n\n");
        machine.exit_program(1);
      default: break;
    }
  }
}
