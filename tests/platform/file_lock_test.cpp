/*
 * Checks that a FileLock keeps a second holder waiting, works on a read-only file, and is refused
 * where no file can be locked. The waiting test swaps the file under its name while a thread is
 * blocked, so the lock must end up on the new file.
 */
#include "platform/dos/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/lock_waiters.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

namespace fs = std::filesystem;
using platform::FileLock;

class FileLockTest : public MachineTest {};

TEST_F(FileLockTest, ASecondHolderWaitsAndThenLocksTheFileNowUnderTheName) {
  if (!lock_list_readable()) GTEST_SKIP() << "no /proc/locks to see the second holder wait";
  write_file("menu.mnu", "old\n");
  FileLock first;
  ASSERT_TRUE(first.acquire("menu.mnu"));
  std::atomic<bool> second_holds = false;
  std::string seen;
  std::thread second([&] {
    FileLock lock;
    EXPECT_TRUE(lock.acquire("menu.mnu"));
    second_holds = true;
    seen = read_file("menu.mnu");
  });
  // The thread must be blocked on the old file before the rename; otherwise it could open the new
  // one directly and the case would go untested.
  ASSERT_TRUE(wait_for_lock_waiter(path("menu.mnu")));
  EXPECT_FALSE(second_holds);
  // The first holder puts new contents in place under the name, then lets go.
  write_file("menu.new", "new\n");
  ASSERT_EQ(std::rename(path("menu.new").c_str(), path("menu.mnu").c_str()), 0);
  first.release();
  second.join();
  // The join makes the thread's writes visible here, including the plain string seen.
  EXPECT_TRUE(second_holds);
  EXPECT_EQ(seen, "new\n");
}

TEST_F(FileLockTest, AFileThatMayOnlyBeReadIsLockedAsWell) {
  write_file("menu.mnu", "1F\n~Page\n");
  fs::permissions(path("menu.mnu"), fs::perms::owner_read);
  FileLock lock;
  EXPECT_TRUE(lock.acquire("menu.mnu"));
  EXPECT_TRUE(lock.held());
  lock.release();
  EXPECT_FALSE(lock.held());
}

TEST_F(FileLockTest, NothingToLockWhereTheNameLeadsToNoFile) {
  fs::create_directories(path("folder"));
  FileLock lock;
  for (const char* name : {"missing.mnu", "folder", "", "Q:\\menu.mnu"}) {
    EXPECT_FALSE(lock.acquire(name)) << name;
    EXPECT_FALSE(lock.held()) << name;
  }
}

}  // namespace
}  // namespace kestro::testing
