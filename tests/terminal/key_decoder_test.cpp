/*
 * Feeds terminal input bytes to a KeyDecoder and checks the key words, keyboard flags, terminal
 * replies and mouse reports that come out. Time is a plain number handed to feed and expire, so no
 * test sleeps: feed adds bytes, expire settles what has waited until its deadline, and take_events
 * hands over the events gathered so far. Tables of key sequences go through check_family, which
 * tries each one whole and cut in two. The mouse mask test passes the decoder's events on to a
 * MouseTracker, one step for each pass of a reader's loop.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/pc_keyboard.h"

namespace kestro::platform::terminal {
namespace {

constexpr int64_t kLater = 1'000'000;  // long after every timeout

struct Case {
  const char* name;
  // A std::string and not a C string, because the ctrl-space case is a single zero byte, which a C
  // string would take as its end.
  std::string bytes;
  // Empty when the bytes must be consumed without giving a key.
  std::vector<uint16_t> keys;
};

// Taking the events removes them from the decoder, so a second call returns only keys decoded
// since. Events of other types are dropped here, and a test that needs those too has to call
// take_events itself.
std::vector<uint16_t> keys_of(KeyDecoder& d) {
  std::vector<uint16_t> out;
  for (const InputEvent& e : d.take_events()) {
    if (e.type == InputEvent::Type::key) out.push_back(e.word);
  }
  return out;
}

std::string printable(const std::string& bytes) {
  std::string out;
  // The unsigned type matters: where char is signed, byte C3h would be negative, and the snprintf
  // below would get FFFFFFC3h and cut it off at the buffer's end.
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
    // Each run starts from a fresh copy, so nothing carries over from the last one, while what the
    // prototype has already seen, such as a kitty reply, is kept.
    KeyDecoder whole = prototype;
    whole.feed(c.bytes, 0);
    whole.expire(kLater);
    EXPECT_EQ(keys_of(whole), c.keys);
    // Both parts hold at least one byte, so a one-byte case is only tried whole.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE("split at " + std::to_string(cut));
      KeyDecoder split = prototype;
      split.feed(c.bytes.substr(0, cut), 1000);
      // 50 after the first part is still inside an Esc timeout of 100, so this call must not
      // settle the half sequence. A decoder that gives up too early fails here, with a lone Esc or
      // stray letters among its keys.
      split.expire(1050);
      split.feed(c.bytes.substr(cut), 1060);
      split.expire(kLater);
      EXPECT_EQ(keys_of(split), c.keys);
    }
  }
}

uint16_t ctrl(Special key) { return special_key(key, kCtrlHeld); }
uint16_t alt(Special key) { return special_key(key, kAltHeld); }

TEST(KeyDecoder, CharactersAndControlKeys) {
  // A control byte is the letter with its upper bits removed: c is 63h and gives 03h, z is 7Ah and
  // gives 1Ah. Bytes 08h, 09h and 0Dh would be Ctrl-H, Ctrl-I and Ctrl-M by that rule, but are
  // taken as Backspace, Tab and Enter.
  check_family({
      {"letter", "a", {char_key('a')}},
      {"capital", "Q", {char_key('Q')}},
      {"digit", "7", {char_key('7')}},
      {"shifted digit", "!", {char_key('!')}},
      {"space", " ", {char_key(' ')}},
      {"enter", "\r", {keys::kEnter}},
      {"tab", "\t", {keys::kTab}},
      {"backspace as DEL", "\x7f", {keys::kBackspace}},
      {"backspace as BS", "\x08", {keys::kBackspace}},
      {"ctrl-c is a key", "\x03", {ctrl_key('c')}},
      {"ctrl-z is a key", "\x1a", {ctrl_key('z')}},
      {"ctrl-backslash is a key", "\x1c", {ctrl_key('\\')}},
      {"ctrl-e", "\x05", {keys::kCtrlE}},
      {"ctrl-space", std::string("\0", 1), {ctrl_key(' ')}},
      {"several", "ab\r", {char_key('a'), char_key('b'), keys::kEnter}},
  });
}

TEST(KeyDecoder, Utf8TextMapsToCodePage437) {
  // Text takes two steps, from UTF-8 to a character and from there to code page 437: C3 A9 is
  // U+00E9, which is 82h. A character with no place in the page gives no key. U+263A is the glyph
  // of 01h and must not come out as Ctrl-A. Literals such as "\xc3" "a" are split because the
  // letter would otherwise be read as another hex digit.
  check_family({
      {"e acute", "\xc3\xa9", {char_key(0x82)}},
      {"full block", "\xe2\x96\x88", {char_key(0xDB)}},
      {"pound", "\xc2\xa3", {char_key(0x9C)}},
      {"alpha", "\xce\xb1", {char_key(0xE0)}},
      {"not in the code page", "\xe2\x82\xac", {}},
      {"a glyph of the control range is no control key", "\xe2\x98\xba", {}},
      {"stray continuation byte", "\x80" "a", {char_key('a')}},
      {"broken sequence keeps the next byte", "\xc3" "a", {char_key('a')}},
      {"four-byte character outside the code page", "\xf0\x9f\x98\x80", {}},
  });
}

TEST(KeyDecoder, Latin1TextWhenTheLocaleIsNotUtf8) {
  // With the second option off each byte is a character of its own, so E9h alone gives the same
  // key word as C3 A9 does in UTF-8.
  check_family({{"e acute", "\xe9", {char_key(0x82)}}, {"pound", "\xa3", {char_key(0x9C)}}},
               KeyDecoder(DecoderOptions{100, false}));
}

TEST(KeyDecoder, LegacyCsiAndSs3Keys) {
  // The numbers before a tilde have gaps: 15 is F5 but 17 is F6, and 21 is F10 but 23 is F11, so a
  // key cannot be found by counting up from F1. The keypad's letters in application mode lie 40h
  // above their characters: q is 71h for the digit 31h, and M is 4Dh for the carriage return 0Dh.
  check_family({
      {"up", "\x1b[A", {keys::kUp}},
      {"down", "\x1b[B", {keys::kDown}},
      {"right", "\x1b[C", {keys::kRight}},
      {"left", "\x1b[D", {keys::kLeft}},
      {"home", "\x1b[H", {keys::kHome}},
      {"end", "\x1b[F", {keys::kEnd}},
      {"up, application mode", "\x1bOA", {keys::kUp}},
      {"home, application mode", "\x1bOH", {keys::kHome}},
      {"end, application mode", "\x1bOF", {keys::kEnd}},
      {"home vt220", "\x1b[1~", {keys::kHome}},
      {"insert", "\x1b[2~", {keys::kInsert}},
      {"delete", "\x1b[3~", {keys::kDel}},
      {"end vt220", "\x1b[4~", {keys::kEnd}},
      {"page up", "\x1b[5~", {keys::kPgUp}},
      {"page down", "\x1b[6~", {keys::kPgDn}},
      {"f1 ss3", "\x1bOP", {keys::kF1}},
      {"f4 ss3", "\x1bOS", {function_key(4)}},
      {"f1 vt220", "\x1b[11~", {keys::kF1}},
      {"f5", "\x1b[15~", {function_key(5)}},
      {"f6", "\x1b[17~", {function_key(6)}},
      {"f10", "\x1b[21~", {function_key(10)}},
      {"f11", "\x1b[23~", {function_key(11)}},
      {"f12", "\x1b[24~", {function_key(12)}},
      {"shift-tab", "\x1b[Z", {keys::kShiftTab}},
      {"keypad enter", "\x1bOM", {keys::kEnter}},
      {"keypad digit", "\x1bOq", {char_key('1')}},
      {"two keys in one read", "\x1b[A\x1b[B", {keys::kUp, keys::kDown}},
  });
}

TEST(KeyDecoder, ModifiersInCsiForms) {
  // The modifier parameter is 1 plus a sum of shift 1, alt 2 and ctrl 4, so 2 is shift, 3 is alt
  // and 5 is ctrl. Shift is dropped for the arrows but kept for function keys. In the
  // modifyOtherKeys form the modifier comes second and the character's code third: 27;5;13 is Ctrl
  // with code 13, Enter.
  check_family({
      {"ctrl-left", "\x1b[1;5D", {keys::kCtrlLeft}},
      {"ctrl-right", "\x1b[1;5C", {keys::kCtrlRight}},
      {"alt-up", "\x1b[1;3A", {alt(Special::up)}},
      {"shift-up is up", "\x1b[1;2A", {keys::kUp}},
      {"ctrl-home", "\x1b[1;5H", {ctrl(Special::home)}},
      {"shift-f1", "\x1b[1;2P", {function_key(1, kShiftHeld)}},
      {"ctrl-f1", "\x1b[1;5P", {function_key(1, kCtrlHeld)}},
      {"alt-f1", "\x1b[1;3P", {function_key(1, kAltHeld)}},
      {"ctrl-page-up", "\x1b[5;5~", {ctrl(Special::page_up)}},
      {"alt-delete", "\x1b[3;3~", {alt(Special::del)}},
      {"shift-f12", "\x1b[24;2~", {function_key(12, kShiftHeld)}},
      {"old xterm shift-f1", "\x1bO2P", {function_key(1, kShiftHeld)}},
      {"modifyOtherKeys ctrl-enter", "\x1b[27;5;13~", {ctrl(Special::enter)}},
      {"modifyOtherKeys alt-a", "\x1b[27;3;97~", {keys::kAltA}},
  });
}

TEST(KeyDecoder, LinuxConsoleAndRxvtForms) {
  // On the Linux console the second bracket is not the end of the sequence; one more letter has to
  // be read, or that letter would come out as typed text. In the rxvt forms the last character
  // carries the modifier: ^ for ctrl, $ for shift and @ for both, where ctrl wins.
  check_family({
      {"linux f1", "\x1b[[A", {keys::kF1}},
      {"linux f3", "\x1b[[C", {function_key(3)}},
      {"linux f5", "\x1b[[E", {function_key(5)}},
      {"rxvt home", "\x1b[7~", {keys::kHome}},
      {"rxvt end", "\x1b[8~", {keys::kEnd}},
      {"rxvt ctrl-left", "\x1bOd", {keys::kCtrlLeft}},
      {"rxvt ctrl-right", "\x1bOc", {keys::kCtrlRight}},
      {"rxvt ctrl-up", "\x1bOa", {ctrl(Special::up)}},
      {"rxvt shift-up", "\x1b[a", {keys::kUp}},
      {"rxvt ctrl-insert", "\x1b[2^", {ctrl(Special::insert)}},
      {"rxvt shift-delete", "\x1b[3$", {keys::kDel}},
      {"rxvt ctrl-page-up", "\x1b[5^", {ctrl(Special::page_up)}},
      {"rxvt ctrl-shift-home", "\x1b[7@", {ctrl(Special::home)}},
  });
}

TEST(KeyDecoder, AltAsEscPrefix) {
  // A second Esc leaves the first one undecided until more bytes arrive. Before a plain letter the
  // first is a key of its own and the second makes Alt, so Esc Esc n is Esc and Alt-N; before a
  // special key's sequence the pair is one key, so Esc Esc [ A is Alt-Up alone. When ctrl or shift
  // comes along with Alt, Alt decides the key word.
  check_family({
      {"alt-a", "\x1b" "a", {keys::kAltA}},
      {"alt-n", "\x1bn", {keys::kAltN}},
      {"alt-shift-n is alt-n", "\x1bN", {keys::kAltN}},
      {"alt-p", "\x1bp", {keys::kAltP}},
      {"alt-i", "\x1bi", {keys::kAltI}},
      {"alt-1", "\x1b" "1", {alt_key('1')}},
      {"alt-0", "\x1b" "0", {alt_key('0')}},
      {"alt-equals", "\x1b=", {alt_key('=')}},
      {"alt-backspace", "\x1b\x7f", {alt(Special::backspace)}},
      {"alt-enter", "\x1b\r", {alt(Special::enter)}},
      {"alt-tab", "\x1b\t", {alt(Special::tab)}},
      {"alt-space", "\x1b ", {char_key(' ')}},
      {"esc esc", "\x1b\x1b", {keys::kEsc, keys::kEsc}},
      {"esc esc then a letter", "\x1b\x1bn", {keys::kEsc, keys::kAltN}},
      // rxvt and PuTTY put an Esc before a special key's own sequence for Alt.
      {"alt-up", "\x1b\x1b[A", {alt(Special::up)}},
      {"alt-page-down", "\x1b\x1b[6~", {alt(Special::page_down)}},
      {"alt-f1", "\x1b\x1b[11~", {function_key(1, kAltHeld)}},
      {"alt-home in application mode", "\x1b\x1bOH", {alt(Special::home)}},
      {"alt-ctrl-left", "\x1b\x1bOd", {alt(Special::left)}},
      {"alt-shift-delete", "\x1b\x1b[3$", {alt(Special::del)}},
      {"alt with a control key gives nothing", "\x1b\x01" "a", {char_key('a')}},
  });
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder d(DecoderOptions{100, true});
  d.feed("\x1b", 0);
  // The deadline is the time of the Esc plus the timeout, and it is inclusive: nothing comes out
  // at 99 and the key does at 100.
  EXPECT_EQ(d.deadline(), 100);
  d.expire(99);
  EXPECT_TRUE(keys_of(d).empty());
  d.expire(100);
  EXPECT_EQ(keys_of(d), (std::vector<uint16_t>{keys::kEsc}));
  // -1 means that nothing is waiting.
  EXPECT_EQ(d.deadline(), -1);
  // The Esc has already been given out, so this letter is a plain key and not Alt-A.
  d.feed("a", 150);
  EXPECT_EQ(keys_of(d), (std::vector<uint16_t>{char_key('a')}));
}

TEST(KeyDecoder, EscAloneVersusAltLetter) {
  struct Timed {
    const char* name;
    int64_t letter_at;  // when the "n" follows the Esc typed at 0
    std::vector<uint16_t> keys;
  };
  const Timed cases[] = {
      {"within the timeout: Alt-N", 60, {keys::kAltN}},
      {"after the timeout: Esc, then n", 140, {keys::kEsc, char_key('n')}},
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d(DecoderOptions{100, true});
    d.feed("\x1b", 0);
    // Expiry runs before the letter is fed. At 140 the Esc is past its deadline of 100 and comes
    // out by itself; at 60 it is still waiting and joins the n.
    d.expire(c.letter_at);
    d.feed("n", c.letter_at);
    d.expire(kLater);
    EXPECT_EQ(keys_of(d), c.keys);
  }
}

TEST(KeyDecoder, UnfinishedIntroducersSettleAsAltKeys) {
  // Esc [ and Esc O are also what a terminal sends for Alt with those characters, so only the
  // timeout can tell them from the start of a longer sequence. Once parameters have followed, as
  // in 1;5, no typed key fits any more and the bytes are discarded.
  check_family({
      {"esc [ alone is alt-[", "\x1b[", {alt_key('[')}},
      {"esc O alone is alt-o", "\x1bO", {alt_key('o')}},
      {"esc, then esc [ alone", "\x1b\x1b[", {keys::kEsc, alt_key('[')}},
      {"an unfinished sequence is dropped", "\x1b[1;5", {}},
  });
}

TEST(KeyDecoder, MalformedAndUnknownSequencesAreSwallowed) {
  // A sequence nobody knows is consumed up to its final byte; otherwise its tail, such as "99~",
  // would show up as typed text. A control character inside one ends it and still counts as a key,
  // so 03h gives Ctrl-C. The letters placed after some of the sequences prove that decoding picks
  // up again at the right byte, even after 80 digits of parameters.
  check_family({
      {"unknown tilde number", "\x1b[99~", {}},
      {"unknown final", "\x1b[1;5X", {}},
      {"unknown private reply", "\x1b[>1;2;3c" "a", {char_key('a')}},
      {"focus in", "\x1b[I", {}},
      {"broken by a control character", "\x1b[1\x03" "a", {ctrl_key('c'), char_key('a')}},
      {"intermediate bytes", "\x1b[1 q" "b", {char_key('b')}},
      {"endless parameters", "\x1b[" + std::string(80, '1') + "~x", {char_key('x')}},
      {"mouse report is no key", "\x1b[<0;10;5M", {}},
      {"device attributes are no key", "\x1b[?62;22c", {}},
  });
}

TEST(KeyDecoder, BracketedPasteIsPlainText) {
  // Between the markers 200~ and 201~ a CR LF pair gives one Enter, and so does a lone LF. An Esc
  // is dropped there, which leaves the rest of "\x1b[A" as two characters of text, yet the Esc of
  // the end marker must still be recognised. The x after the first paste shows that normal
  // decoding is back.
  check_family({
      {"text and line ends", "\x1b[200~hi\r\nyo\x1b[201~x",
       {char_key('h'), char_key('i'), keys::kEnter, char_key('y'),
        char_key('o'), char_key('x')}},
      {"a lone line feed is a line end", "\x1b[200~a\nb\x1b[201~",
       {char_key('a'), keys::kEnter, char_key('b')}},
      {"escape sequences in pasted text are not keys", "\x1b[200~\x1b[A\x1b[201~",
       {char_key('['), char_key('A')}},
      {"utf-8 in paste", "\x1b[200~\xc3\xa9\x1b[201~", {char_key(0x82)}},
  });
}

// The kitty keyboard protocol with its reply seen first, as the back-end asks at start-up.
KeyDecoder kitty_decoder() {
  KeyDecoder d;
  d.feed("\x1b[?0u", 0);
  // Drops the event for the reply, so a test starts with an empty list.
  d.take_events();
  return d;
}

TEST(KeyDecoder, KittyProtocolKeys) {
  // The form is code, modifier and text, with the event kind after a colon: 2 is a repeat and 3 a
  // release. Text wins over the code, so 97;2;65 is A. Without text the decoder applies shift
  // itself: code 49 is the digit 1 and comes out as an exclamation mark. Esc arrives as a complete
  // sequence here, so it has no timeout to wait for.
  check_family(
      {
          {"plain letter", "\x1b[97u", {char_key('a')}},
          {"letter with its text", "\x1b[97;2;65u", {char_key('A')}},
          {"ctrl-a", "\x1b[97;5u", {ctrl_key('a')}},
          {"ctrl-c", "\x1b[99;5u", {ctrl_key('c')}},
          {"alt-n", "\x1b[110;3u", {keys::kAltN}},
          {"shift without text", "\x1b[49;2u", {char_key('!')}},
          {"enter", "\x1b[13u", {keys::kEnter}},
          {"esc needs no timeout", "\x1b[27u", {keys::kEsc}},
          {"shift-tab", "\x1b[9;2u", {keys::kShiftTab}},
          {"backspace", "\x1b[127u", {keys::kBackspace}},
          {"release is no key", "\x1b[97;1:3u", {}},
          {"repeat is a key", "\x1b[97;1:2u", {char_key('a')}},
          {"arrow release is no key", "\x1b[1;1:3A", {}},
          {"arrow", "\x1b[A", {keys::kUp}},
          {"keypad zero", "\x1b[57399u", {char_key('0')}},
          {"keypad up", "\x1b[57419u", {keys::kUp}},
          {"keypad enter", "\x1b[57414u", {keys::kEnter}},
          {"e acute", "\x1b[233;1;233u", {char_key(0x82)}},
          {"modifier key alone", "\x1b[57441;2u", {}},
          {"f5", "\x1b[15~", {function_key(5)}},
          {"ctrl-f1", "\x1b[1;5P", {function_key(1, kCtrlHeld)}},
      },
      kitty_decoder());
}

// Drains the decoder as keys_of does, but keeps the flag events and drops the keys.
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
  // One decoder runs through all the steps, so each row builds on the keys still held in the rows
  // above and the order cannot change. Locks add to the modifier parameter, 64 for caps and 128
  // for num: 193 is 1 + 64 + 128 and gives 60h. Likewise 69 is 1 + 4 + 64, ctrl with caps lock,
  // and gives 44h. The right-hand keys set the shared bit in the first byte and their own in the
  // third, but leave the left-hand bits of the second alone.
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
    // Each step has to report flags, and back() below is undefined on an empty vector. Only the
    // last report counts, as it holds the state after all of the step's bytes.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().shift, s.flags.shift);
    EXPECT_EQ(got.back().held, s.flags.held);
    EXPECT_EQ(got.back().right, s.flags.right);
  }
}

TEST(KeyDecoder, NoFlagsWithoutTheKittyProtocol) {
  KeyDecoder d;
  // A modified arrow, a modifier key and a letter with num lock: without a kitty reply first, none
  // of them may report flags.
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
  // The value says whether the terminal knows the mode, not whether it is switched on: state 2 is
  // known but off and gives 1, while state 0 further down is unknown and gives 0.
  EXPECT_EQ(events[1].value, 1);
  EXPECT_EQ(events[2].type, InputEvent::Type::device_reply);
  d.feed("\x1b[?2026;0$y", 0);
  EXPECT_EQ(d.take_events().at(0).value, 0);
}

// The answers to the start-up questions, as a terminal that has all three sends them.
constexpr std::string_view kAnswers = "\x1b[?1u\x1b[?2026;2$y\x1b[?62;22c";

std::vector<InputEvent::Type> answers_of(const std::vector<InputEvent>& events) {
  std::vector<InputEvent::Type> out;
  for (const InputEvent& e : events) {
    if (e.type != InputEvent::Type::key) out.push_back(e.type);
  }
  return out;
}

// Works like keys_of on a list already taken, for a test that gathers events from several calls
// and needs both the keys and the replies.
std::vector<uint16_t> keys_in(const std::vector<InputEvent>& events) {
  std::vector<uint16_t> out;
  for (const InputEvent& e : events) {
    if (e.type == InputEvent::Type::key) out.push_back(e.word);
  }
  return out;
}

// The answers come late, around keys the user typed, cut at every byte with the rest arriving
// long after the Esc timeout: they are answers, and only the typed keys are keys.
TEST(KeyDecoder, LateAnswersSplitAnywhereAreNeverKeys) {
  struct Around {
    const char* name;
    std::string before, after;
    std::vector<uint16_t> keys;
  };
  const Around cases[] = {
      {"alone", "", "", {}},
      {"after a letter", "x", "", {char_key('x')}},
      {"after an Esc typed just before", "\x1b", "", {keys::kEsc}},
      {"before a key", "", "\x1b[A", {keys::kUp}},
  };
  const std::vector<InputEvent::Type> answers = {InputEvent::Type::kitty_reply,
                                                 InputEvent::Type::sync_reply,
                                                 InputEvent::Type::device_reply};
  for (const Around& c : cases) {
    // Cut 0 sends nothing of the answers in the first part, so they all arrive late.
    for (size_t cut = 0; cut < kAnswers.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
      KeyDecoder d(DecoderOptions{100, true});
      // Until 5000 an unfinished sequence is held for the rest of an answer. The expire at 1400
      // comes 400 after the first part, well past the Esc timeout of 100, and would otherwise turn
      // half an answer into keys.
      d.await_answers(5000);
      std::vector<InputEvent> events;
      d.feed(c.before + std::string(kAnswers.substr(0, cut)), 1000);
      d.expire(1400);
      // Taken before the second part is fed and added to one list, so the checks at the end see
      // both halves in order.
      for (const InputEvent& e : d.take_events()) events.push_back(e);
      d.feed(std::string(kAnswers.substr(cut)) + c.after, 1400);
      d.expire(kLater);
      for (const InputEvent& e : d.take_events()) events.push_back(e);
      EXPECT_EQ(keys_in(events), c.keys);
      EXPECT_EQ(answers_of(events), answers);
    }
  }
}

// While answers are awaited an unfinished sequence waits for them; once the device attributes
// have come, or the wait is over, a lone Esc is Esc after its own timeout again.
TEST(KeyDecoder, EscWaitsOnlyWhileAnswersAreAwaited) {
  struct Timed {
    const char* name;
    int64_t esc_at;
    bool answered;
    int64_t settles_at;
  };
  // While answers are awaited, an Esc typed at 0 is held until the wait ends at 1000. Once
  // answered, or typed after the wait, it has its own timeout again: 0 + 100 and 2000 + 100.
  const Timed cases[] = {
      {"awaited", 0, false, 1000},
      {"answered", 0, true, 100},
      {"the wait over", 2000, false, 2100},
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d(DecoderOptions{100, true});
    d.await_answers(1000);
    // The device attributes end the wait on their own, though the other two replies have not come.
    if (c.answered) d.feed("\x1b[?62;22c", 0);
    d.take_events();
    d.feed("\x1b", c.esc_at);
    EXPECT_EQ(d.deadline(), c.settles_at);
    d.expire(c.settles_at - 1);
    EXPECT_TRUE(keys_of(d).empty());
    d.expire(c.settles_at);
    EXPECT_EQ(keys_of(d), (std::vector<uint16_t>{keys::kEsc}));
  }
}

// The button mask after each report (each step one pass of the reader's loop), as the mouse driver gives it (1 left, 2 right, 4 middle).
TEST(MouseTracker, ButtonStateFromReports) {
  struct Step {
    const char* name;
    const char* bytes;
    uint16_t mask;
  };
  // The steps share one tracker, so each mask depends on the rows before it. Report numbers do not
  // follow the mask's bit order: button 1 is middle, mask 4, and button 2 is right, mask 2. Motion
  // adds 32, so 32 is a left drag and 35 is motion with no button held; ctrl adds 16. The x10 and
  // urxvt forms add 32 to every button: a space, 20h, is left, # is 23h, a release, and 34 is
  // right.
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
    // A press and release that arrive in one read stay visible as pressed until this call, so a
    // program that polls once in each pass does not miss a quick click. Reading the mask changes
    // nothing; only the new pass lets the button go.
    mouse.next_pass();
  }
}

}  // namespace
}  // namespace kestro::platform::terminal

namespace kestro::platform::terminal {
namespace {

// Where a report says the pointer is, in the window's cells from 1, in each of its forms.
TEST(KeyDecoder, MouseReportsCarryTheCell) {
  struct Report {
    const char* name;
    const char* bytes;
    int column, row;
  };
  // The x10 form sends each coordinate as a character 32 above its value: + is 43 and gives column
  // 11, ! is 33 and gives row 1. The other two forms carry decimal numbers. Cells count from 1,
  // which leaves 0 to mean that the report named none.
  const Report cases[] = {
      {"sgr", "\x1b[<0;120;40M", 120, 40},
      {"sgr release", "\x1b[<2;7;3m", 7, 3},
      {"x10", "\x1b[M +!", 11, 1},
      {"urxvt", "\x1b[32;200;60M", 200, 60},
      {"no cell given", "\x1b[<0M", 0, 0},
  };
  for (const Report& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    d.feed(c.bytes, 0);
    const std::vector<InputEvent> events = d.take_events();
    // Exactly one event is required before events[0] is read, which also shows that no byte of the
    // report leaks out as a key.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::Type::mouse);
    EXPECT_EQ(events[0].column, c.column);
    EXPECT_EQ(events[0].row, c.row);
  }
}

}  // namespace
}  // namespace kestro::platform::terminal
