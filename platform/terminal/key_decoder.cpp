/*
 * Turns the byte stream of a terminal into queued input events: key words, mouse reports, modifier
 * flags, and the terminal's answers to queries. Bytes gather in pending_, and feed hands the front
 * of it to the decoder that the current mode and first byte call for; each tells how many bytes it
 * used, or 0 to wait for more. What stays incomplete is settled by expire once its deadline has
 * passed, which is how a lone Esc becomes a key. Paste mode, discarding and the held modifier
 * sides carry over from one feed to the next. MouseTracker separately folds the mouse events into
 * a button state.
 */
#include "platform/terminal/key_decoder.h"

#include <algorithm>

#include "platform/pc/cp437.h"
#include "platform/pc/pc_keyboard.h"

namespace kestro::platform::terminal {

namespace {

constexpr uint8_t kEsc = 0x1B;  // the byte that starts a sequence
constexpr size_t kLongestSequence = 64;  // a longer one is noise, not a key

// Modifiers as terminals number them (the parameter minus one) are the PC keyboard's bits.
constexpr int kShift = kShiftHeld, kAlt = kAltHeld, kCtrl = kCtrlHeld;

using Params = std::vector<std::vector<int>>;

// The fallback covers a field that is absent, empty or marked -1, so callers need not check how
// many parameters came.
int param(const Params& p, size_t index, int fallback) {
  if (index >= p.size() || p[index].empty() || p[index][0] < 0) return fallback;
  return p[index][0];
}

int sub_param(const Params& p, size_t index, size_t sub, int fallback) {
  if (index >= p.size() || sub >= p[index].size() || p[index][sub] < 0) return fallback;
  return p[index][sub];
}

// Fields are split at semicolons and sub-fields at colons, with -1 for a sub-field left empty:
// 1;5:3 gives {1} and {5,3}, and :3 gives {-1,3}. There is at least one field, though it may be
// empty.
Params parse_params(std::string_view text) {
  Params out(1);
  // Points into the last field's vector, so it is reset or taken anew whenever a field or
  // sub-field is added; an old pointer could dangle.
  int* value = nullptr;
  for (char c : text) {
    if (c == ';') {
      out.emplace_back();
      value = nullptr;
    } else if (c == ':') {
      if (out.back().empty()) out.back().push_back(-1);
      out.back().push_back(-1);
      value = &out.back().back();
    } else if (c >= '0' && c <= '9') {
      if (value == nullptr) {
        if (out.back().empty()) out.back().push_back(-1);
        value = &out.back().back();
      }
      if (*value < 0) *value = 0;
      // Digits past the limit are ignored, so a value ends at 9,999,999 at most and cannot
      // overflow an int.
      if (*value < 1'000'000) *value = *value * 10 + (c - '0');
    }
  }
  return out;
}

// Keys sent as "CSI number ~" (vt220, xterm, rxvt, the Linux console).
uint16_t tilde_key(int number, int mods) {
  switch (number) {
    case 1: case 7: return special_key(Special::home, mods);
    case 2: return special_key(Special::insert, mods);
    case 3: return special_key(Special::del, mods);
    case 4: case 8: return special_key(Special::end, mods);
    case 5: return special_key(Special::page_up, mods);
    case 6: return special_key(Special::page_down, mods);
    // The numbering skips 16 and 22, so the offset grows by one after each gap: 15 is F5, 17 is
    // F6, 21 is F10 and 23 is F11.
    case 11: case 12: case 13: case 14: case 15: return function_key(number - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return function_key(number - 11, mods);
    case 23: case 24: return function_key(number - 12, mods);
    default: return 0;
  }
}

// Keys named by their final letter in CSI and SS3 forms.
uint16_t letter_key(char final_byte, int mods) {
  switch (final_byte) {
    case 'A': return special_key(Special::up, mods);
    case 'B': return special_key(Special::down, mods);
    case 'C': return special_key(Special::right, mods);
    case 'D': return special_key(Special::left, mods);
    case 'H': return special_key(Special::home, mods);
    case 'F': return special_key(Special::end, mods);
    case 'P': case 'Q': case 'R': case 'S': return function_key(final_byte - 'P' + 1, mods);
    default: return 0;
  }
}

// Kitty keyboard protocol numbers of keys outside Unicode text.
constexpr int kKittyKeypadZero = 57399, kKittyKeypadBegin = 57427;
constexpr int kKittyCapsLock = 57358, kKittyNumLock = 57360;
constexpr int kKittyLeftShift = 57441, kKittyRightMeta = 57452;

}  // namespace

KeyDecoder::KeyDecoder(DecoderOptions options) : options_(options) {}

// A decoder that returns 0 is run again from the same first byte when more arrives, so it must
// queue no event before it does, or the event would come twice.
void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  size_t pos = 0;
  while (pos < pending_.size()) {
    const std::string_view rest(pending_.data() + pos, pending_.size() - pos);
    if (discarding_) {
      // May use no byte, but then discarding_ has been cleared and the same byte is decoded
      // normally on the next turn.
      pos += discard(rest);
      continue;
    }
    const size_t used = in_paste_ ? decode_paste(rest)
                        : rest[0] == static_cast<char>(kEsc) ? decode_escape(rest)
                                                              : decode_text(rest);
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
  // The wait starts afresh with each non-empty feed that leaves something over, so a sequence
  // arriving in slow pieces is not cut short while it still grows.
  if (!pending_.empty()) pending_since_ = now_ms;
}

void KeyDecoder::expire(int64_t now_ms) {
  if (pending_.empty() || now_ms < deadline()) return;
  std::string stale;
  // pending_ is emptied first; whatever settle_timed_out makes no key of is dropped.
  stale.swap(pending_);
  settle_timed_out(stale);
}

// -1 means nothing is waiting. While answers_until_ lies further ahead it wins: bytes pending
// since 100 with a timeout of 50 and answers_until_ at 400 are held until 400.
int64_t KeyDecoder::deadline() const {
  if (pending_.empty()) return -1;
  return std::max(pending_since_ + options_.esc_timeout_ms, answers_until_);
}

std::vector<InputEvent> KeyDecoder::take_events() {
  std::vector<InputEvent> out;
  out.swap(events_);
  return out;
}

// The key tables return 0 for what they do not know, and it is dropped here, so callers pass their
// results on unchecked.
void KeyDecoder::key(uint16_t word) {
  if (word == 0) return;
  InputEvent e;
  e.type = InputEvent::Type::key;
  e.word = word;
  events_.push_back(e);
}

void KeyDecoder::character(char32_t cp) {
  if (cp < 0x80) {
    key(char_key(static_cast<uint8_t>(cp)));
    return;
  }
  // Code page 437 puts glyphs where the control characters are; a typed glyph must not
  // become a control key.
  const int byte = unicode_to_cp437(cp);
  if (byte >= 0x80) key(char_key(static_cast<uint8_t>(byte)));
}

// Uses one character, or returns 0 when a UTF-8 character is cut off at the end of the input.
size_t KeyDecoder::decode_text(std::string_view in) {
  const auto lead = static_cast<uint8_t>(in[0]);
  if (lead < 0x80) {
    key(char_key(lead));
    return 1;
  }
  // Without UTF-8 the byte itself is taken as the code point, which is how Latin-1 numbers its
  // characters.
  if (!options_.utf8) {
    character(lead);
    return 1;
  }
  size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 1;  // a stray continuation byte or an invalid lead
  }
  for (size_t i = 1; i < length; ++i) {
    // Checked byte by byte, so a broken character is noticed without waiting for its full length:
    // C3 41 drops C3, and 41 is then decoded as A.
    if (i >= in.size()) return 0;
    const auto b = static_cast<uint8_t>(in[i]);
    if ((b & 0xC0) != 0x80) return i;  // broken: drop what was read, keep the new byte
    cp = (cp << 6) | (b & 0x3F);
  }
  character(cp);
  return length;
}

// Pasted text becomes plain keys: line ends give Enter, tabs give Tab, and other control
// characters are dropped so that they cannot act as commands.
size_t KeyDecoder::decode_paste(std::string_view in) {
  static constexpr std::string_view kEnd = "\x1b[201~";
  if (in[0] == static_cast<char>(kEsc)) {
    // Only as much of the end marker as has arrived is compared. A matching part waits for the
    // rest; on a mismatch the Esc alone goes and what follows it is taken as text.
    const size_t n = std::min(in.size(), kEnd.size());
    if (in.substr(0, n) != kEnd.substr(0, n)) return 1;  // an Esc in pasted text is no key
    if (n < kEnd.size()) return 0;
    in_paste_ = false;
    paste_cr_ = false;
    return kEnd.size();
  }
  const auto b = static_cast<uint8_t>(in[0]);
  // CR LF must give one Enter, so a line feed right after a carriage return is skipped. paste_cr_
  // is a member because the two may come in different feeds.
  const bool after_cr = paste_cr_;
  paste_cr_ = b == '\r';
  if (b == '\r' || (b == '\n' && !after_cr)) {
    key(keys::kEnter);
    return 1;
  }
  if (b == '\t') {
    key(keys::kTab);
    return 1;
  }
  if (b < 0x20 || b == 0x7F) return 1;
  return decode_text(in);
}

// Passes over the rest of an overlong sequence. Parameter and intermediate bytes are used up, and
// so is the final byte that ends it; any other byte ends it too but is left for normal decoding.
size_t KeyDecoder::discard(std::string_view in) {
  const auto b = static_cast<uint8_t>(in[0]);
  if (b >= 0x20 && b <= 0x3F) return 1;
  discarding_ = false;
  return (b >= 0x40 && b <= 0x7E) ? 1 : 0;
}

size_t KeyDecoder::decode_escape(std::string_view in) {
  // A lone Esc may be the key or the start of a sequence; only time tells, so expire decides.
  if (in.size() < 2) return 0;
  const auto next = static_cast<uint8_t>(in[1]);
  if (next == '[') return decode_csi(in);
  if (next == 'O') return decode_ss3(in);
  if (next == kEsc) {
    if (in.size() < 3) return 0;
    // The first Esc was a key of its own; the second stays pending, as it may start something with
    // the byte after it.
    if (in[2] != '[' && in[2] != 'O') {
      key(keys::kEsc);
      return 1;
    }
    // An answer of the terminal right after a typed Esc: no key has Alt with an answer.
    if (in[2] == '[' && in.size() < 4) return 0;
    if (in[2] == '[' && in[3] == '?') {
      key(keys::kEsc);
      return 1;
    }
    // rxvt and PuTTY give Alt with a special key as an Esc before the key's own sequence.
    prefix_mods_ = kAlt;
    // The inner call sees an Esc followed by [ or O, so it goes straight to one of the sequence
    // decoders. prefix_mods_ is cleared even when the sequence is incomplete, since the next try
    // starts again at the outer Esc and sets it anew.
    const size_t used = decode_escape(in.substr(1));
    prefix_mods_ = 0;
    return used == 0 ? 0 : used + 1;
  }
  // Alt with [ or with capital O does not get here, because both look like the start of a
  // sequence; settle_timed_out gives those keys when nothing follows.
  if (next >= 0x20 && next < 0x7F) {
    key(alt_key(static_cast<char>(next)));
    return 2;
  }
  switch (next) {
    case 0x7F: case 0x08: key(special_key(Special::backspace, kAlt)); return 2;
    case 0x0D: key(special_key(Special::enter, kAlt)); return 2;
    case 0x09: key(special_key(Special::tab, kAlt)); return 2;
    default: break;
  }
  return next < 0x80 ? 2 : 1;  // Alt with a control key gives nothing; with text, the text
}

size_t KeyDecoder::decode_ss3(std::string_view in) {
  if (in.size() < 3) return 0;
  size_t at = 2;
  int mods = prefix_mods_;
  if (in[at] >= '1' && in[at] <= '9') {  // an old xterm's modifier before the final letter
    if (in.size() < 4) return 0;
    // The digit is the modifier number plus one, as in CSI parameters: 5 gives 4, which is Ctrl.
    mods |= in[at] - '1';
    ++at;
  }
  const char c = in[at];
  const size_t used = at + 1;
  if (c >= 'a' && c <= 'd') {  // rxvt: Ctrl with the arrows
    static constexpr Special kArrows[] = {Special::up, Special::down, Special::right,
                                          Special::left};
    key(special_key(kArrows[c - 'a'], kCtrl | mods));
  } else if (c == 'M') {
    key(special_key(Special::enter, mods));
  } else if (c >= 'p' && c <= 'y') {  // the keypad in application mode
    // The letters p to y stand for 0 to 9, so s gives 3. Modifiers are not applied to keypad
    // characters.
    key(char_key(static_cast<uint8_t>('0' + (c - 'p'))));
  } else if (c == 'j' || c == 'k' || c == 'l' || c == 'm' || c == 'n' || c == 'o' || c == 'X') {
    static constexpr std::string_view kFrom = "jklmnoX", kTo = "*+,-./=";
    // The find cannot fail, as the condition above lists the same letters as kFrom; a letter added
    // to one must be added to the other.
    key(char_key(static_cast<uint8_t>(kTo[kFrom.find(c)])));
  } else {
    key(letter_key(c, mods));
  }
  return used;
}

// Splits a sequence into private prefix, parameters, intermediates and final byte, then passes it
// to csi_final. The two forms that break this grammar, the console's function keys and the old
// mouse report, must be taken out first.
size_t KeyDecoder::decode_csi(std::string_view in) {
  if (in.size() < 3) return 0;
  if (in[2] == '[') {  // the Linux console's F1-F5
    if (in.size() < 4) return 0;
    if (in[3] >= 'A' && in[3] <= 'E') key(function_key(in[3] - 'A' + 1, prefix_mods_));
    return 4;
  }
  if (in[2] == 'M') {  // X10 mouse: three bytes, each offset by 32
    if (in.size() < 6) return 0;
    mouse(static_cast<uint8_t>(in[3]) - 32, static_cast<uint8_t>(in[4]) - 32,
          static_cast<uint8_t>(in[5]) - 32, false, false);
    return 6;
  }
  size_t at = 2;
  char prefix = 0;
  // A private prefix marks mouse reports and answers, keeping them apart from keys with the same
  // final letter.
  if (in[at] == '<' || in[at] == '=' || in[at] == '>' || in[at] == '?') prefix = in[at++];
  const size_t params_start = at;
  while (at < in.size() && ((in[at] >= '0' && in[at] <= '9') || in[at] == ';' || in[at] == ':')) {
    ++at;
  }
  const size_t params_end = at;
  // rxvt ends a shifted key with '$', which elsewhere is an intermediate byte.
  const bool rxvt_shift = prefix == 0 && params_end > params_start && at < in.size() &&
                          in[at] == '$';
  const size_t inter_start = at;
  if (!rxvt_shift) {
    while (at < in.size() && in[at] >= 0x20 && in[at] <= 0x2F) ++at;
  }
  // A sequence too long for a key is noise, whether it came in one read or in many: what is left
  // of it is passed over byte by byte, the rest of it perhaps still on its way.
  if (at >= kLongestSequence) {
    // This test comes before the one for an incomplete sequence, so that an endless run of
    // parameters cannot pile up in pending_. At least 64 bytes are present here, so the count
    // returned stays within the input.
    discarding_ = true;
    return kLongestSequence;
  }
  if (at >= in.size()) return 0;
  const auto final_byte = static_cast<uint8_t>(in[at]);
  // With the rxvt form the $ itself is the final byte, though it lies below the usual range: Esc [
  // 3 $ is Shift with Delete.
  if (!rxvt_shift && (final_byte < 0x40 || final_byte > 0x7E)) {
    return at;  // malformed: drop it and go on with the byte that broke it
  }
  const Params params = parse_params(in.substr(params_start, params_end - params_start));
  const std::string_view inter = in.substr(inter_start, at - inter_start);
  // The answer to a query about a private mode. State 1 is set and 2 is reset, and either shows
  // that the terminal knows mode 2026: ?2026;2$y gives 1, ?2026;0$y gives 0.
  if (prefix == '?' && final_byte == 'y' && inter == "$") {
    InputEvent e;
    e.type = InputEvent::Type::sync_reply;
    const int state = param(params, 1, 0);
    e.value = (param(params, 0, 0) == 2026 && (state == 1 || state == 2)) ? 1 : 0;
    events_.push_back(e);
  } else if (inter.empty()) {
    csi_final(prefix, static_cast<char>(final_byte), params);
  }
  return at + 1;
}

// The prefix is settled first: < is a mouse report, ? an answer, and other prefixes are ignored.
// Only sequences without one can be keys, paste markers, loss of focus or the older mouse form.
void KeyDecoder::csi_final(char prefix, char final_byte, const Params& params) {
  if (prefix == '<') {
    if (final_byte == 'M' || final_byte == 'm') {
      mouse(param(params, 0, 0), param(params, 1, 0), param(params, 2, 0), final_byte == 'm', true);
    }
    return;
  }
  if (prefix == '?') {
    InputEvent e;
    if (final_byte == 'u') {
      e.type = InputEvent::Type::kitty_reply;
      e.value = param(params, 0, 0);
      // From this answer on, note_modifiers trusts the modifier numbers to carry sides and locks.
      kitty_active_ = true;
      events_.push_back(e);
    } else if (final_byte == 'c') {
      e.type = InputEvent::Type::device_reply;
      // No more answers are awaited, so an incomplete sequence now waits only for the ordinary
      // timeout.
      answers_until_ = -1;
      events_.push_back(e);
    }
    return;
  }
  if (prefix != 0) return;
  const int modifier_param = param(params, 1, 1);
  const int mods = (modifier_param - 1) | prefix_mods_;
  // The event type is the sub-field after the modifiers, with 3 for a release: 97;5:3u is the
  // release of Ctrl with a.
  const bool release = sub_param(params, 1, 1, 1) == 3;
  if (params.size() > 1 || final_byte == 'u') note_modifiers(modifier_param, true);
  // Releases of ordinary keys give nothing. Those ending in u go on, because kitty_key must see
  // modifiers being let go.
  if (release && final_byte != 'u') return;
  switch (final_byte) {
    case 'u': kitty_key(params); return;
    case '~':
      if (param(params, 0, 0) == 200) {
        in_paste_ = true;
        paste_cr_ = false;
      } else if (param(params, 0, 0) == 27) {  // xterm's modifyOtherKeys
        // The fields are put in the order kitty_key expects: 27;5;105~ becomes code 105 with
        // modifier number 5, which is Ctrl with i.
        std::vector<std::vector<int>> as_kitty = {{param(params, 2, 0)}, {modifier_param}};
        kitty_key(as_kitty);
      } else {
        key(tilde_key(param(params, 0, 0), mods));
      }
      return;
    case '^': key(tilde_key(param(params, 0, 0), kCtrl | mods)); return;
    case '@': key(tilde_key(param(params, 0, 0), kCtrl | kShift | mods)); return;
    case '$': key(tilde_key(param(params, 0, 0), kShift | mods)); return;
    case 'Z': key(special_key(Special::tab, kShift | mods)); return;
    case 'a': case 'b': case 'c': case 'd': {  // rxvt: Shift with the arrows
      static constexpr Special kArrows[] = {Special::up, Special::down, Special::right,
                                            Special::left};
      key(special_key(kArrows[final_byte - 'a'], kShift | mods));
      return;
    }
    case 'O': {
      InputEvent e;
      e.type = InputEvent::Type::focus_lost;
      events_.push_back(e);
      return;
    }
    case 'M':  // urxvt mouse: the button code offset by 32, in decimal
      if (params.size() == 3) {
        mouse(param(params, 0, 0) - 32, param(params, 1, 0), param(params, 2, 0), false, false);
      }
      return;
    default: key(letter_key(final_byte, mods)); return;
  }
}

// The order of the tests matters: modifier keys first, since their releases count, then other
// releases and locks are dropped, then text the terminal supplied is preferred to working it out
// from the key code.
void KeyDecoder::kitty_key(const Params& params) {
  const int code = param(params, 0, 0);
  const int mods = param(params, 1, 1) - 1;
  const bool release = sub_param(params, 1, 1, 1) == 3;
  if (code >= kKittyLeftShift && code <= kKittyRightMeta) {
    const bool down = !release;
    switch (code - kKittyLeftShift) {
      case 0: left_shift_ = down; break;
      case 1: left_ctrl_ = down; break;
      case 2: left_alt_ = down; break;
      case 6: right_shift_ = down; break;
      case 7: right_ctrl_ = down; break;
      case 8: right_alt_ = down; break;
      default: break;
    }
    // The sides were just set from the key itself. Trusting the report's bits here could clear one
    // again if its number does not yet include the key being pressed.
    note_modifiers(mods + 1, false);
    return;
  }
  // Lock keys make no key word; csi_final has already passed their state on through
  // note_modifiers.
  if (release || (code >= kKittyCapsLock && code <= kKittyNumLock)) return;
  // Text that the key produced comes as code points in the third field.
  if (params.size() > 2 && !params[2].empty() && params[2][0] > 0 && !(mods & (kCtrl | kAlt))) {
    for (int cp : params[2]) {
      if (cp > 0) character(static_cast<char32_t>(cp));
    }
    return;
  }
  switch (code) {
    // Keypad Enter, 57414, is taken here so that it keeps its modifiers, ahead of the keypad table
    // below.
    case 13: case 57414: key(special_key(Special::enter, mods)); return;
    case 9: key(special_key(Special::tab, mods)); return;
    case 127: case 8: key(special_key(Special::backspace, mods)); return;
    case 27: key(special_key(Special::esc, mods)); return;
    default: break;
  }
  if (code >= kKittyKeypadZero && code <= kKittyKeypadBegin) {
    // Indexed by distance from keypad zero, so the carriage return must stay at index 15 for = and
    // the comma to keep places 16 and 17. Code 57417 is the first past the text and the first of
    // the navigation keys.
    static constexpr std::string_view kKeypadText = "0123456789./*-+\r=,";
    const int index = code - kKittyKeypadZero;
    if (index < static_cast<int>(kKeypadText.size())) {
      key(char_key(static_cast<uint8_t>(kKeypadText[index])));
      return;
    }
    static constexpr Special kKeypadNav[] = {
        Special::left,      Special::right, Special::up,  Special::down,   Special::page_up,
        Special::page_down, Special::home,  Special::end, Special::insert, Special::del};
    const int nav = code - 57417;
    if (nav >= 0 && nav < 10) key(special_key(kKeypadNav[nav], mods));
    return;
  }
  if (code >= 0x20 && code < 0x7F) {
    const char c = static_cast<char>(code);
    // Ctrl wins over Alt, and Alt over Shift, as one key word is made from a single modifier here.
    if (mods & kCtrl) {
      key(ctrl_key(c));
    } else if (mods & kAlt) {
      key(alt_key(c));
    } else if (mods & kShift) {
      // The protocol reports the unshifted key, so the shifted character is looked up by its place
      // on the keyboard; a character without a place is kept as it is.
      const KeyPlace p = place_of(c);
      key(char_key(static_cast<uint8_t>(p.scan != 0 ? p.shifted : c)));
    } else {
      key(char_key(static_cast<uint8_t>(c)));
    }
    return;
  }
  // The private use area begins at 0xE000, where the protocol numbers its special keys; those not
  // handled above must not be taken for text.
  if (code >= 0xA0 && code < 0xE000 && !(mods & (kCtrl | kAlt))) character(static_cast<char32_t>(code));
}

// Queues a flags event when the state differs from the one last reported. Locks come from the
// number's bits, but Shift, Ctrl and Alt come from the sides seen going down, so a modifier whose
// own key was not reported is not shown as held.
void KeyDecoder::note_modifiers(int kitty_modifiers, bool trust_sides) {
  if (!kitty_active_) return;  // other terminals' modifier numbers carry no lock state
  // A number below 1 counts as no modifiers.
  const int bits = std::max(kitty_modifiers, 1) - 1;
  // A key's report tells which modifiers are down; a side whose modifier is up was released
  // where we could not see it.
  if (trust_sides) {
    if (!(bits & kShift)) left_shift_ = right_shift_ = false;
    if (!(bits & kAlt)) left_alt_ = right_alt_ = false;
    if (!(bits & kCtrl)) left_ctrl_ = right_ctrl_ = false;
  }
  KeyboardFlags f;
  // With Caps Lock on and left Ctrl held, the number 69 gives bits 68: 0x40 for the lock, and 0x04
  // from the Ctrl side rather than from its bit.
  f.shift = static_cast<uint8_t>(((bits & 64) ? 0x40 : 0) | ((bits & 128) ? 0x20 : 0) |
                                 ((left_alt_ || right_alt_) ? 0x08 : 0) |
                                 ((left_ctrl_ || right_ctrl_) ? 0x04 : 0) |
                                 (left_shift_ ? 0x02 : 0) | (right_shift_ ? 0x01 : 0));
  f.held = static_cast<uint8_t>((left_ctrl_ ? 0x01 : 0) | (left_alt_ ? 0x02 : 0));
  f.right = static_cast<uint8_t>((right_ctrl_ ? 0x04 : 0) | (right_alt_ ? 0x08 : 0));
  // flags_sent_ lets the first report through even when it equals the initial value of reported_.
  if (f == reported_ && flags_sent_) return;
  reported_ = f;
  flags_sent_ = true;
  InputEvent e;
  e.type = InputEvent::Type::flags;
  e.flags = f;
  events_.push_back(e);
}

// The forms share one button code: the low two bits are the button, with 3 for none, and 32 marks
// motion. Code 0 is a left press and 35 is motion with nothing held; the modifier bits 4, 8 and 16
// are ignored.
void KeyDecoder::mouse(int code, int column, int row, bool release_final, bool sgr) {
  if (code < 0 || (code & 64) || (code & 128)) return;  // wheel and extra buttons
  InputEvent e;
  e.type = InputEvent::Type::mouse;
  // Cells count from 1. A position of 0 or less is left out of the event, but the button change is
  // still reported.
  if (column > 0 && row > 0) {
    e.column = column;
    e.row = row;
  }
  e.button = static_cast<uint8_t>(code & 3);
  e.motion = (code & 32) != 0;
  e.pressed = !release_final && e.button != 3 && !e.motion;
  if (!sgr && !e.motion && e.button == 3) e.pressed = false;  // the old forms' "released"
  events_.push_back(e);
}

// Makes keys of what was still waiting when time ran out. Two Escs give two Esc keys, Esc Esc [
// gives Esc and then Alt with [, and a half-finished longer sequence gives nothing.
void KeyDecoder::settle_timed_out(std::string_view in) {
  if (in_paste_) return;
  if (in.size() >= 2 && in[0] == static_cast<char>(kEsc) && in[1] == static_cast<char>(kEsc)) {
    key(keys::kEsc);
    settle_timed_out(in.substr(1));
  } else if (in == "\x1b") {
    key(keys::kEsc);
  } else if (in == "\x1b[" || in == "\x1bO") {
    key(alt_key(in[1]));
  }
}

// down_ follows the buttons held now, while latched_ gathers presses and is not cleared here, so a
// click shorter than the time between two looks still leaves a trace.
void MouseTracker::apply(const InputEvent& event) {
  if (event.type == InputEvent::Type::focus_lost) {
    down_ = 0;
    return;
  }
  if (event.type != InputEvent::Type::mouse) return;
  // Driver mask bits: 0 left, 1 right, 2 middle; terminals number left, middle, right.
  static constexpr uint16_t kMask[] = {0x01, 0x04, 0x02, 0x00};
  const uint16_t bit = kMask[event.button & 3];
  if (event.motion) {
    // Motion also reports the button held, which makes up for a missed press; motion with no
    // button clears them all, which makes up for a missed release.
    down_ = event.button == 3 ? 0 : static_cast<uint16_t>(down_ | bit);
  } else if (event.pressed) {
    down_ |= bit;
    latched_ |= bit;
  } else {
    // Button 3 is a release that does not say which button, so all go up. Otherwise only the named
    // one does: 0x05 less the middle button's 0x04 leaves the left one, 0x01.
    down_ = event.button == 3 ? 0 : static_cast<uint16_t>(down_ & ~bit);
  }
}

}  // namespace kestro::platform::terminal
