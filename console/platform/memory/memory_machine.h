// The memory back-end: a Machine for tests.
//
// Keys, mouse buttons and clock moves are scripted as steps that reach the program one at a
// time, each time it finds the keyboard buffer empty and asks for more; type_ahead puts keys in
// the buffer at once. When a read needs a step and the script is over, ScriptEnd is thrown, so
// a test can run the shell's endless loop to the end of its script. exit_program throws
// ProgramExit. The screen reads back as text (code page 437 shown as UTF-8) and attributes.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/platform/machine.h"

namespace kestro::platform {

struct ScriptEnd {};
struct ProgramExit {
  uint8_t code;
};

// Key words of extended keys (character 00h, scan code high).
namespace keys {
inline constexpr uint16_t kF1 = key_word(0, 0x3B);
inline constexpr uint16_t kShiftTab = key_word(0, 0x0F);
inline constexpr uint16_t kHome = key_word(0, 0x47);
inline constexpr uint16_t kUp = key_word(0, 0x48);
inline constexpr uint16_t kPgUp = key_word(0, 0x49);
inline constexpr uint16_t kLeft = key_word(0, 0x4B);
inline constexpr uint16_t kRight = key_word(0, 0x4D);
inline constexpr uint16_t kEnd = key_word(0, 0x4F);
inline constexpr uint16_t kDown = key_word(0, 0x50);
inline constexpr uint16_t kPgDn = key_word(0, 0x51);
inline constexpr uint16_t kInsert = key_word(0, 0x52);
inline constexpr uint16_t kDel = key_word(0, 0x53);
inline constexpr uint16_t kCtrlLeft = key_word(0, 0x73);
inline constexpr uint16_t kCtrlRight = key_word(0, 0x74);
inline constexpr uint16_t kAltI = key_word(0, 0x17);
inline constexpr uint16_t kAltP = key_word(0, 0x19);
inline constexpr uint16_t kAltA = key_word(0, 0x1E);
inline constexpr uint16_t kAltD = key_word(0, 0x20);
inline constexpr uint16_t kAltB = key_word(0, 0x30);
inline constexpr uint16_t kAltN = key_word(0, 0x31);
inline constexpr uint16_t kAltM = key_word(0, 0x32);
inline constexpr uint16_t kEnter = key_word(0x0D, 0x1C);
inline constexpr uint16_t kEsc = key_word(0x1B, 0x01);
inline constexpr uint16_t kBackspace = key_word(0x08, 0x0E);
inline constexpr uint16_t kTab = key_word(0x09, 0x0F);
inline constexpr uint16_t kCtrlE = key_word(0x05, 0x12);
}  // namespace keys

// The key word a PC keyboard gives for a character (with its scan code where it has one).
uint16_t char_key(uint8_t ch);

class MemoryMachine : public Machine {
 public:
  explicit MemoryMachine(bool monochrome = false);  // monochrome: video mode 7, adapter too

  // --- script
  MemoryMachine& keys(const std::string& text);      // one step per character
  MemoryMachine& key(uint16_t word);                  // one step
  MemoryMachine& keys_at_once(std::initializer_list<uint16_t> words);  // one step, many keys
  MemoryMachine& advance(int seconds);                // a step that moves the clock
  MemoryMachine& idle(int polls = 1);                 // steps that bring nothing
  MemoryMachine& buttons(uint16_t mask);              // a step that sets the button mask
  MemoryMachine& then(std::function<void()> action);  // a step that runs action
  void type_ahead(const std::string& text);
  void type_ahead(std::initializer_list<uint16_t> words);
  size_t steps_left() const { return script_.size(); }

  // --- devices
  void set_mouse(uint16_t button_count) { mouse_count_ = button_count; }
  void set_button_mask(uint16_t mask) { button_mask_ = mask; }
  void set_clock(int year, int month, int day, int hour, int minute, int second);
  void set_calendar(int64_t seconds);
  void advance_clock(int seconds) { set_calendar(now_ + seconds); }
  int bells() const { return bells_; }
  const std::string& printed() const { return printed_; }
  int fill_calls() const { return fill_calls_; }

  // --- screen read-back (columns and rows from 1)
  uint8_t char_at(int column, int row, int page_number = 0) const;
  uint8_t attr_at(int column, int row, int page_number = 0) const;
  std::string row_text(int row, int page_number = 0) const;  // 80 glyphs as UTF-8
  // The rectangle's text, rows joined by '\n'.
  std::string region_text(int column, int row, int width, int height, int page_number = 0) const;
  // The rectangle's attributes, two hexadecimal digits a cell, a blank between, rows by '\n'.
  std::string region_attrs(int column, int row, int width, int height, int page_number = 0) const;
  std::string screen_text(int page_number = 0) const { return region_text(1, 1, 80, 25, page_number); }

  // --- Machine
  void fill_keyboard(KeyWait wait) override;
  uint16_t mouse_reset() override { return mouse_count_; }
  uint16_t mouse_buttons() override { return button_mask_; }
  ClockReading clock() override;
  Adapter detect_adapter() override { return adapter_; }
  void set_adapter(Adapter a) { adapter_ = a; }
  void bell() override { ++bells_; }
  void print(const std::string& text) override { printed_ += text; }
  [[noreturn]] void exit_program(uint8_t code) override;

 private:
  struct Step {
    std::vector<uint16_t> keys;
    int advance = 0;
    bool set_buttons = false;
    uint16_t buttons = 0;
    std::function<void()> action;
  };
  void run_step(const Step& step);

  std::deque<Step> script_;
  Adapter adapter_ = Adapter::colour;
  uint16_t mouse_count_ = 0;
  uint16_t button_mask_ = 0;
  int64_t now_ = 0;
  int bells_ = 0;
  int fill_calls_ = 0;
  std::string printed_;
};

}  // namespace kestro::platform
