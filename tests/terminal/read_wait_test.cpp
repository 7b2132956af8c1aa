#include <gtest/gtest.h>

#include "platform/terminal/terminal_machine.h"

namespace kestro::platform::terminal {
namespace {

// How long one read of the terminal waits, for the three kinds of key wait: none (until now),
// poll (until the next whole second) and blocking (no limit), with and without a sequence
// waiting to settle.
TEST(ReadWait, NeverPastTheLimitNorTheSettlingOfASequence) {
  struct Case {
    const char* name;
    int64_t now, until, settle;
    int timeout;
    bool over;
  };
  const Case cases[] = {
      {"poll, nothing unsettled", 1000, 1300, -1, 300, false},
      {"poll, an Esc settles first", 1000, 1300, 1040, 40, false},
      {"poll, the second comes first", 1000, 1030, 1100, 30, false},
      {"poll, the second has come with an Esc unsettled", 1030, 1030, 1100, 0, true},
      {"poll, past the second", 1031, 1030, -1, 0, true},
      {"no wait", 1000, 1000, -1, 0, true},
      {"no wait with an Esc unsettled", 1000, 1000, 1100, 0, true},
      {"blocking", 1000, -1, -1, -1, false},
      {"blocking with an Esc unsettled", 1000, -1, 1100, 100, false},
      {"blocking, an Esc due now", 1100, -1, 1100, 0, false},
      {"blocking, capped", 1000, -1, 500'000, 60'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadWait w = read_wait(c.now, c.until, c.settle);
    EXPECT_EQ(w.timeout_ms, c.timeout);
    EXPECT_EQ(w.over, c.over);
  }
}

}  // namespace
}  // namespace kestro::platform::terminal
