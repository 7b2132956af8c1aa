// Terminal input as the PC keyboard and mouse would have delivered it.
//
// KeyDecoder turns the bytes a terminal sends into BIOS key words (character code low, scan
// code high; 00h and the scan code for extended keys), mouse button reports, keyboard flag
// reports (kitty keyboard protocol) and the answers to the back-end's start-up queries. It does
// no I/O and reads no clock: every feed carries the time in milliseconds, so that a lone Esc can
// be told from the start of a sequence after a short timeout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::platform::terminal {

// The BIOS keyboard flag bytes that a terminal can report (offsets 17h, 18h and 96h).
struct KeyboardFlags {
  uint8_t shift = 0;   // 17h without the Insert bit
  uint8_t held = 0;    // 18h: bit 0 left Ctrl, bit 1 left Alt
  uint8_t right = 0;   // 96h: bit 2 right Ctrl, bit 3 right Alt
  bool operator==(const KeyboardFlags&) const = default;
};

struct InputEvent {
  enum class Type : uint8_t {
    key,            // word
    mouse,          // button (0 left, 1 middle, 2 right, 3 none or unknown), pressed, motion
    focus_lost,     // the pointer left with the window: no button can be trusted as held
    flags,          // keyboard flags as the terminal reports them
    kitty_reply,    // the terminal speaks the kitty keyboard protocol
    sync_reply,     // value: 1 when synchronized output is supported
    device_reply,   // the answer to the primary device attributes query
  };
  Type type = Type::key;
  uint16_t word = 0;
  uint8_t button = 0;
  bool pressed = false;
  bool motion = false;
  int column = 0, row = 0;  // of a mouse report, from 1; 0 where the report does not say
  int value = 0;
  KeyboardFlags flags;
  bool operator==(const InputEvent&) const = default;
};

struct DecoderOptions {
  int esc_timeout_ms = 100;
  bool utf8 = true;  // false: bytes from 80h up are ISO 8859-1
};

class KeyDecoder {
 public:
  explicit KeyDecoder(DecoderOptions options = {});

  // Decodes what is complete; an unfinished sequence waits for more bytes or its timeout.
  void feed(std::string_view bytes, int64_t now_ms);
  // Settles an unfinished sequence whose timeout has passed (a lone Esc becomes Esc).
  void expire(int64_t now_ms);
  // The time at which expire must run, or -1 when nothing waits.
  int64_t deadline() const;
  std::vector<InputEvent> take_events();

  // The terminal has been asked its start-up questions, whose answers may come until until_ms:
  // meanwhile an unfinished Esc sequence waits for the rest of an answer past the Esc timeout,
  // so that an answer split across reads never turns into keys. The device attributes answer,
  // the last one, ends the wait.
  void await_answers(int64_t until_ms) { answers_until_ = until_ms; }
  // The terminal speaks the kitty keyboard protocol, known without asking it.
  void assume_kitty() { kitty_active_ = true; }

 private:
  // Each returns the bytes used, 0 when the sequence is incomplete.
  size_t decode_escape(std::string_view in);
  size_t decode_csi(std::string_view in);
  size_t decode_ss3(std::string_view in);
  size_t decode_text(std::string_view in);
  size_t decode_paste(std::string_view in);
  size_t discard(std::string_view in);  // the tail of an over-long sequence
  void settle_timed_out(std::string_view in);
  void csi_final(char prefix, char final_byte, const std::vector<std::vector<int>>& params);
  void kitty_key(const std::vector<std::vector<int>>& params);
  void mouse(int code, int column, int row, bool release_final, bool sgr);
  void character(char32_t code_point);
  void key(uint16_t word);
  void note_modifiers(int kitty_modifiers, bool trust_sides);

  DecoderOptions options_;
  std::string pending_;
  int64_t pending_since_ = 0;
  bool in_paste_ = false;
  bool discarding_ = false;
  bool paste_cr_ = false;
  bool kitty_active_ = false;  // the terminal answered the kitty protocol query
  int64_t answers_until_ = -1;
  int prefix_mods_ = 0;        // Alt, from an Esc before a special key's sequence
  KeyboardFlags reported_;
  bool flags_sent_ = false;
  bool left_shift_ = false, right_shift_ = false, left_ctrl_ = false, right_ctrl_ = false;
  bool left_alt_ = false, right_alt_ = false;
  std::vector<InputEvent> events_;
};

// Mouse buttons as the mouse driver reports them (bit 0 left, bit 1 right, bit 2 middle).
// A press shows until the next pass of the reader's loop (next_pass) even when its release
// came in the same read, and a release that never arrived is cleared by a motion report
// without buttons or a focus loss.
class MouseTracker {
 public:
  void apply(const InputEvent& event);
  uint16_t mask() const { return down_ | latched_; }
  void next_pass() { latched_ = 0; }

 private:
  uint16_t down_ = 0;
  uint16_t latched_ = 0;
};

}  // namespace kestro::platform::terminal
