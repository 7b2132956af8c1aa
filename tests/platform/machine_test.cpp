/*
 * Drives an in-memory PC through the calls programs make of it: keyboard buffer, DOS reads, BIOS
 * writes and video memory. Most tests act on the fixture's machine through m(), putting keys or
 * cells in by one route and checking them by another. The binding test instead makes machines of
 * its own and follows which one platform::machine() returns.
 */
#include <gtest/gtest.h>

#include "platform/memory/memory_machine.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using platform::char_key;

class EmulatedPc : public MachineTest {};

TEST_F(EmulatedPc, KeyboardBufferHoldsFifteenKeysAndDeliversThemInOrder) {
  int stored = 0;
  // Bounded past the ring's 16 words, so that a buffer that never fills fails here.
  while (stored < 20 && m().store_keystroke(char_key(static_cast<uint8_t>('a' + stored)))) ++stored;
  EXPECT_EQ(stored, 15);  // one slot of the 16-word ring stays free
  uint16_t word = 0;
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(m().take_key(word));
    EXPECT_EQ(word & 0xFF, 'a' + i);
  }
  EXPECT_FALSE(m().take_key(word));
}

TEST_F(EmulatedPc, ABindingPutsBackTheMachineBoundBeforeIt) {
  platform::MemoryMachine outer;
  {
    const platform::MachineBinding outer_binding(outer);
    EXPECT_EQ(&platform::machine(), &outer);
    {
      platform::MemoryMachine inner;
      // Declared after its machine, the binding is destroyed first, so outer is bound again before
      // inner is gone.
      const platform::MachineBinding inner_binding(inner);
      EXPECT_EQ(&platform::machine(), &inner);
    }
    EXPECT_EQ(&platform::machine(), &outer);
  }
  EXPECT_EQ(&platform::machine(), &m());
}

TEST_F(EmulatedPc, DosReadGivesExtendedKeyAsZeroThenScanCode) {
  m().type_ahead({platform::keys::kF1});
  uint8_t ch = 0;
  ASSERT_TRUE(m().dos_read_char(ch, platform::KeyWait::none));
  EXPECT_EQ(ch, 0x00);
  // One keystroke takes two reads, so the machine must hold the scan code between calls.
  ASSERT_TRUE(m().dos_read_char(ch, platform::KeyWait::none));
  EXPECT_EQ(ch, platform::keys::kF1.scan);
  EXPECT_FALSE(m().dos_read_char(ch, platform::KeyWait::none));
}

TEST_F(EmulatedPc, ScriptedKeysArriveOnlyWhenTheProgramWaits) {
  m().type_ahead("x");
  m().keys("y");
  EXPECT_EQ(m().dos_flush_wait_char(), 'y');  // the x typed ahead is lost
  // With the script used up, a further wait throws instead of hanging the test.
  EXPECT_THROW(m().dos_wait_char(), platform::ScriptEnd);
}

TEST_F(EmulatedPc, BiosWritesStopAtTheEndOfThePage) {
  // Cursor positions count from 0, char_at from 1: column 78 here is 79 there, leaving two cells
  // for the ten characters.
  m().set_cursor(0, 78, 24);
  m().write_char_attr(0, 'Z', 0x1F, 10);
  EXPECT_EQ(m().char_at(79, 25), 'Z');
  EXPECT_EQ(m().char_at(80, 25), 'Z');
  EXPECT_EQ(m().page(0)[platform::kPageBytes], 0x20);  // the bytes after the screen are not touched
}

TEST_F(EmulatedPc, MonochromeAdapterHasItsBufferAtB000) {
  use_machine(true);
  EXPECT_EQ(m().video_mode(), platform::kMonoMode);
  EXPECT_EQ(m().video_memory(platform::kMonoSegment), m().page(0));
  EXPECT_NE(m().video_memory(platform::kColourSegment), m().page(0));
}

TEST_F(EmulatedPc, ScreenReadsBackAsUnicodeText) {
  uint8_t* cells = m().video_memory(platform::kColourSegment);
  // Characters lie at even offsets and attributes at odd ones, so these writes leave the
  // attributes at 07.
  cells[0] = 0xC9;
  cells[2] = 0xCD;
  cells[4] = 0xBB;
  EXPECT_EQ(m().region_text(1, 1, 3, 1), "╔═╗");
  EXPECT_EQ(m().region_attrs(1, 1, 2, 1), "07 07");
}

}  // namespace
}  // namespace kestro::testing
