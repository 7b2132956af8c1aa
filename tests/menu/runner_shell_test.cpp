/*
 * Checks what the shell does after a choice is run from its keys, in both programs. Queued keys
 * steer the shell, and run() gives the exit code, or nullopt when idle() is reached with the menu
 * still up. A finished choice leads to the hand-off; an abandoned or chained one loads a menu and
 * shows page 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/memory/memory_machine.h"
#include "shell/shell_harness.h"
#include "shell/shell_state.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;

// The runner as the menu's keys reach it.
using RunFromMenu = ShellTest;

// Second is one PgDn away; there b runs "Pick one" and c runs "Locked".
constexpr const char* kMenu =
    "1F\n~First\n:Stay\n\\echo stay\n~Second\n:Other menu\n>second.mnu\n"
    ":Pick one\n]Which?\n[[x\n[[y\n\\echo %1\n:Locked\n%pw\n\\echo locked\n!\n";

TEST_P(RunFromMenu, EnterWritesKtBatAndHandsOff) {
  settings_file(kQuietSettings);
  menu(kMenu);
  m().key(keys::kEnter);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file("kt.bat"), "echo stay\n");
  uint16_t word = 0;
  // The low byte of a key word is its character; K is the first key left for the command
  // interpreter.
  ASSERT_TRUE(m().take_key(word));
  EXPECT_EQ(word & 0xFF, 'K');
}

TEST_P(RunFromMenu, ChainLineBringsTheOtherMenuUpOnPage1) {
  settings_file(kQuietSettings);
  menu(kMenu);
  write_file("second.mnu", "1F\n~Second file\n:Only choice\n\\echo only\n!\n");
  m().key(keys::kPgDn).key(keys::kEnter).idle();
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(shell::shell_state.current_page, 0);
  EXPECT_EQ(m().region_text(20, 8, 11, 1), "Only choice");
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 1 of 1");
}

TEST_P(RunFromMenu, WrongPasswordAndEscInAPickListReturnToPage1WithNothingRun) {
  settings_file(kQuietSettings);
  menu(kMenu);
  m().key(keys::kPgDn).keys("c").keys("nope").key(keys::kEnter);
  // The refused password has brought page 1 back, so PgDn is needed again.
  m().key(keys::kPgDn).keys("b").key(keys::kEsc).idle();
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(read_file("kt.bat"), "");
  EXPECT_EQ(shell::shell_state.current_page, 0);
  EXPECT_EQ(m().region_text(12, 8, 12, 1), "[A] --> Stay");
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 1 of 2");
}

TEST_P(RunFromMenu, ChainToAMissingFileEndsWithTheLoadersMessage) {
  settings_file(kQuietSettings);
  menu(kMenu);
  m().key(keys::kPgDn).key(keys::kEnter);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(m().printed(), "\n\n\n\a\aKestro: Unable to Read second.mnu\n\n\n");
}

KESTRO_BOTH_PROGRAMS(RunFromMenu);

}  // namespace
}  // namespace kestro::testing
