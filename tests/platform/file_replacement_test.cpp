// Replacing a file keeps what the user has: a link of theirs still leads to the file it shares,
// another name of the file sees the new contents, an owner and a group stay, a directory the
// user may not write does not stop a file they may, and a full disk changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/file_system.h"
#include "platform/memory/faulty_file_system.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using platform::DosFile;
using platform::FileRole;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

class FileReplacement : public MachineTest {
 protected:
  // Replaces the file with text through the file services; true when that succeeded.
  static bool replace(const char* name, const std::string& text, FileRole role = FileRole::document) {
    DosFile* f = platform::dos_fopen(name, "w", role);
    if (f == nullptr) return false;
    platform::dos_fputs(text.c_str(), f);
    return platform::dos_fclose(f) == 0;
  }
  struct stat status(const std::string& name) const {
    struct stat st{};
    EXPECT_EQ(lstat(path(name).c_str(), &st), 0) << name;
    return st;
  }
  // The names in the test's directory, to see that no temporary file stayed.
  std::string listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names) joined += n + " ";
    return joined;
  }
  // Runs what as the unprivileged user, in a child process; its result.
  static bool as_other_user(const std::function<bool()>& what) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0) _exit(2);
      _exit(what() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static void need_root() {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make files of another user";
  }
};

int fsync_calls = 0;
int counted_fsync(int fd) {
  ++fsync_calls;
  return platform::posix_file_system().fsync(fd);
}
// A rename over an existing file, which ext4 makes send the new contents towards the disk first.
int renames_over_a_file = 0;
int counted_rename(const char* from, const char* to) {
  if (access(to, F_OK) == 0) ++renames_over_a_file;
  return platform::posix_file_system().rename(from, to);
}

// kt.bat lives for one run: nothing waits for it to reach the disk, neither a flush nor a rename
// over the old one. The user's files do, renamed into place or overwritten in place (a file with
// another name).
TEST_F(FileReplacement, OnlyTheUsersFilesWaitForTheDisk) {
  struct Case {
    const char* name;
    const char* file;
    FileRole role;
    bool other_name;
    bool flushed;
    bool renamed_over;
  };
  const Case cases[] = {
      {"kt.bat", "kt.bat", FileRole::launch, false, false, false},
      {"kt.bat with another name", "kt.bat", FileRole::launch, true, false, false},
      {"the settings file", "kestro.mcf", FileRole::document, false, true, true},
      {"a menu file with another name", "menu.mnu", FileRole::document, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : std::filesystem::directory_iterator(dir())) std::filesystem::remove(e.path());
    write_file(c.file, "old\n");
    const std::string other = std::string(c.file) + ".other";
    if (c.other_name) {
      ASSERT_EQ(link(path(c.file).c_str(), path(other).c_str()), 0);
    }
    platform::FileSystem calls = platform::posix_file_system();
    calls.fsync = counted_fsync;
    calls.rename = counted_rename;
    platform::set_file_system(calls);
    fsync_calls = 0;
    renames_over_a_file = 0;
    const bool replaced = replace(c.file, "new\n", c.role);
    platform::set_file_system(platform::posix_file_system());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(fsync_calls > 0, c.flushed);
    EXPECT_EQ(renames_over_a_file > 0, c.renamed_over);
    EXPECT_EQ(read_file(c.other_name ? other : c.file), "new\n");
    EXPECT_EQ(listing(), std::string(c.file) + " " + (c.other_name ? other + " " : ""));
  }
}

TEST_F(FileReplacement, UsersOwnLinkLeadsToTheFileItShares) {
  std::filesystem::create_directory(path("shared"));
  write_file("shared/kestro.mcf", "05\n");
  std::filesystem::create_symlink("shared/kestro.mcf", path("kestro.mcf"));
  ASSERT_TRUE(replace("kestro.mcf", "07\n"));
  EXPECT_TRUE(S_ISLNK(status("kestro.mcf").st_mode));
  EXPECT_EQ(read_file("shared/kestro.mcf"), "07\n");
  EXPECT_EQ(listing(), "kestro.mcf shared ");
}

TEST_F(FileReplacement, ChainOfTheUsersLinksLeadsToTheFileAtItsEnd) {
  std::filesystem::create_directory(path("shared"));
  write_file("shared/kestro.mcf", "05\n");
  std::filesystem::create_symlink("kestro.mcf", path("shared/current.mcf"));
  std::filesystem::create_symlink("shared/current.mcf", path("kestro.mcf"));
  ASSERT_TRUE(replace("kestro.mcf", "07\n"));
  EXPECT_TRUE(S_ISLNK(status("kestro.mcf").st_mode));
  EXPECT_TRUE(S_ISLNK(status("shared/current.mcf").st_mode));
  EXPECT_EQ(read_file("shared/kestro.mcf"), "07\n");
  // A chain that goes round ends nowhere: nothing is written, and the links stay.
  std::filesystem::create_symlink("loop.b", path("loop.a"));
  std::filesystem::create_symlink("loop.a", path("loop.b"));
  EXPECT_FALSE(replace("loop.a", "new\n"));
  EXPECT_TRUE(S_ISLNK(status("loop.a").st_mode));
}

TEST_F(FileReplacement, KtBatIsNeverWrittenThroughALink) {
  write_file("elsewhere", "keep\n");
  std::filesystem::create_symlink(path("elsewhere"), path("kt.bat"));
  ASSERT_TRUE(replace("kt.bat", "echo run\n", FileRole::launch));
  EXPECT_TRUE(S_ISREG(status("kt.bat").st_mode));
  EXPECT_EQ(read_file("kt.bat"), "echo run\n");
  EXPECT_EQ(read_file("elsewhere"), "keep\n");
}

// The file stays as its owner made it: the link is neither followed nor replaced, and the
// user is told that the write was refused.
TEST_F(FileReplacement, LinkSomebodyElseLeftIsNeitherReplacedNorFollowed) {
  need_root();
  write_file("theirs", "keep\n");
  std::filesystem::create_symlink(path("theirs"), path("kestro.bmf"));
  ASSERT_EQ(lchown(path("kestro.bmf").c_str(), kOtherUser, kOtherGroup), 0);
  platform::clear_replacement_failure();
  EXPECT_FALSE(replace("kestro.bmf", "message\n"));
  EXPECT_EQ(platform::replacement_failure(), platform::kAccessDenied);
  EXPECT_TRUE(S_ISLNK(status("kestro.bmf").st_mode));
  EXPECT_EQ(read_file("theirs"), "keep\n");
  EXPECT_FALSE(platform::dos_may_change("kestro.bmf"));
  EXPECT_EQ(listing(), "kestro.bmf theirs ");
}

TEST_F(FileReplacement, AnotherNameOfTheFileSeesTheNewContents) {
  write_file("menu.mnu", "old\n");
  ASSERT_EQ(link(path("menu.mnu").c_str(), path("also.mnu").c_str()), 0);
  ASSERT_TRUE(replace("menu.mnu", "new and longer\n"));
  EXPECT_EQ(read_file("also.mnu"), "new and longer\n");
  EXPECT_EQ(status("menu.mnu").st_ino, status("also.mnu").st_ino);
  EXPECT_EQ(listing().size(), std::string("also.mnu menu.mnu ").size());
}

TEST_F(FileReplacement, FileOfAnotherUserKeepsItsOwnerGroupAndMode) {
  need_root();
  write_file("kestro.mcf", "05\n");
  ASSERT_EQ(chown(path("kestro.mcf").c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(chmod(path("kestro.mcf").c_str(), 0620), 0);
  ASSERT_TRUE(replace("kestro.mcf", "07\n"));
  const struct stat st = status("kestro.mcf");
  EXPECT_EQ(st.st_uid, kOtherUser);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(st.st_mode & 07777, 0620u);
  EXPECT_EQ(read_file("kestro.mcf"), "07\n");
}

// A kiosk: the administrator's directory, and in it files the user may write.
TEST_F(FileReplacement, DirectoryTheUserMayNotWriteHoldsFilesTheyMay) {
  need_root();
  ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
  for (const char* name : {"kestro.mcf", "kt.bat"}) {
    write_file(name, "old contents\n");
    ASSERT_EQ(chown(path(name).c_str(), kOtherUser, kOtherGroup), 0);
  }
  EXPECT_TRUE(as_other_user([] { return replace("kestro.mcf", "05\n"); }));
  EXPECT_TRUE(as_other_user([] { return replace("kt.bat", "echo run\n", FileRole::launch); }));
  EXPECT_EQ(read_file("kestro.mcf"), "05\n");
  EXPECT_EQ(read_file("kt.bat"), "echo run\n");
  EXPECT_EQ(status("kt.bat").st_uid, kOtherUser);
  // No new file can come into being there, and a link at kt.bat is not written through.
  EXPECT_FALSE(as_other_user([] { return replace("new.bmf", "x\n"); }));
  std::filesystem::remove(path("kt.bat"));
  write_file("target", "keep\n");
  ASSERT_EQ(chown(path("target").c_str(), kOtherUser, kOtherGroup), 0);
  std::filesystem::create_symlink("target", path("kt.bat"));
  EXPECT_FALSE(as_other_user([] { return replace("kt.bat", "echo run\n", FileRole::launch); }));
  EXPECT_EQ(read_file("target"), "keep\n");
}

TEST_F(FileReplacement, FailureOfAnyCallLeavesAFileOverwrittenInPlaceOldOrNew) {
  write_file("menu.mnu", "old\n");
  ASSERT_EQ(link(path("menu.mnu").c_str(), path("also.mnu").c_str()), 0);
  // Each call of the replacement fails in turn, the reservation of the room among them.
  platform::memory::inject_fault(0, platform::memory::Fault::none);
  ASSERT_TRUE(replace("menu.mnu", "old\n"));
  const int calls = platform::memory::file_calls();
  bool refused = false;
  for (int at = 1; at <= calls; ++at) {
    platform::memory::inject_fault(at, platform::memory::Fault::no_space);
    refused |= !replace("menu.mnu", std::string(100000, 'n'));
    platform::memory::remove_fault();
    const std::string now = read_file("menu.mnu");
    EXPECT_TRUE(now == "old\n" || now == std::string(100000, 'n')) << "call " << at << ": " << now.size() << " bytes";
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(listing().size(), std::string("also.mnu menu.mnu ").size());
}

// The kiosk user's rewrites in place, killed at each call and then started again (its first
// read clears up): another name of the file, a file of another owner the user may write, and a
// directory of root's holding a file of the user's (its journal then lies under /var/tmp). The
// file is the old or the new one byte for byte, and no hidden file is left anywhere.
TEST_F(FileReplacement, KilledAtAnyCallInPlaceLeavesTheOldOrTheNewFileOnceStartedAgain) {
  need_root();
  const std::string old_text = "old contents\n";
  const std::string new_text(9000, 'n');
  // Where the file stands: its directory's permission bits, its owner, another name of it.
  struct Case {
    const char* name;
    mode_t directory_mode;
    uid_t file_owner;
    bool hard_link;
  } const cases[] = {
      {"another name of the file", 0777, kOtherUser, true},
      {"another owner's file", 0777, 0, false},
      {"a directory of root's", 0755, kOtherUser, false},
  };
  int points = 0;
  for (const auto& c : cases) {
    auto prepare = [&] {
      for (const auto& e : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(e.path());
      ASSERT_EQ(chmod(dir().c_str(), c.directory_mode), 0);
      write_file("menu.mnu", old_text);
      ASSERT_EQ(chmod(path("menu.mnu").c_str(), 0666), 0);
      ASSERT_EQ(chown(path("menu.mnu").c_str(), c.file_owner, c.file_owner == 0 ? 0 : kOtherGroup), 0);
      if (c.hard_link) {
        ASSERT_EQ(link(path("menu.mnu").c_str(), path("also.mnu").c_str()), 0);
      }
    };
    const std::string names = c.hard_link ? "also.mnu menu.mnu " : "menu.mnu ";
    prepare();
    const ino_t inode = status("menu.mnu").st_ino;
    const std::string shared_journal = "/var/tmp/.kestro-journal-" +
                                       std::to_string(status("menu.mnu").st_dev) + "-" +
                                       std::to_string(inode);
    // The calls the rewrite makes, counted in the user's own program.
    const pid_t counting = fork();
    if (counting == 0) {
      if (setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0) _exit(255);
      platform::memory::inject_fault(0, platform::memory::Fault::none);
      const bool ok = replace("menu.mnu", new_text);
      _exit(ok ? platform::memory::file_calls() : 255);
    }
    int status_code = 0;
    waitpid(counting, &status_code, 0);
    const int calls = WEXITSTATUS(status_code);
    ASSERT_TRUE(calls > 0 && calls < 255) << c.name;
    ASSERT_EQ(read_file("menu.mnu"), new_text) << c.name;
    EXPECT_EQ(status("menu.mnu").st_ino, inode) << c.name << ": not written in place";
    for (int at = 1; at <= calls; ++at, ++points) {
      SCOPED_TRACE(std::string(c.name) + ", killed at call " + std::to_string(at));
      prepare();
      EXPECT_FALSE(as_other_user([&] {
        platform::memory::inject_fault(at, platform::memory::Fault::kill);
        return replace("menu.mnu", new_text);
      }));
      as_other_user([] {
        platform::DosFile* file = platform::dos_fopen("menu.mnu", "r");
        if (file != nullptr) platform::dos_fclose(file);
        return true;
      });
      const std::string now = read_file("menu.mnu");
      EXPECT_TRUE(now == old_text || now == new_text) << now.size() << " bytes";
      EXPECT_EQ(listing(), names);
      EXPECT_FALSE(std::filesystem::exists(shared_journal));
    }
  }
  ASSERT_EQ(chmod(dir().c_str(), 0700), 0);
  EXPECT_GT(points, 30);
}

TEST_F(FileReplacement, OnlyRegularFilesAreReadOrWritten) {
  ASSERT_EQ(mkfifo(path("fifo.mnu").c_str(), 0644), 0);
  std::filesystem::create_directory(path("dir.mnu"));
  for (const char* name : {"fifo.mnu", "dir.mnu"}) {
    EXPECT_EQ(platform::dos_fopen(name, "r"), nullptr) << name;
    EXPECT_EQ(platform::dos_fopen(name, "w"), nullptr) << name;
  }
  platform::DriveTable table = platform::drive_table();
  table.drive_root[3] = "/dev";
  platform::set_drive_table(table);
  EXPECT_EQ(platform::dos_fopen("D:\\zero", "r"), nullptr);
}

}  // namespace
}  // namespace kestro::testing
