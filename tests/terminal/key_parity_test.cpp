// A key is the same key word whether a user types it on a terminal or a test scripts it for the
// memory back-end: every ASCII code, every special key alone and with Shift, Ctrl and Alt, and Alt
// with every key of the typing block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "platform/pc/pc_keyboard.h"
#include "platform/terminal/key_decoder.h"

namespace kestro::platform {
namespace {

constexpr int64_t kLater = 1'000'000;  // long after every timeout

// The key words a terminal's bytes decode to.
std::vector<uint16_t> from_terminal(const std::string& bytes) {
  // A new decoder for each call, so an unfinished sequence from one case cannot run into the next.
  // The order matters: feed takes the bytes at time 0, and expire then moves the clock to kLater,
  // which settles input that could still be the start of something longer, such as a lone Esc.
  terminal::KeyDecoder decoder;
  decoder.feed(bytes, 0);
  decoder.expire(kLater);
  std::vector<uint16_t> words;
  for (const terminal::InputEvent& e : decoder.take_events()) {
    // Events of other types are skipped, so bytes misread as something other than a key show up as
    // a missing word in the comparison.
    if (e.type == terminal::InputEvent::Type::key) words.push_back(e.word);
  }
  return words;
}

// The key words a memory machine's script step holds, as the program reads them.
std::vector<uint16_t> from_memory(MemoryMachine& pc) {
  // The keyboard has to be filled before take_key can drain it.
  pc.fill_keyboard(KeyWait::poll);
  std::vector<uint16_t> words;
  uint16_t word = 0;
  while (pc.take_key(word)) words.push_back(word);
  return words;
}

std::string word_text(const std::vector<uint16_t>& words) {
  std::string out;
  for (uint16_t w : words) {
    // A space, four hex digits and the terminating zero take 6 bytes, the most a 16-bit word can
    // need.
    char hex[8];
    std::snprintf(hex, sizeof hex, " %04X", w);
    out += hex;
  }
  return out.empty() ? " none" : out;
}

void expect_same(const std::vector<uint16_t>& terminal, const std::vector<uint16_t>& memory) {
  EXPECT_EQ(terminal, memory) << "terminal" << word_text(terminal) << ", memory"
                              << word_text(memory);
}

TEST(KeyParity, EveryAsciiCode) {
  for (int code = 0; code < 0x80; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // Built by count and character, not from a C string, so that code 0 gives a string of one byte
    // and not an empty one.
    const std::string typed(1, static_cast<char>(code));
    MemoryMachine pc;
    pc.keys(typed);
    const std::vector<uint16_t> memory = from_memory(pc);
    const std::vector<uint16_t> terminal = from_terminal(typed);
    // Without this check two empty lists would compare equal, and a code that neither side knows
    // would pass.
    ASSERT_EQ(memory.size(), 1u) << word_text(memory);
    expect_same(terminal, memory);
  }
}

// What xterm sends for each special key: alone, and with a modifier the bytes before and after
// the modifier's number.
struct Sent {
  Special key;
  std::string alone;
  std::string before, after;
};
// The rows stand in the order of the Special enumerators, which the test below checks. The number
// goes between before and after: 2 with f1 gives "\x1b[1;2P", and with enter "\x1b[27;2;13~".
const Sent kXterm[] = {
    {Special::home, "\x1b[H", "\x1b[1;", "H"},
    {Special::up, "\x1b[A", "\x1b[1;", "A"},
    {Special::page_up, "\x1b[5~", "\x1b[5;", "~"},
    {Special::left, "\x1b[D", "\x1b[1;", "D"},
    {Special::right, "\x1b[C", "\x1b[1;", "C"},
    {Special::end, "\x1b[F", "\x1b[1;", "F"},
    {Special::down, "\x1b[B", "\x1b[1;", "B"},
    {Special::page_down, "\x1b[6~", "\x1b[6;", "~"},
    {Special::insert, "\x1b[2~", "\x1b[2;", "~"},
    {Special::del, "\x1b[3~", "\x1b[3;", "~"},
    {Special::f1, "\x1bOP", "\x1b[1;", "P"},
    {Special::f2, "\x1bOQ", "\x1b[1;", "Q"},
    {Special::f3, "\x1bOR", "\x1b[1;", "R"},
    {Special::f4, "\x1bOS", "\x1b[1;", "S"},
    {Special::f5, "\x1b[15~", "\x1b[15;", "~"},
    {Special::f6, "\x1b[17~", "\x1b[17;", "~"},
    {Special::f7, "\x1b[18~", "\x1b[18;", "~"},
    {Special::f8, "\x1b[19~", "\x1b[19;", "~"},
    {Special::f9, "\x1b[20~", "\x1b[20;", "~"},
    {Special::f10, "\x1b[21~", "\x1b[21;", "~"},
    {Special::f11, "\x1b[23~", "\x1b[23;", "~"},
    {Special::f12, "\x1b[24~", "\x1b[24;", "~"},
    {Special::enter, "\r", "\x1b[27;", ";13~"},
    {Special::tab, "\t", "\x1b[27;", ";9~"},
    {Special::backspace, "\x7f", "\x1b[27;", ";127~"},
    {Special::esc, "\x1b", "\x1b[27;", ";27~"},
};

TEST(KeyParity, EverySpecialKeyAloneAndWithEachModifier) {
  ASSERT_EQ(std::size(kXterm), std::size(kSpecialKeys)) << "a special key without its bytes";
  // A row's index must equal its key's value; with the equal sizes above, this rules out a row
  // that is repeated or out of place.
  for (size_t i = 0; i < std::size(kXterm); ++i) ASSERT_EQ(static_cast<size_t>(kXterm[i].key), i);
  struct Held {
    const char* name;
    int bits;
  };
  const Held helds[] = {{"", 0}, {"Shift-", kShiftHeld}, {"Ctrl-", kCtrlHeld}, {"Alt-", kAltHeld}};
  for (const Sent& sent : kXterm) {
    for (const Held& held : helds) {
      const std::string name = held.name + std::string(special(sent.key).name);
      SCOPED_TRACE(name);
      // The number sent is the held bits plus one: bits of 4 with Special::left give "\x1b[1;5D",
      // the bytes listed for Ctrl-Left in the last test.
      const std::string bytes =
          held.bits == 0 ? sent.alone : sent.before + std::to_string(held.bits + 1) + sent.after;
      MemoryMachine pc;
      pc.key(special_key(sent.key, held.bits));
      const std::vector<uint16_t> memory = from_memory(pc);
      const std::vector<uint16_t> terminal = from_terminal(bytes);
      // Two empty lists agree here, so a combination without a key word passes only if both sides
      // give none.
      expect_same(terminal, memory);
    }
  }
}

TEST(KeyParity, AltWithEveryKeyOfTheTypingBlock) {
  std::string typing_block = " ";
  for (const KeyRow& row : kKeyRows) typing_block += row.pairs;
  for (const char c : typing_block) {
    SCOPED_TRACE(std::string("Alt-") + c);
    MemoryMachine pc;
    pc.key(alt_key(c));
    const std::vector<uint16_t> memory = from_memory(pc);
    // Esc and the character arrive in one feed. For '[' or 'O' the same two bytes also begin
    // longer sequences, so the result hangs on the expire call in from_terminal.
    const std::vector<uint16_t> terminal = from_terminal(std::string("\x1b") + c);
    expect_same(terminal, memory);
  }
}

TEST(KeyParity, TheNamedKeysOfTheLoop) {
  struct Named {
    const char* name;
    uint16_t key;
    std::string bytes;
  };
  // "\x1b" stands apart from a, b and d because these are hex digits: "\x1ba" would be read as one
  // escape with the value 1BA. The letters i, m, n and p end the escape by themselves.
  const Named named[] = {
      {"Alt-A", keys::kAltA, "\x1b" "a"}, {"Alt-B", keys::kAltB, "\x1b" "b"},
      {"Alt-D", keys::kAltD, "\x1b" "d"}, {"Alt-I", keys::kAltI, "\x1bi"},
      {"Alt-M", keys::kAltM, "\x1bm"},    {"Alt-N", keys::kAltN, "\x1bn"},
      {"Alt-P", keys::kAltP, "\x1bp"},    {"Ctrl-E", keys::kCtrlE, "\x05"},
      {"Space", keys::kSpace, " "},       {"Shift-Tab", keys::kShiftTab, "\x1b[Z"},
      {"Ctrl-Left", keys::kCtrlLeft, "\x1b[1;5D"}, {"Ctrl-Right", keys::kCtrlRight, "\x1b[1;5C"},
  };
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    MemoryMachine pc;
    pc.key(n.key);
    expect_same(from_terminal(n.bytes), from_memory(pc));
  }
}

}  // namespace
}  // namespace kestro::platform
