// The memory back-end: a Machine for tests.
//
// Keys, mouse buttons and clock moves are scripted as steps that reach the program one at a
// time, each time it finds the keyboard buffer empty and asks for more; type_ahead puts keys in
// the buffer at once. When a read needs a step and the script is over, ScriptEnd is thrown, so
// a test can run the shell's endless loop to the end of its script. Ending the program throws
// ProgramExit. The screen reads back as text (code page 437 shown as UTF-8) and attributes.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/pc_keyboard.h"

namespace kestro::platform {

struct ScriptEnd {};
struct ProgramExit {
  uint8_t code;
};

class MemoryMachine : public Machine {
 public:
  explicit MemoryMachine(bool monochrome = false);  // monochrome: video mode 7, adapter too

  // --- script
  MemoryMachine& keys(const std::string& text);      // one step per character (char_key)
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

 protected:
  void leave_program(uint8_t code) override;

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
  std::string printed_;
};

}  // namespace kestro::platform
