#include "console/platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/platform/machine.h"

namespace kestro::platform::terminal {
namespace {

constexpr int64_t kLater = 1'000'000;  // long after every timeout

struct Case {
  const char* name;
  std::string bytes;
  std::vector<uint16_t> keys;
};

std::vector<uint16_t> keys_of(KeyDecoder& d) {
  std::vector<uint16_t> out;
  for (const InputEvent& e : d.take_events()) {
    if (e.type == InputEvent::Type::key) out.push_back(e.word);
  }
  return out;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[8];
    if (c < 0x20 || c >= 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Every case decodes the same whole, and split at each byte boundary with the second part
// arriving before the Esc timeout.
void check_family(const std::vector<Case>& cases, KeyDecoder prototype = KeyDecoder()) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + printable(c.bytes));
    KeyDecoder whole = prototype;
    whole.feed(c.bytes, 0);
    whole.expire(kLater);
    EXPECT_EQ(keys_of(whole), c.keys);
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE("split at " + std::to_string(cut));
      KeyDecoder split = prototype;
      split.feed(c.bytes.substr(0, cut), 1000);
      split.expire(1050);
      split.feed(c.bytes.substr(cut), 1060);
      split.expire(kLater);
      EXPECT_EQ(keys_of(split), c.keys);
    }
  }
}

uint16_t ext(uint8_t scan) { return key_word(0, scan); }

TEST(KeyDecoder, CharactersAndControlKeys) {
  check_family({
      {"letter", "a", {key_word('a', 0x1E)}},
      {"capital", "Q", {key_word('Q', 0x10)}},
      {"digit", "7", {key_word('7', 0x08)}},
      {"shifted digit", "!", {key_word('!', 0x02)}},
      {"space", " ", {key_word(' ', 0x39)}},
      {"enter", "\r", {key_word(0x0D, 0x1C)}},
      {"tab", "\t", {key_word(0x09, 0x0F)}},
      {"backspace as DEL", "\x7f", {key_word(0x08, 0x0E)}},
      {"backspace as BS", "\x08", {key_word(0x08, 0x0E)}},
      {"ctrl-c is a key", "\x03", {key_word(0x03, 0x2E)}},
      {"ctrl-z is a key", "\x1a", {key_word(0x1A, 0x2C)}},
      {"ctrl-backslash is a key", "\x1c", {key_word(0x1C, 0x2B)}},
      {"ctrl-e", "\x05", {key_word(0x05, 0x12)}},
      {"ctrl-space", std::string("\0", 1), {ext(0x03)}},
      {"several", "ab\r", {key_word('a', 0x1E), key_word('b', 0x30), key_word(0x0D, 0x1C)}},
  });
}

TEST(KeyDecoder, Utf8TextMapsToCodePage437) {
  check_family({
      {"e acute", "\xc3\xa9", {key_word(0x82, 0)}},
      {"full block", "\xe2\x96\x88", {key_word(0xDB, 0)}},
      {"pound", "\xc2\xa3", {key_word(0x9C, 0)}},
      {"alpha", "\xce\xb1", {key_word(0xE0, 0)}},
      {"not in the code page", "\xe2\x82\xac", {}},
      {"a glyph of the control range is no control key", "\xe2\x98\xba", {}},
      {"stray continuation byte", "\x80" "a", {key_word('a', 0x1E)}},
      {"broken sequence keeps the next byte", "\xc3" "a", {key_word('a', 0x1E)}},
      {"four-byte character outside the code page", "\xf0\x9f\x98\x80", {}},
  });
}

TEST(KeyDecoder, Latin1TextWhenTheLocaleIsNotUtf8) {
  check_family({{"e acute", "\xe9", {key_word(0x82, 0)}}, {"pound", "\xa3", {key_word(0x9C, 0)}}},
               KeyDecoder(DecoderOptions{100, false}));
}

TEST(KeyDecoder, LegacyCsiAndSs3Keys) {
  check_family({
      {"up", "\x1b[A", {ext(0x48)}},
      {"down", "\x1b[B", {ext(0x50)}},
      {"right", "\x1b[C", {ext(0x4D)}},
      {"left", "\x1b[D", {ext(0x4B)}},
      {"home", "\x1b[H", {ext(0x47)}},
      {"end", "\x1b[F", {ext(0x4F)}},
      {"up, application mode", "\x1bOA", {ext(0x48)}},
      {"home, application mode", "\x1bOH", {ext(0x47)}},
      {"end, application mode", "\x1bOF", {ext(0x4F)}},
      {"home vt220", "\x1b[1~", {ext(0x47)}},
      {"insert", "\x1b[2~", {ext(0x52)}},
      {"delete", "\x1b[3~", {ext(0x53)}},
      {"end vt220", "\x1b[4~", {ext(0x4F)}},
      {"page up", "\x1b[5~", {ext(0x49)}},
      {"page down", "\x1b[6~", {ext(0x51)}},
      {"f1 ss3", "\x1bOP", {ext(0x3B)}},
      {"f4 ss3", "\x1bOS", {ext(0x3E)}},
      {"f1 vt220", "\x1b[11~", {ext(0x3B)}},
      {"f5", "\x1b[15~", {ext(0x3F)}},
      {"f6", "\x1b[17~", {ext(0x40)}},
      {"f10", "\x1b[21~", {ext(0x44)}},
      {"f11", "\x1b[23~", {ext(0x85)}},
      {"f12", "\x1b[24~", {ext(0x86)}},
      {"shift-tab", "\x1b[Z", {ext(0x0F)}},
      {"keypad enter", "\x1bOM", {key_word(0x0D, 0x1C)}},
      {"keypad digit", "\x1bOq", {key_word('1', 0x02)}},
      {"two keys in one read", "\x1b[A\x1b[B", {ext(0x48), ext(0x50)}},
  });
}

TEST(KeyDecoder, ModifiersInCsiForms) {
  check_family({
      {"ctrl-left", "\x1b[1;5D", {ext(0x73)}},
      {"ctrl-right", "\x1b[1;5C", {ext(0x74)}},
      {"alt-up", "\x1b[1;3A", {ext(0x98)}},
      {"shift-up is up", "\x1b[1;2A", {ext(0x48)}},
      {"ctrl-home", "\x1b[1;5H", {ext(0x77)}},
      {"shift-f1", "\x1b[1;2P", {ext(0x54)}},
      {"ctrl-f1", "\x1b[1;5P", {ext(0x5E)}},
      {"alt-f1", "\x1b[1;3P", {ext(0x68)}},
      {"ctrl-page-up", "\x1b[5;5~", {ext(0x84)}},
      {"alt-delete", "\x1b[3;3~", {ext(0xA3)}},
      {"shift-f12", "\x1b[24;2~", {ext(0x88)}},
      {"old xterm shift-f1", "\x1bO2P", {ext(0x54)}},
      {"modifyOtherKeys ctrl-enter", "\x1b[27;5;13~", {key_word(0x0A, 0x1C)}},
      {"modifyOtherKeys alt-a", "\x1b[27;3;97~", {ext(0x1E)}},
  });
}

TEST(KeyDecoder, LinuxConsoleAndRxvtForms) {
  check_family({
      {"linux f1", "\x1b[[A", {ext(0x3B)}},
      {"linux f3", "\x1b[[C", {ext(0x3D)}},
      {"linux f5", "\x1b[[E", {ext(0x3F)}},
      {"rxvt home", "\x1b[7~", {ext(0x47)}},
      {"rxvt end", "\x1b[8~", {ext(0x4F)}},
      {"rxvt ctrl-left", "\x1bOd", {ext(0x73)}},
      {"rxvt ctrl-right", "\x1bOc", {ext(0x74)}},
      {"rxvt ctrl-up", "\x1bOa", {ext(0x8D)}},
      {"rxvt shift-up", "\x1b[a", {ext(0x48)}},
      {"rxvt ctrl-insert", "\x1b[2^", {ext(0x92)}},
      {"rxvt shift-delete", "\x1b[3$", {ext(0x53)}},
      {"rxvt ctrl-page-up", "\x1b[5^", {ext(0x84)}},
      {"rxvt ctrl-shift-home", "\x1b[7@", {ext(0x77)}},
  });
}

TEST(KeyDecoder, AltAsEscPrefix) {
  check_family({
      {"alt-a", "\x1b" "a", {ext(0x1E)}},
      {"alt-n", "\x1bn", {ext(0x31)}},
      {"alt-shift-n is alt-n", "\x1bN", {ext(0x31)}},
      {"alt-p", "\x1bp", {ext(0x19)}},
      {"alt-i", "\x1bi", {ext(0x17)}},
      {"alt-1", "\x1b" "1", {ext(0x78)}},
      {"alt-0", "\x1b" "0", {ext(0x81)}},
      {"alt-equals", "\x1b=", {ext(0x83)}},
      {"alt-backspace", "\x1b\x7f", {ext(0x0E)}},
      {"alt-enter", "\x1b\r", {ext(0x1C)}},
      {"alt-tab", "\x1b\t", {ext(0xA5)}},
      {"alt-space", "\x1b ", {key_word(' ', 0x39)}},
      {"esc esc", "\x1b\x1b", {key_word(0x1B, 0x01), key_word(0x1B, 0x01)}},
      {"esc esc then a letter", "\x1b\x1bn", {key_word(0x1B, 0x01), ext(0x31)}},
      // rxvt and PuTTY put an Esc before a special key's own sequence for Alt.
      {"alt-up", "\x1b\x1b[A", {ext(0x98)}},
      {"alt-page-down", "\x1b\x1b[6~", {ext(0xA1)}},
      {"alt-f1", "\x1b\x1b[11~", {ext(0x68)}},
      {"alt-home in application mode", "\x1b\x1bOH", {ext(0x97)}},
      {"alt-ctrl-left", "\x1b\x1bOd", {ext(0x9B)}},
      {"alt-shift-delete", "\x1b\x1b[3$", {ext(0xA3)}},
      {"alt with a control key gives nothing", "\x1b\x01" "a", {key_word('a', 0x1E)}},
  });
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder d(DecoderOptions{100, true});
  d.feed("\x1b", 0);
  EXPECT_EQ(d.deadline(), 100);
  d.expire(99);
  EXPECT_TRUE(keys_of(d).empty());
  d.expire(100);
  EXPECT_EQ(keys_of(d), (std::vector<uint16_t>{key_word(0x1B, 0x01)}));
  EXPECT_EQ(d.deadline(), -1);
  d.feed("a", 150);
  EXPECT_EQ(keys_of(d), (std::vector<uint16_t>{key_word('a', 0x1E)}));
}

TEST(KeyDecoder, EscAloneVersusAltLetter) {
  struct Timed {
    const char* name;
    int64_t letter_at;  // when the "n" follows the Esc typed at 0
    std::vector<uint16_t> keys;
  };
  const Timed cases[] = {
      {"within the timeout: Alt-N", 60, {ext(0x31)}},
      {"after the timeout: Esc, then n", 140, {key_word(0x1B, 0x01), key_word('n', 0x31)}},
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d(DecoderOptions{100, true});
    d.feed("\x1b", 0);
    d.expire(c.letter_at);
    d.feed("n", c.letter_at);
    d.expire(kLater);
    EXPECT_EQ(keys_of(d), c.keys);
  }
}

TEST(KeyDecoder, UnfinishedIntroducersSettleAsAltKeys) {
  check_family({
      {"esc [ alone is alt-[", "\x1b[", {ext(0x1A)}},
      {"esc O alone is alt-o", "\x1bO", {ext(0x18)}},
      {"esc, then esc [ alone", "\x1b\x1b[", {key_word(0x1B, 0x01), ext(0x1A)}},
      {"an unfinished sequence is dropped", "\x1b[1;5", {}},
  });
}

TEST(KeyDecoder, MalformedAndUnknownSequencesAreSwallowed) {
  check_family({
      {"unknown tilde number", "\x1b[99~", {}},
      {"unknown final", "\x1b[1;5X", {}},
      {"unknown private reply", "\x1b[>1;2;3c" "a", {key_word('a', 0x1E)}},
      {"focus in", "\x1b[I", {}},
      {"broken by a control character", "\x1b[1\x03" "a", {key_word(0x03, 0x2E), key_word('a', 0x1E)}},
      {"intermediate bytes", "\x1b[1 q" "b", {key_word('b', 0x30)}},
      {"endless parameters", "\x1b[" + std::string(80, '1') + "~x", {key_word('x', 0x2D)}},
      {"mouse report is no key", "\x1b[<0;10;5M", {}},
      {"device attributes are no key", "\x1b[?62;22c", {}},
  });
}

TEST(KeyDecoder, BracketedPasteIsPlainText) {
  check_family({
      {"text and line ends", "\x1b[200~hi\r\nyo\x1b[201~x",
       {key_word('h', 0x23), key_word('i', 0x17), key_word(0x0D, 0x1C), key_word('y', 0x15),
        key_word('o', 0x18), key_word('x', 0x2D)}},
      {"a lone line feed is a line end", "\x1b[200~a\nb\x1b[201~",
       {key_word('a', 0x1E), key_word(0x0D, 0x1C), key_word('b', 0x30)}},
      {"escape sequences in pasted text are not keys", "\x1b[200~\x1b[A\x1b[201~",
       {key_word('[', 0x1A), key_word('A', 0x1E)}},
      {"utf-8 in paste", "\x1b[200~\xc3\xa9\x1b[201~", {key_word(0x82, 0)}},
  });
}

// The kitty keyboard protocol with its reply seen first, as the back-end asks at start-up.
KeyDecoder kitty_decoder() {
  KeyDecoder d;
  d.feed("\x1b[?0u", 0);
  d.take_events();
  return d;
}

TEST(KeyDecoder, KittyProtocolKeys) {
  check_family(
      {
          {"plain letter", "\x1b[97u", {key_word('a', 0x1E)}},
          {"letter with its text", "\x1b[97;2;65u", {key_word('A', 0x1E)}},
          {"ctrl-a", "\x1b[97;5u", {key_word(0x01, 0x1E)}},
          {"ctrl-c", "\x1b[99;5u", {key_word(0x03, 0x2E)}},
          {"alt-n", "\x1b[110;3u", {ext(0x31)}},
          {"shift without text", "\x1b[49;2u", {key_word('!', 0x02)}},
          {"enter", "\x1b[13u", {key_word(0x0D, 0x1C)}},
          {"esc needs no timeout", "\x1b[27u", {key_word(0x1B, 0x01)}},
          {"shift-tab", "\x1b[9;2u", {ext(0x0F)}},
          {"backspace", "\x1b[127u", {key_word(0x08, 0x0E)}},
          {"release is no key", "\x1b[97;1:3u", {}},
          {"repeat is a key", "\x1b[97;1:2u", {key_word('a', 0x1E)}},
          {"arrow release is no key", "\x1b[1;1:3A", {}},
          {"arrow", "\x1b[A", {ext(0x48)}},
          {"keypad zero", "\x1b[57399u", {key_word('0', 0x0B)}},
          {"keypad up", "\x1b[57419u", {ext(0x48)}},
          {"keypad enter", "\x1b[57414u", {key_word(0x0D, 0x1C)}},
          {"e acute", "\x1b[233;1;233u", {key_word(0x82, 0)}},
          {"modifier key alone", "\x1b[57441;2u", {}},
          {"f5", "\x1b[15~", {ext(0x3F)}},
          {"ctrl-f1", "\x1b[1;5P", {ext(0x5E)}},
      },
      kitty_decoder());
}

std::vector<KeyboardFlags> flags_of(KeyDecoder& d) {
  std::vector<KeyboardFlags> out;
  for (const InputEvent& e : d.take_events()) {
    if (e.type == InputEvent::Type::flags) out.push_back(e.flags);
  }
  return out;
}

TEST(KeyDecoder, KittyModifierAndLockReports) {
  struct Step {
    const char* name;
    const char* bytes;
    KeyboardFlags flags;  // 17h, 18h, 96h
  };
  const Step steps[] = {
      {"left shift down", "\x1b[57441;2u", {0x02, 0x00, 0x00}},
      {"right ctrl down too", "\x1b[57448;6u", {0x06, 0x00, 0x04}},
      {"left shift up", "\x1b[57441;5:3u", {0x04, 0x00, 0x04}},
      {"right ctrl up", "\x1b[57448;1:3u", {0x00, 0x00, 0x00}},
      {"left alt down", "\x1b[57443;3u", {0x08, 0x02, 0x00}},
      {"right alt down", "\x1b[57449;3u", {0x08, 0x02, 0x08}},
      {"a key without alt: both alts were released unseen", "\x1b[97u", {0x00, 0x00, 0x00}},
      {"num lock on", "\x1b[97;129u", {0x20, 0x00, 0x00}},
      {"caps and num lock", "\x1b[97;193u", {0x60, 0x00, 0x00}},
      {"left ctrl with caps lock", "\x1b[57442;69u", {0x44, 0x01, 0x00}},
  };
  KeyDecoder d = kitty_decoder();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    d.feed(s.bytes, 0);
    const std::vector<KeyboardFlags> got = flags_of(d);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().shift, s.flags.shift);
    EXPECT_EQ(got.back().held, s.flags.held);
    EXPECT_EQ(got.back().right, s.flags.right);
  }
}

TEST(KeyDecoder, NoFlagsWithoutTheKittyProtocol) {
  KeyDecoder d;
  d.feed("\x1b[1;2A\x1b[57441;2u\x1b[97;129u", 0);
  EXPECT_TRUE(flags_of(d).empty());
}

TEST(KeyDecoder, StartUpReplies) {
  KeyDecoder d;
  d.feed("\x1b[?1u\x1b[?2026;2$y\x1b[?62;22c", 0);
  const std::vector<InputEvent> events = d.take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, InputEvent::Type::kitty_reply);
  EXPECT_EQ(events[1].type, InputEvent::Type::sync_reply);
  EXPECT_EQ(events[1].value, 1);
  EXPECT_EQ(events[2].type, InputEvent::Type::device_reply);
  d.feed("\x1b[?2026;0$y", 0);
  EXPECT_EQ(d.take_events().at(0).value, 0);
}

// The button mask after each report (each step one pass of the reader's loop), as the mouse driver gives it (1 left, 2 right, 4 middle).
TEST(MouseTracker, ButtonStateFromReports) {
  struct Step {
    const char* name;
    const char* bytes;
    uint16_t mask;
  };
  const Step steps[] = {
      {"sgr left press", "\x1b[<0;5;5M", 0x01},
      {"still held", "", 0x01},
      {"sgr left release", "\x1b[<0;5;5m", 0x00},
      {"click in one read is seen once", "\x1b[<0;5;5M\x1b[<0;5;5m", 0x01},
      {"and then it is up", "", 0x00},
      {"right", "\x1b[<2;1;1M", 0x02},
      {"middle too", "\x1b[<1;1;1M", 0x06},
      {"right up", "\x1b[<2;1;1m", 0x04},
      {"motion without buttons: a release was lost", "\x1b[<35;3;3M", 0x00},
      {"left press", "\x1b[<0;5;5M", 0x01},
      {"focus lost with the pointer", "\x1b[O", 0x00},
      {"drag reports the held button", "\x1b[<32;6;6M", 0x01},
      {"wheel is no button", "\x1b[<64;1;1M\x1b[<0;1;1m", 0x00},
      {"x10 press", "\x1b[M !!", 0x01},
      {"x10 release", "\x1b[M#!!", 0x00},
      {"urxvt press right", "\x1b[34;5;5M", 0x02},
      {"urxvt release", "\x1b[35;5;5M", 0x00},
      {"ctrl with left", "\x1b[<16;5;5M", 0x01},
  };
  KeyDecoder d;
  MouseTracker mouse;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    d.feed(s.bytes, 0);
    for (const InputEvent& e : d.take_events()) {
      EXPECT_NE(e.type, InputEvent::Type::key);
      mouse.apply(e);
    }
    EXPECT_EQ(mouse.mask(), s.mask);
    EXPECT_EQ(mouse.mask(), s.mask) << "a second look in the same pass sees the same";
    mouse.next_pass();
  }
}

}  // namespace
}  // namespace kestro::platform::terminal
