/*
 * Runs the toolkit's tree scan with a callback that draws the running count, at most once per
 * quarter second by a deadline shared with whoever else calls screen_due.
 */
#include "editor/drive_tree.h"

#include <string>

#include "platform/pc/machine.h"
#include "toolkit/video.h"
#include "menu/menu_model.h"

namespace kestro::editor {

namespace {

constexpr int64_t kShowEvery = 25;  // hundredths of a second
// Five blanks, to cover the widest uint16_t count, 65535.
constexpr const char* kCountBlanks = "     ";

int64_t next_show = 0;
// Kept here because the scan's callback is handed only the count.
uint8_t count_col = 0;

int64_t hundredths_now() {
  const platform::ClockReading now = platform::machine().clock();
  return now.calendar_seconds * 100 + now.hundredths;
}

void show_count(uint16_t found) {
  if (!screen_due()) return;
  toolkit::put_text(std::to_string(found).c_str(), count_col, kCountRow, menu::colour_slot(2));
  platform::machine().present();
}

}  // namespace

// A true answer uses up the turn: the caller should present the screen then, as the next call
// within 25 hundredths gets false.
bool screen_due() {
  const int64_t now = hundredths_now();
  if (now < next_show) return false;
  // Counted from now, not from the old deadline, so a late call brings no burst: due at 1000 but
  // asked at 1030, the next is 1055.
  next_show = now + kShowEvery;
  return true;
}

uint16_t read_drive_tree(toolkit::TreeEntry* table, toolkit::TreeWorkArea& work, uint8_t drive,
                         uint8_t col) {
  // A walk over before the first showing shows no count.
  next_show = hundredths_now() + kShowEvery;
  count_col = col;
  const uint16_t count = toolkit::scan_tree(table, work, toolkit::kTreeMaxEntries, drive, show_count);
  toolkit::put_text(kCountBlanks, count_col, kCountRow, menu::colour_slot(1));
  return count;
}

}  // namespace kestro::editor
