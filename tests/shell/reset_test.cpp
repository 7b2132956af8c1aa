// Each subsystem's reset gives back its whole record as a start has it, whatever a run or a
// test left in it.
#include <gtest/gtest.h>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/host_files.h"
#include "platform/reset.h"
#include "shell/reset.h"
#include "shell/shell_state.h"

namespace kestro::testing {
namespace {

// The test compares this function's address and never writes through it, so its result plays no
// part in the checks.
ssize_t refuse_write(int, const void*, size_t) { return -1; }
uint8_t never_due() { return 0; }

TEST(Resets, TheDosServicesComeBackAsAStartHasThem) {
  platform::DriveTable drives;
  drives.drive_root[3] = "/tmp";
  drives.current_drive = 3;
  // The table was filled as a local object, so the changes count only once it is handed over here.
  platform::set_drive_table(drives);
  platform::FileSystem failing = platform::posix_file_system();
  failing.write = refuse_write;
  platform::set_file_system(failing);
  // Set directly but read back below through dos_last_error(); any nonzero value would show a
  // reset that missed it.
  platform::last_dos_error = 5;
  platform::dos_state.replacement_failure = 29;

  platform::reset_platform();

  // A start has index 2 rooted at "/" and current, while index 3, filled above, is empty again.
  EXPECT_EQ(platform::drive_table().drive_root[2], "/");
  EXPECT_TRUE(platform::drive_table().drive_root[3].empty());
  EXPECT_EQ(platform::drive_table().current_drive, 2);
  EXPECT_EQ(platform::file_system().write, platform::posix_file_system().write);
  EXPECT_EQ(platform::dos_last_error(), 0);
  EXPECT_EQ(platform::replacement_failure(), 0);
}

TEST(Resets, TheShellComesBackAsAStartHasIt) {
  shell::set_variant(shell::kestro2_variant);
  shell::shell_state.current_page = 3;
  shell::shell_state.key_code = 'a';
  shell::screen_save_buffer[0] = 'X';
  shell::settings.blackout_minutes = 42;
  // 9 is also the default of kestro2_variant, so a reset that took the label style before putting
  // kestro_variant back would leave 9 and fail below.
  shell::settings.label_style = 9;
  shell::banner_line[0] = '?';
  shell::shell_hooks.check_schedule = never_due;

  shell::reset_shell();

  EXPECT_EQ(&shell::variant(), &shell::kestro_variant);
  EXPECT_EQ(shell::shell_state.current_page, 0);
  EXPECT_EQ(shell::shell_state.key_code, 0xFF);
  // Not set above: a start's row is 8, where the menu draws its first choice, so zeroing the
  // record would not be enough.
  EXPECT_EQ(shell::shell_state.highlight_row, 8);
  EXPECT_EQ(shell::screen_save_buffer[0], 0);
  EXPECT_EQ(shell::settings.blackout_minutes, shell::kMissingFileMinutes);
  EXPECT_EQ(shell::settings.search_drives, shell::kMissingFileDrives);
  EXPECT_EQ(shell::settings.label_style, shell::kestro_variant.default_label_style);
  EXPECT_STREQ(shell::banner_line, shell::readable_banner().text);
  // rfind from position 0 can match only at the beginning, so this is a prefix test; it also fails
  // if both texts compared above were empty.
  EXPECT_EQ(std::string(shell::banner_line).rfind("Kestro ", 0), 0u);
  EXPECT_EQ(shell::shell_hooks.check_schedule, shell::own_shell_hooks().check_schedule);
}

}  // namespace
}  // namespace kestro::testing
