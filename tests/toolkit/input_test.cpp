/*
 * Checks key polling and flushing, the NumLock bit and the mouse calls on a simulated machine
 * whose keys are queued beforehand. An extended key arrives as two codes, 00h and then its scan
 * code, so half a key can be left over from one call to the next, and the flush tests look at what
 * remains. Keys from type_ahead are already waiting when a routine is called, while those from key
 * and keys come later.
 */
#include "toolkit/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using namespace toolkit;
namespace keys = platform::keys;

class Input : public MachineTest {};

TEST_F(Input, PollKeyGivesFFhWhenNothingIsTyped) {
  // Queues one empty poll for each of the two calls.
  m().idle(2);
  EXPECT_EQ(poll_key(), kNoKey);
  EXPECT_EQ(poll_key(), kNoKey);
}

TEST_F(Input, PollKeyGivesAnExtendedKeyAsZeroThenItsScanCode) {
  m().key(keys::kF1).idle();
  EXPECT_EQ(poll_key(), 0x00);
  EXPECT_EQ(poll_key(), keys::kF1.scan);
  EXPECT_EQ(poll_key(), kNoKey);
}

TEST_F(Input, PollKeyGivesCharactersAndControlKeysAsTheyAre) {
  m().keys("a\x1b\x03\r");
  const std::vector<uint8_t> expected = {'a', keys::kEsc.character,
                                         platform::ctrl_key('c').character, keys::kEnter.character};
  for (uint8_t code : expected) EXPECT_EQ(poll_key(), code);
}

// The a, b and c are thrown away and only the d, typed after the flush, is the answer.
TEST_F(Input, FlushGetKeyLosesTypeAhead) {
  m().type_ahead("abc");
  m().keys("d");
  EXPECT_EQ(flush_get_key(), 'd');
  m().idle();
  EXPECT_EQ(poll_key(), kNoKey);
}

TEST_F(Input, FlushGetKeyLeavesTheScanCodeOfAnExtendedAnswer) {
  m().type_ahead("y");
  m().key(keys::kDown);
  EXPECT_EQ(flush_get_key(), 0x00);
  EXPECT_EQ(poll_key(), keys::kDown.scan);
}

TEST_F(Input, FlushKeysRemovesBothCodesOfAPendingExtendedKey) {
  struct Case {
    const char* what;
    bool first_code_read;  // the 00h was already taken, only the scan code is pending
  };
  for (const Case& c : {Case{"whole key waiting", false}, Case{"scan code pending", true}}) {
    // Two extended keys make four codes; in the second case one has been read, so three are left
    // to remove.
    m().type_ahead({keys::kF1, keys::kAltI});
    if (c.first_code_read) {
      ASSERT_EQ(poll_key(), 0x00) << c.what;
    }
    flush_keys();
    m().idle();
    EXPECT_EQ(poll_key(), kNoKey) << c.what;
  }
  EXPECT_EQ(m().steps_left(), 0u);  // flush_keys waits for nothing
}

// Bit 5 is 20h, so DFh becomes FFh when it is set and FFh becomes DFh when it is cleared; the
// other seven bits keep their values.
TEST_F(Input, NumLockChangesOnlyBitFive) {
  struct Case {
    uint8_t before;
    bool on;
    uint8_t after;
  };
  const Case cases[] = {
      {0x00, true, 0x20},  {0x20, true, 0x20},  {0xDF, true, 0xFF},
      {0xFF, false, 0xDF}, {0x20, false, 0x00}, {0x40, false, 0x40},
  };
  for (const Case& c : cases) {
    m().set_bios_byte(platform::kShiftFlags, c.before);
    c.on ? numlock_on() : numlock_off();
    EXPECT_EQ(m().bios_byte(platform::kShiftFlags), c.after)
        << std::hex << int(c.before) << (c.on ? " on" : " off");
    EXPECT_EQ(m().bios_byte(platform::kShiftFlags2), 0);
  }
}

TEST_F(Input, MouseResetAndButtons) {
  EXPECT_EQ(mouse_reset(), 0);
  m().set_mouse(3);
  EXPECT_EQ(mouse_reset(), 3);
  struct Case {
    uint16_t mask;
    uint8_t left, right, middle;
  };
  // The mask has 1 for left, 2 for right and 4 for middle. FFF8h has all the other bits set and
  // must still read as no button pressed.
  const Case cases[] = {
      {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {4, 0, 0, 1}, {7, 1, 1, 1}, {0xFFF8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    m().set_button_mask(c.mask);
    EXPECT_EQ(mouse_left(), c.left) << c.mask;
    EXPECT_EQ(mouse_right(), c.right) << c.mask;
    EXPECT_EQ(mouse_middle(), c.middle) << c.mask;
  }
}

}  // namespace
}  // namespace kestro::testing
