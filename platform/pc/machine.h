// The PC that the core runs on.
//
// Machine holds the emulated state of the parts of a DOS PC that the core touches (text video
// memory, the video BIOS, the CGA ports, the BIOS keyboard data area, DOS console input) and
// leaves to a back-end what differs between a test and a real terminal: where keys and mouse
// buttons come from, the clock, the bell, presenting the screen and leaving the program.
// There is one PC, so core code may reach it through machine(); everything else the core needs
// of the platform is passed in. main or a test binds a machine with a MachineBinding.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/binding.h"
#include "platform/pc/pc_keyboard.h"

namespace kestro::platform {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kColumns * kRows;
inline constexpr int kPageBytes = 2 * kCells;  // 4000 bytes, one screen
inline constexpr int kPageStride = 4096;       // pages of the text buffer are 4 KB apart
inline constexpr int kPages = 8;

inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint8_t kColourMode = 3;  // 80 x 25 colour text
inline constexpr uint8_t kMonoMode = 7;    // 80 x 25 monochrome text

// Offsets in the BIOS data area (segment 0040h).
inline constexpr uint8_t kKeyboardHead = 0x1A;
inline constexpr uint8_t kKeyboardTail = 0x1C;
inline constexpr uint8_t kKeyboardBufferStart = 0x1E;
inline constexpr uint8_t kKeyboardBufferEnd = 0x3E;
inline constexpr uint8_t kShiftFlags = 0x17;   // Ins Caps Num Scroll Alt Ctrl LShift RShift
inline constexpr uint8_t kShiftFlags2 = 0x18;  // held keys: Ins Caps Num Scroll Pause SysRq LAlt LCtrl
inline constexpr uint8_t kKeyboardFlags3 = 0x96;  // bit 3 right Alt, bit 2 right Ctrl

// Calendar reading: seconds since the epoch and their broken-down local time.
struct ClockReading {
  int64_t calendar_seconds = 0;
  int year = 1980, month = 1, day = 1;  // month 1-12, day 1-31
  int weekday = 2;                      // 0 Sunday ... 6 Saturday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// The reading for calendar seconds whose broken-down time is fields (local or UTC).
ClockReading clock_reading(int64_t calendar_seconds, const std::tm& fields);

// How long a key read may wait when the keyboard buffer is empty.
enum class KeyWait {
  none,     // take only what has already arrived
  poll,     // report none soon: a back-end may wait for input up to the next whole second
  blocking  // wait until a key has been stored
};

// What the start-up's adapter detection finds.
enum class Adapter { none, monochrome, colour, cga };

class Machine {
 public:
  Machine();
  virtual ~Machine() = default;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Text video memory: the kPageBytes of the first page at segment, or a scratch area that
  // nothing shows when the adapter has no buffer there.
  uint8_t* video_memory(uint16_t segment);
  const uint8_t* page(int page_number) const;

  // CGA status port 3DAh (bit 0 = retrace) and mode-control port 3D8h.
  uint8_t read_display_status();
  void write_mode_control(uint8_t value);
  uint8_t mode_control() const { return mode_control_; }
  void disable_interrupts();
  void enable_interrupts();
  bool interrupts_enabled() const { return interrupts_enabled_; }
  long retrace_waits() const { return retrace_waits_; }

  // Video BIOS (interrupt 10h). Columns and rows are 0-based, as the BIOS counts them.
  uint8_t video_mode() const { return video_mode_; }
  uint8_t active_page() const { return active_page_; }
  void set_video_mode(uint8_t mode);  // clears every page, normal cursor shape at (0, 0)
  void set_cursor(uint8_t page, uint8_t column, uint8_t row);
  void get_cursor(uint8_t page, uint8_t& column, uint8_t& row) const;
  void set_cursor_shape(uint8_t start, uint8_t end);
  void get_cursor_shape(uint8_t& start, uint8_t& end) const;
  bool cursor_visible() const;
  // Writes ch with attr count times from the cursor on, without moving it; cells past the end
  // of the page are dropped.
  void write_char_attr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count);
  void read_char_attr(uint8_t page, uint8_t& ch, uint8_t& attr) const;
  // Scrolls rows 1-25 of the active page up by lines (0 = clear), blank rows in attr.
  void scroll_up(uint8_t lines, uint8_t attr);

  // BIOS data area (segment 0040h), byte and word access.
  uint8_t bios_byte(uint8_t offset) const { return bios_data_[offset]; }
  void set_bios_byte(uint8_t offset, uint8_t value) { bios_data_[offset] = value; }
  uint16_t bios_word(uint8_t offset) const;
  void set_bios_word(uint8_t offset, uint16_t value);

  // Keyboard BIOS: store a keystroke at the tail (interrupt 16h function 05h); false when the
  // buffer is full. take_key removes the word at the head; false when empty.
  bool store_keystroke(uint16_t word);
  bool take_key(uint16_t& word);
  bool key_waiting() const;
  void clear_keyboard_buffer();
  // Keyboard BIOS function 00h: waits for a key word (character 00h for an extended key).
  uint16_t bios_read_key();

  // Ends the program with its exit code through the back-end; the command interpreter then
  // reads the typed keys.
  [[noreturn]] void exit_program(uint8_t code);

  // DOS console input without echo: an extended key comes as 00h, then its scan code.
  // Function 06h: false when no character is waiting.
  bool dos_read_char(uint8_t& ch, KeyWait wait = KeyWait::poll);
  uint8_t dos_wait_char();          // function 07h
  uint8_t dos_flush_wait_char();    // function 0Ch with 07h: flush type-ahead, then wait
  void dos_flush();                 // drop type-ahead and any pending scan code

  // --- the back-end's part

  // Called when a key read finds the buffer empty: store keys that have arrived. With
  // KeyWait::poll a back-end may wait for input but not past the next whole second.
  virtual void fill_keyboard(KeyWait wait) = 0;
  // Mouse driver (interrupt 33h): reset gives 0 for no mouse, else the button count; the
  // button mask has bit 0 left, bit 1 right, bit 2 middle.
  virtual uint16_t mouse_reset() = 0;
  virtual uint16_t mouse_buttons() = 0;
  virtual ClockReading clock() = 0;
  virtual Adapter detect_adapter() = 0;
  // Why detect_adapter finds no adapter, in the system's terms; "" when there is none to tell.
  virtual std::string no_adapter_reason() const { return ""; }
  virtual void bell() = 0;
  // A fatal message for the screen; a terminal is put back before it shows. (Standard error
  // gets its line with the reason through the system log, platform/system_log.h.)
  virtual void print(const std::string& text) = 0;
  // Shows the screen as it now stands (the terminal back-end does this whenever it waits).
  virtual void present() {}

 protected:
  uint8_t* page_bytes(int page_number);
  // The back-end's end of the program, which must not come back.
  virtual void leave_program(uint8_t code) = 0;

 private:
  std::array<uint8_t, kPages * kPageStride> video_ram_{};
  std::array<uint8_t, kPageBytes> scratch_{};
  std::array<uint8_t, 0x100> bios_data_{};
  struct Cursor {
    uint8_t column = 0, row = 0;
  };
  std::array<Cursor, kPages> cursors_{};
  uint8_t cursor_start_ = 6, cursor_end_ = 7;
  uint8_t video_mode_ = kColourMode;
  uint8_t active_page_ = 0;
  uint8_t mode_control_ = 0x29;
  uint8_t status_reads_ = 0;
  bool interrupts_enabled_ = true;
  long retrace_waits_ = 0;
  int pending_scan_ = -1;  // second half of an extended key for DOS console input
};

// The machine that the core runs on; the program stops if none is bound.
Machine& machine();

// Binds a machine as the machine for as long as the binding lives.
class MachineBinding : public Binding<Machine> {
 public:
  explicit MachineBinding(Machine& m);
};

}  // namespace kestro::platform
