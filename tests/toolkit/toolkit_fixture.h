// What the tests of the toolkit's screen routines share: a clean memory machine with a look at
// the whole text buffer, a patterned screen, the cursor in screen coordinates, and a table
// runner for the retrace waits of the snow-avoidance protocol.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "toolkit/video.h"
#include "support/machine_fixture.h"

namespace kestro::toolkit {

class ToolkitTest : public testing::MachineTest {
 protected:
  // Every byte of the text buffer, all pages, so that a stray write anywhere shows.
  std::vector<uint8_t> video_ram() const {
    const uint8_t* start = machine_->page(0);
    return {start, start + platform::kPages * platform::kPageStride};
  }
  // A different character and attribute in neighbouring cells, so that a routine which leaves
  // a cell alone or writes the wrong one shows.
  void fill_pattern() {
    uint8_t* cells = m().video_memory(video.video_seg);
    for (int i = 0; i < platform::kCells; ++i) {
      cells[i * 2] = static_cast<uint8_t>('a' + i % 26);
      cells[i * 2 + 1] = static_cast<uint8_t>(0x10 + i % 7);
    }
  }
  // The cursor of video_page, columns and rows from 1.
  std::pair<int, int> cursor() {
    uint8_t col = 0;
    uint8_t row = 0;
    m().get_cursor(video.video_page, col, row);
    return {col + 1, row + 1};
  }
  void set_cursor(int col, int row) {
    m().set_cursor(video.video_page, static_cast<uint8_t>(col - 1), static_cast<uint8_t>(row - 1));
  }

  struct RetraceCase {
    const char* name;
    std::function<void()> run;
    long waits_with_snow_check;
    long waits_without;
  };
  // Runs each case with snow_check 1 and 0 and counts its retrace waits; interrupts must be
  // on again once the routine has returned.
  void expect_retrace_waits(const std::vector<RetraceCase>& cases) {
    for (const RetraceCase& c : cases) {
      SCOPED_TRACE(c.name);
      for (const uint8_t snow : {uint8_t{1}, uint8_t{0}}) {
        video.snow_check = snow;
        const long before = m().retrace_waits();
        c.run();
        EXPECT_EQ(m().retrace_waits() - before, snow ? c.waits_with_snow_check : c.waits_without)
            << "snow_check " << int{snow};
        EXPECT_TRUE(m().interrupts_enabled());
      }
    }
  }
};

}  // namespace kestro::toolkit
