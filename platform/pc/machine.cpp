/*
 * Keeps the emulated PC as plain arrays and small registers, with text pages, cursors and the BIOS
 * data area each changed through bounds or masks. Keystrokes live in a ring inside the BIOS data
 * area: a back-end's fill_keyboard stores them there, and take_key removes them for the BIOS and
 * DOS reads. BIOS reads return whole key words, while DOS reads spread an extended key over two
 * calls through pending_scan_. Waiting reads call present before they block, so the screen is up
 * to date while the user is asked for a key.
 */
#include "platform/pc/machine.h"

#include <cstdlib>
#include <cstring>

namespace kestro::platform {

namespace {
Machine* bound_machine = nullptr;
}  // namespace

ClockReading clock_reading(int64_t calendar_seconds, const std::tm& fields) {
  ClockReading r;
  // std::tm counts years from 1900 and months from 0, so tm_year 95 with tm_mon 11 becomes
  // December 1995. It has no fraction of a second, so hundredths stays 0.
  r.calendar_seconds = calendar_seconds;
  r.year = fields.tm_year + 1900;
  r.month = fields.tm_mon + 1;
  r.day = fields.tm_mday;
  r.weekday = fields.tm_wday;
  r.hour = fields.tm_hour;
  r.minute = fields.tm_min;
  r.second = fields.tm_sec;
  return r;
}

Machine& machine() {
  if (bound_machine == nullptr) std::abort();  // a program or test always binds one first
  return *bound_machine;
}

MachineBinding::MachineBinding(Machine& m) : Binding(bound_machine, m) {}

Machine::Machine() {
  // Head equal to tail means an empty ring.
  set_bios_word(kKeyboardHead, kKeyboardBufferStart);
  set_bios_word(kKeyboardTail, kKeyboardBufferStart);
  set_video_mode(kColourMode);
}

uint8_t* Machine::page_bytes(int page_number) {
  // The mask wraps the number into 0-7, so page 8 is page 0 and no number reaches outside
  // video_ram_.
  return video_ram_.data() + (page_number & (kPages - 1)) * kPageStride;
}

const uint8_t* Machine::page(int page_number) const {
  return video_ram_.data() + (page_number & (kPages - 1)) * kPageStride;
}

uint8_t* Machine::video_memory(uint16_t segment) {
  // The mode at the time of the call decides, so a pointer fetched before a change between colour
  // and monochrome must be fetched again.
  const uint16_t own = video_mode_ == kMonoMode ? kMonoSegment : kColourSegment;
  return segment == own ? page_bytes(0) : scratch_.data();
}

// The emulated display is in retrace on every other read, so a wait of the snow-avoidance
// protocol always ends after a read or two.
uint8_t Machine::read_display_status() {
  // The counter wraps from 255 to 0, which keeps odd and even alternating.
  ++status_reads_;
  return static_cast<uint8_t>(status_reads_ & 1);
}

void Machine::write_mode_control(uint8_t value) { mode_control_ = value; }

void Machine::disable_interrupts() {
  interrupts_enabled_ = false;
  // Counts calls that disable interrupts, not status reads.
  ++retrace_waits_;
}

void Machine::enable_interrupts() { interrupts_enabled_ = true; }

void Machine::set_video_mode(uint8_t mode) {
  video_mode_ = mode;
  active_page_ = 0;
  for (int p = 0; p < kPages; ++p) {
    uint8_t* bytes = page_bytes(p);
    // Runs over the whole 4096-byte stride, so the 96 bytes behind the 4000 visible ones are
    // blanked too.
    for (int i = 0; i < kPageStride; i += 2) {
      bytes[i] = 0x20;
      bytes[i + 1] = 0x07;
    }
  }
  cursors_.fill(Cursor{});
  cursor_start_ = mode == kMonoMode ? 11 : 6;
  cursor_end_ = mode == kMonoMode ? 12 : 7;
}

void Machine::set_cursor(uint8_t page_number, uint8_t column, uint8_t row) {
  cursors_[page_number & (kPages - 1)] = Cursor{column, row};
}

void Machine::get_cursor(uint8_t page_number, uint8_t& column, uint8_t& row) const {
  const Cursor& c = cursors_[page_number & (kPages - 1)];
  column = c.column;
  row = c.row;
}

void Machine::set_cursor_shape(uint8_t start, uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
}

void Machine::get_cursor_shape(uint8_t& start, uint8_t& end) const {
  start = cursor_start_;
  end = cursor_end_;
}

// Bit 5 of the start line hides the cursor, and so does a start below the end line.
bool Machine::cursor_visible() const {
  return (cursor_start_ & 0x20) == 0 && (cursor_start_ & 0x1F) <= (cursor_end_ & 0x1F);
}

void Machine::write_char_attr(uint8_t page_number, uint8_t ch, uint8_t attr, uint16_t count) {
  const Cursor& c = cursors_[page_number & (kPages - 1)];
  uint8_t* bytes = page_bytes(page_number);
  // Cells are counted through the page, so a run crosses row ends: four cells from column 78 of
  // row 0 fill cells 78 to 81, the last two in row 1.
  long cell = static_cast<long>(c.row) * kColumns + c.column;
  for (uint16_t i = 0; i < count && cell < kCells; ++i, ++cell) {
    bytes[cell * 2] = ch;
    bytes[cell * 2 + 1] = attr;
  }
}

void Machine::read_char_attr(uint8_t page_number, uint8_t& ch, uint8_t& attr) const {
  const Cursor& c = cursors_[page_number & (kPages - 1)];
  const long cell = static_cast<long>(c.row) * kColumns + c.column;
  // set_cursor accepts positions beyond the page; such a cell reads as a blank in the normal
  // attribute.
  if (cell >= kCells) {
    ch = 0x20;
    attr = 0x07;
    return;
  }
  const uint8_t* bytes = page(page_number);
  ch = bytes[cell * 2];
  attr = bytes[cell * 2 + 1];
}

void Machine::scroll_up(uint8_t lines, uint8_t attr) {
  uint8_t* bytes = page_bytes(active_page_);
  const int keep = (lines == 0 || lines >= kRows) ? 0 : kRows - lines;
  std::memmove(bytes, bytes + (kRows - keep) * kColumns * 2, keep * kColumns * 2);
  for (int cell = keep * kColumns; cell < kCells; ++cell) {
    bytes[cell * 2] = 0x20;
    bytes[cell * 2 + 1] = attr;
  }
}

uint16_t Machine::bios_word(uint8_t offset) const {
  return static_cast<uint16_t>(bios_data_[offset] | (bios_data_[offset + 1] << 8));
}

void Machine::set_bios_word(uint8_t offset, uint16_t value) {
  bios_data_[offset] = static_cast<uint8_t>(value & 0xFF);
  bios_data_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

namespace {
uint8_t next_slot(uint16_t pointer) {
  // A slot is one two-byte word; after the last, 3Ch, the sum 3Eh wraps to 1Eh.
  pointer = static_cast<uint16_t>(pointer + 2);
  return static_cast<uint8_t>(pointer >= kKeyboardBufferEnd ? kKeyboardBufferStart : pointer);
}

// Pointers are kept inside the ring even when a program wrote nonsense into them.
uint8_t ring_pointer(uint16_t pointer) {
  if (pointer < kKeyboardBufferStart || pointer >= kKeyboardBufferEnd) return kKeyboardBufferStart;
  // Rounds an odd offset down to its slot, so 3Dh becomes 3Ch and the word read there stays inside
  // the ring.
  return static_cast<uint8_t>(pointer & ~1u);
}
}  // namespace

bool Machine::store_keystroke(uint16_t word) {
  const uint8_t tail = ring_pointer(bios_word(kKeyboardTail));
  const uint8_t next = next_slot(tail);
  // One slot stays free, because a full ring would otherwise look empty: the 16 slots hold 15
  // keystrokes.
  if (next == ring_pointer(bios_word(kKeyboardHead))) return false;
  set_bios_word(tail, word);
  set_bios_word(kKeyboardTail, next);
  return true;
}

bool Machine::key_waiting() const {
  return ring_pointer(bios_word(kKeyboardHead)) != ring_pointer(bios_word(kKeyboardTail));
}

bool Machine::take_key(uint16_t& word) {
  if (!key_waiting()) return false;
  const uint8_t head = ring_pointer(bios_word(kKeyboardHead));
  word = bios_word(head);
  set_bios_word(kKeyboardHead, next_slot(head));
  return true;
}

void Machine::clear_keyboard_buffer() {
  set_bios_word(kKeyboardHead, kKeyboardBufferStart);
  set_bios_word(kKeyboardTail, kKeyboardBufferStart);
}

void Machine::exit_program(uint8_t code) {
  leave_program(code);
  std::abort();  // a back-end that came back has nowhere to go on to
}

uint16_t Machine::bios_read_key() {
  uint16_t word = 0;
  // Loops because fill_keyboard may return without having stored a key.
  while (!take_key(word)) {
    present();
    fill_keyboard(KeyWait::blocking);
  }
  return word;
}

bool Machine::dos_read_char(uint8_t& ch, KeyWait wait) {
  // The second half of an extended key goes out before the ring is looked at. The mark for none is
  // -1, as 0 can be a scan code.
  if (pending_scan_ >= 0) {
    ch = static_cast<uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return true;
  }
  uint16_t word = 0;
  if (!take_key(word)) {
    if (wait != KeyWait::none) present();
    // Blocking is lowered to poll here, so this call can still report false; dos_wait_char does
    // the real waiting.
    fill_keyboard(wait == KeyWait::blocking ? KeyWait::poll : wait);
    if (!take_key(word)) return false;
  }
  ch = static_cast<uint8_t>(word & 0xFF);
  // An extended key gives 00h, then its scan code.
  if (is_extended(word)) {
    // Up, word 4800h, gives 00h now and 48h on the next call; the cursor pad's 48E0h gives the
    // same pair.
    ch = 0;
    pending_scan_ = word >> 8;
  }
  return true;
}

uint8_t Machine::dos_wait_char() {
  uint8_t ch = 0;
  // KeyWait::none takes a pending scan code or stored key at once, without presenting the screen.
  while (!dos_read_char(ch, KeyWait::none)) {
    present();
    fill_keyboard(KeyWait::blocking);
  }
  return ch;
}

void Machine::dos_flush() {
  // Type-ahead still on its way in is type-ahead too, however much more of it than the ring
  // holds the back-end has waiting.
  do {
    clear_keyboard_buffer();
    fill_keyboard(KeyWait::none);
  } while (key_waiting());
  pending_scan_ = -1;
}

uint8_t Machine::dos_flush_wait_char() {
  dos_flush();
  return dos_wait_char();
}

}  // namespace kestro::platform
