/*
 * Plays a script to the program. The chained methods append steps to script_, and fill_keyboard
 * takes them from the front when it is asked to wait, letting run_step put keys in the buffer,
 * move the clock, set the buttons or call the test's action. Time moves only when told to, because
 * clock() reads now_ alone. The read-back methods fetch cells straight from a page's memory.
 */
#include "platform/memory/memory_machine.h"

#include <ctime>

#include "platform/pc/cp437.h"

namespace kestro::platform {

MemoryMachine::MemoryMachine(bool monochrome) {
  if (monochrome) {
    set_video_mode(kMonoMode);
    adapter_ = Adapter::monochrome;
  }
  set_clock(1994, 3, 7, 9, 15, 0);
}

MemoryMachine& MemoryMachine::keys(const std::string& text) {
  // A step per byte, not per letter: a UTF-8 letter of two bytes makes two steps.
  for (unsigned char c : text) key(char_key(c));
  return *this;
}

MemoryMachine& MemoryMachine::key(uint16_t word) {
  Step step;
  step.keys.push_back(word);
  script_.push_back(std::move(step));
  return *this;
}

MemoryMachine& MemoryMachine::keys_at_once(std::initializer_list<uint16_t> words) {
  Step step;
  step.keys.assign(words);
  script_.push_back(std::move(step));
  return *this;
}

MemoryMachine& MemoryMachine::advance(int seconds) {
  Step step;
  step.advance = seconds;
  script_.push_back(std::move(step));
  return *this;
}

MemoryMachine& MemoryMachine::idle(int polls) {
  // A blocking wait runs straight through empty steps, while a poll uses up one per call.
  for (int i = 0; i < polls; ++i) script_.push_back(Step{});
  return *this;
}

MemoryMachine& MemoryMachine::buttons(uint16_t mask) {
  Step step;
  // The flag tells a release of the buttons, mask 0, from a step that leaves them alone.
  step.set_buttons = true;
  step.buttons = mask;
  script_.push_back(std::move(step));
  return *this;
}

MemoryMachine& MemoryMachine::then(std::function<void()> action) {
  Step step;
  step.action = std::move(action);
  script_.push_back(std::move(step));
  return *this;
}

void MemoryMachine::type_ahead(const std::string& text) {
  for (unsigned char c : text) store_keystroke(char_key(c));
}

void MemoryMachine::type_ahead(std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) store_keystroke(w);
}

void MemoryMachine::set_clock(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  // The C library counts years from 1900 and months from 0, so March 1994 is 94 and 2; timegm
  // takes the fields as UTC, matching gmtime_r in clock().
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  set_calendar(static_cast<int64_t>(timegm(&tm)));
}

void MemoryMachine::set_calendar(int64_t seconds) { now_ = seconds; }

// The memory machine's local time is UTC, so that every test reads the same fields.
ClockReading MemoryMachine::clock() {
  const time_t t = static_cast<time_t>(now_);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return clock_reading(now_, tm);
}

void MemoryMachine::run_step(const Step& step) {
  for (uint16_t w : step.keys) store_keystroke(w);
  if (step.advance != 0) advance_clock(step.advance);
  if (step.set_buttons) button_mask_ = step.buttons;
  if (step.action) step.action();
}

void MemoryMachine::fill_keyboard(KeyWait wait) {
  if (wait == KeyWait::none) return;
  do {
    if (script_.empty()) throw ScriptEnd{};
    // The step leaves the script before it runs, so an action that itself waits for a key gets the
    // next step and not this one again.
    Step step = std::move(script_.front());
    script_.pop_front();
    run_step(step);
  } while (wait == KeyWait::blocking && !key_waiting());
}

void MemoryMachine::leave_program(uint8_t code) { throw ProgramExit{code}; }

uint8_t MemoryMachine::char_at(int column, int row, int page_number) const {
  // Two bytes a cell, character then attribute: column 3 of row 2 is cell 82, so its character is
  // at 164 and its attribute at 165.
  return page(page_number)[((row - 1) * kColumns + (column - 1)) * 2];
}

uint8_t MemoryMachine::attr_at(int column, int row, int page_number) const {
  return page(page_number)[((row - 1) * kColumns + (column - 1)) * 2 + 1];
}

std::string MemoryMachine::row_text(int row, int page_number) const {
  return region_text(1, row, kColumns, 1, page_number);
}

std::string MemoryMachine::region_text(int column, int row, int width, int height,
                                       int page_number) const {
  std::string out;
  for (int r = row; r < row + height; ++r) {
    if (r > row) out += '\n';
    for (int c = column; c < column + width; ++c) {
      const uint8_t ch = char_at(c, r, page_number);
      // A cell holding 0 reads as a blank, the same as one holding a space.
      append_utf8(out, ch == 0 ? U' ' : cp437_to_unicode(ch));
    }
  }
  return out;
}

std::string MemoryMachine::region_attrs(int column, int row, int width, int height,
                                        int page_number) const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = row; r < row + height; ++r) {
    if (r > row) out += '\n';
    for (int c = column; c < column + width; ++c) {
      if (c > column) out += ' ';
      const uint8_t a = attr_at(c, r, page_number);
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
  }
  return out;
}

}  // namespace kestro::platform
