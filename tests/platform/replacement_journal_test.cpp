// What a replacement cut short leaves, and the clearing up after it: a journal whose program is
// gone gives the old file back at the next read, one cut short is only removed, a program still
// at work is left alone; the hidden files carry their program's number and are their user's
// alone; what a gone program left is removed, whatever file it was for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

namespace fs = std::filesystem;

// The number of a program that has ended.
pid_t gone_program() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

class ReplacementJournal : public MachineTest {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The first read of a file in a program of its own, as the next start makes it.
  void read_in_a_new_program(const char* name) {
    const pid_t child = fork();
    if (child == 0) {
      platform::DosFile* file = platform::dos_fopen(name, "r");
      if (file != nullptr) platform::dos_fclose(file);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  void journal(const std::string& head, const std::string& old) {
    write_file(".menu.mnu.kestro-journal", head + old);
  }
};

TEST_F(ReplacementJournal, TheNextReadPlaysBackOrRemovesWhatAProgramLeft) {
  const std::string gone = std::to_string(gone_program());
  const std::string alive = std::to_string(getppid());
  struct Case {
    const char* name;
    std::string head;
    std::string old;
    std::string file_after;
    std::vector<std::string> names_after;
  };
  const std::string half = "~New and lon";  // an overwrite cut short
  const std::vector<Case> cases = {
      {"a whole journal of a gone program", "kestro journal " + gone + " 8\n", "~Old\n:A\n",
       "~Old\n:A\n", {"menu.mnu"}},
      {"a journal cut short: the file was not touched", "kestro journal " + gone + " 20\n",
       "~Old", half, {"menu.mnu"}},
      {"a journal of a program still at work", "kestro journal " + alive + " 8\n", "~Old\n:A\n",
       half, {".menu.mnu.kestro-journal", "menu.mnu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    write_file("menu.mnu", half);
    journal(c.head, c.old);
    read_in_a_new_program("menu.mnu");
    EXPECT_EQ(read_file("menu.mnu"), c.file_after);
    EXPECT_EQ(names(), c.names_after);
  }
}

TEST_F(ReplacementJournal, TemporaryFilesOfGoneProgramsGoAtTheNextRead) {
  const std::string gone = std::to_string(gone_program());
  const std::string alive = std::to_string(getppid());
  write_file("menu.mnu", "~Menu\n");
  write_file(".menu.mnu.kestro-" + gone + "-0000002a", "half a menu");
  write_file(".menu.mn.kestro-" + gone + "-0000002b", "half a backup");
  write_file(".menu.mnu.kestro-" + alive + "-0000002c", "being written");
  write_file(".notes.kestro-" + gone, "no file of ours");
  read_in_a_new_program("menu.mnu");
  EXPECT_EQ(names(), (std::vector<std::string>{".menu.mnu.kestro-" + alive + "-0000002c",
                                               ".notes.kestro-" + gone, "menu.mnu"}));
}

// The file being written, until it takes the old one's place, is its user's alone and named
// with its program's number; kt.bat stays its user's alone after it.
TEST_F(ReplacementJournal, HiddenFilesAndTheLaunchFileAreTheUsersAlone) {
  write_file("kt.bat", "echo old\n");
  chmod(path("kt.bat").c_str(), 0644);
  platform::DosFile* file = platform::dos_fopen("kt.bat", "w", platform::FileRole::launch);
  ASSERT_NE(file, nullptr);
  platform::dos_fputs(std::string(5000, '#').c_str(), file);  // more than is held back
  std::vector<std::string> hidden;
  for (const std::string& name : names()) {
    if (name[0] == '.') hidden.push_back(name);
  }
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].rfind(".kt.bat.kestro-" + std::to_string(getpid()) + "-", 0), 0u) << hidden[0];
  struct stat st{};
  ASSERT_EQ(stat(path(hidden[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(platform::dos_fclose(file), 0);
  ASSERT_EQ(stat(path("kt.bat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(names(), std::vector<std::string>{"kt.bat"});
}

}  // namespace
}  // namespace kestro::testing
