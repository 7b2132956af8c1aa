#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/dos/dos_files.h"
#include "platform/dos/file_lock.h"
#include "platform/pc/machine.h"
#include "shell/settings.h"
#include "support/lock_waiters.h"
#include "support/machine_fixture.h"

namespace kestro {
namespace {

using shell::settings;

constexpr uint8_t kNumLock = 0x20;

class SettingsTest : public testing::MachineTest {
 protected:
  bool num_lock() const { return (machine_->bios_byte(platform::kShiftFlags) & kNumLock) != 0; }
  void set_num_lock(bool on) {
    const uint8_t flags = machine_->bios_byte(platform::kShiftFlags);
    machine_->set_bios_byte(platform::kShiftFlags,
                            static_cast<uint8_t>(on ? flags | kNumLock : flags & ~kNumLock));
  }
};

std::string crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST_F(SettingsTest, ReadsTwoCharactersOfFourLines) {
  struct Case {
    const char* file;
    int16_t minutes, drives, labels, numlock;
  } const cases[] = {
      {"05\n01\n00\n01\n", 5, 1, 0, 1},
      {"5\n5x\nx5\n123\n", 5, 5, 0, 12},
      {" 7 minutes\n-1\n-5\n+1\n", 7, -1, -5, 1},
      {"10\n02\n", 10, 2, 2, 2},           // the last line repeats
      {"", 0, 0, 0, 0},                    // not even line 1: the product name reads 0
      {"\n\n09\n", 0, 0, 9, 9},
      {"ab\n00\n90\n", 0, 0, 90, 90},
      {"07xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "99\n03\n",
       7, 99, 3, 3},  // a line of 89 characters and more goes on as the next line
  };
  for (const Case& c : cases) {
    for (bool dos : {false, true}) {
      write_file(shell::kSettingsFile, dos ? crlf(c.file) : std::string(c.file));
      shell::reset_settings();
      shell::read_settings();
      const std::string what = std::string(dos ? "CR LF " : "LF ") + '"' + c.file + '"';
      EXPECT_EQ(settings.blackout_minutes, c.minutes) << what;
      EXPECT_EQ(settings.search_drives, c.drives) << what;
      EXPECT_EQ(settings.label_style, c.labels) << what;
      EXPECT_EQ(settings.numlock_mode, c.numlock) << what;
    }
  }
}

TEST_F(SettingsTest, NumLockModeAtStartUp) {
  struct Case {
    const char* file;  // nullptr: no settings file
    bool before, after;
  } const cases[] = {
      {"00\n00\n00\n00\n", true, false}, {"00\n00\n00\n01\n", false, true},
      {"00\n00\n00\n02\n", true, true},  {"00\n00\n00\n02\n", false, false},
      {"", true, false},                  // an empty file reads 0: off
      {nullptr, true, true},             {nullptr, false, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path(shell::kSettingsFile));
    if (c.file != nullptr) write_file(shell::kSettingsFile, c.file);
    set_num_lock(c.before);
    shell::reset_settings();
    shell::read_settings();
    EXPECT_EQ(num_lock(), c.after) << (c.file ? c.file : "no file") << " before " << c.before;
  }
}

// Without a file: the blackout minutes and the drives of the example file, the program's own
// labels; nothing is created.
TEST_F(SettingsTest, MissingFileLeavesTheProgramsInitialValues) {
  shell::reset_settings();
  shell::read_settings();
  EXPECT_EQ(settings.blackout_minutes, 3);
  EXPECT_EQ(settings.search_drives, 1);
  EXPECT_EQ(settings.label_style, 0);
  use_variant(shell::kestro2_variant);
  shell::reset_settings();
  shell::read_settings();
  EXPECT_EQ(settings.blackout_minutes, 3);
  EXPECT_EQ(settings.label_style, 9);
  EXPECT_FALSE(file_exists(shell::kSettingsFile));
}

struct RewriteCase {
  const char* before;
  const char* after;
};

TEST_F(SettingsTest, SavingTheMinutesRewritesLineOne) {
  struct Case {
    const char* text;
    RewriteCase file;
    int16_t minutes;
  } const cases[] = {
      {"7", {"15\n01\n00\n01\n", "07\n01\n00\n01\n"}, 7},
      {"42", {"15 minutes of quiet\n01\n00\n01\n", "42 minutes of quiet\n01\n00\n01\n"}, 42},
      {"12", {"5\n02\n00\n00\n", "12\n02\n00\n00\n"}, 12},  // one digit before the line end
      {"07", {"\n02\n00\n00\n", "07\n02\n00\n00\n"}, 7},     // an empty line 1
      {"3", {"", "03\n00\n00\n00\n"}, 3},                     // no line 1: all four written
      {"3", {"15", "03\n15\n15\n15\n"}, 3},                   // the repeats keep their value
      {"3", {"15\n01\n", "03\n01\n"}, 3},
      {"99", {"15\n01\n00\n01\nmore text\n", "99\n01\n00\n01\nmore text\n"}, 99},
  };
  for (const Case& c : cases) {
    for (bool dos : {false, true}) {
      if (dos && std::string(c.file.before).find('\n') == std::string::npos) continue;
      const std::string before = dos ? crlf(c.file.before) : std::string(c.file.before);
      const std::string after = dos ? crlf(c.file.after) : std::string(c.file.after);
      write_file(shell::kSettingsFile, before);
      shell::reset_settings();
      shell::save_blackout_minutes(c.text);
      EXPECT_EQ(settings.blackout_minutes, c.minutes);
      EXPECT_EQ(read_file(shell::kSettingsFile), after) << '"' << before << '"';
      shell::read_settings();
      EXPECT_EQ(settings.blackout_minutes, c.minutes) << '"' << after << '"';
    }
  }
}

TEST_F(SettingsTest, LabelToggleRewritesLineThree) {
  struct Case {
    int16_t style_before, style_after;
    RewriteCase file;
  } const cases[] = {
      {0, 9, {"05\n01\n00\n01\n", "05\n01\n90\n01\n"}},
      {9, 0, {"05\n01\n09\n01\n", "05\n01\n00\n01\n"}},
      {-1, 9, {"05\n01\n-1 letters\n01\n", "05\n01\n90 letters\n01\n"}},
      {0, 9, {"05\n01\n\n01\n", "05\n01\n90\n01\n"}},         // an empty line 3
      {2, 0, {"10\n02\n", "10\n02\n00\n02\n"}},                // line 4 keeps Num Lock alone
      {2, 0, {"10\n02", "10\n02\n00\n02\n"}},
      {0, 9, {"", "00\n00\n90\n00\n"}},
      {0, 9, {"05\n01\n00\n", "05\n01\n90\n00\n"}},
  };
  for (const Case& c : cases) {
    for (bool dos : {false, true}) {
      if (dos && std::string(c.file.before).find('\n') == std::string::npos) continue;
      const std::string before = dos ? crlf(c.file.before) : std::string(c.file.before);
      const std::string after = dos ? crlf(c.file.after) : std::string(c.file.after);
      write_file(shell::kSettingsFile, before);
      settings.label_style = c.style_before;
      shell::toggle_label_style();
      EXPECT_EQ(settings.label_style, c.style_after);
      EXPECT_EQ(read_file(shell::kSettingsFile), after) << '"' << before << '"';
    }
  }
}

TEST_F(SettingsTest, TwoTogglesGiveBackTheStyle) {
  write_file(shell::kSettingsFile, "05\r\n01\r\n00\r\n01\r\n");
  shell::read_settings();
  shell::toggle_label_style();
  shell::read_settings();
  EXPECT_EQ(settings.label_style, 90);
  shell::toggle_label_style();
  shell::read_settings();
  EXPECT_EQ(settings.label_style, 0);
  EXPECT_EQ(read_file(shell::kSettingsFile), "05\r\n01\r\n00\r\n01\r\n");
}

// Every byte the toggle does not mean to change stays: NUL characters, what follows a Ctrl-Z, a
// last line without its line end, lines longer than the reader takes at once.
TEST_F(SettingsTest, ToggleKeepsEveryByteItDoesNotMeanToChange) {
  const std::string tail(2000, 'z');
  const std::string ones(89, '1');
  const std::string long_line = "15" + std::string(198, 'x');
  struct Case {
    const char* name;
    std::string before, after;
  } const cases[] = {
      {"NUL characters", std::string("0\x00" "5\n01\n0\x00" "0\n02\n", 14),
       std::string("0\x00" "5\n01\n900\n02\n", 14)},
      {"bytes after a Ctrl-Z", "05\n01\n00\n01\n\x1a" + tail, "05\n01\n90\n01\n\x1a" + tail},
      {"lines added before a Ctrl-Z", "05\n01\n\x1a" + tail, "05\n01\n90\n01\n\x1a" + tail},
      {"a last line of 89 characters without its end", "05\n" + ones, "05\n" + ones + "90\n11\n"},
      {"a line of 89 characters and its line end", "05\n" + ones + "\n03\n",
       "05\n" + ones + "90\n03\n"},
      // The fourth line repeats the third, whose value stays with it.
      {"a line read in three pieces", long_line + "\n",
       long_line.substr(0, 178) + "90" + long_line.substr(180) + "\nxx\n"},
  };
  for (const Case& c : cases) {
    write_file(shell::kSettingsFile, c.before);
    shell::reset_settings();
    shell::read_settings();
    const shell::Settings before = settings;
    settings.label_style = 0;
    shell::toggle_label_style();
    EXPECT_EQ(read_file(shell::kSettingsFile), c.after) << c.name;
    shell::read_settings();
    EXPECT_GT(settings.label_style, 0) << c.name;
    EXPECT_EQ(settings.blackout_minutes, before.blackout_minutes) << c.name;
    EXPECT_EQ(settings.search_drives, before.search_drives) << c.name;
    EXPECT_EQ(settings.numlock_mode, before.numlock_mode) << c.name;
  }
}

TEST_F(SettingsTest, WithoutAWritableFileOnlyTheValuesChange) {
  shell::save_blackout_minutes("4");
  shell::toggle_label_style();
  EXPECT_EQ(settings.blackout_minutes, 4);
  EXPECT_EQ(settings.label_style, 9);
  EXPECT_FALSE(file_exists(shell::kSettingsFile));

  // No write bit at all makes the file read-only for everyone, as on DOS, root included.
  write_file(shell::kSettingsFile, "15\n01\n00\n01\n");
  chmod(path(shell::kSettingsFile).c_str(), 0444);
  shell::save_blackout_minutes("6");
  m().keys(" ");  // closes the label toggle's message
  shell::toggle_label_style();
  EXPECT_EQ(settings.blackout_minutes, 6);
  EXPECT_EQ(settings.label_style, 0);
  EXPECT_EQ(read_file(shell::kSettingsFile), "15\n01\n00\n01\n");
}

// A settings file that is there but refuses the label toggle says so until a key; one that is
// not there is never made, and nothing is said.
TEST_F(SettingsTest, ARefusedLabelToggleSaysSo) {
  write_file(shell::kSettingsFile, "15\n01\n00\n01\n");
  chmod(path(shell::kSettingsFile).c_str(), 0444);
  EXPECT_THROW(shell::toggle_label_style(), platform::ScriptEnd);
  EXPECT_NE(m().row_text(9).find("The settings file could not be written: permission was denied."),
            std::string::npos)
      << m().row_text(9);
  EXPECT_NE(m().row_text(12).find("Press almost any key..."), std::string::npos);
}

TEST_F(SettingsTest, ARewriteKeepsThePermissionsAndLeavesNoTemporaryFile) {
  write_file(shell::kSettingsFile, "15\n01\n00\n01\n");
  chmod(path(shell::kSettingsFile).c_str(), 0640);
  shell::save_blackout_minutes("8");
  struct stat st{};
  ASSERT_EQ(stat(path(shell::kSettingsFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir())) ++entries;
  EXPECT_EQ(entries, 1);
}

// Another program is in the middle of its label toggle: it holds the file's lock. The minutes
// wait for it and are written into the file it leaves, so both changes are kept.
TEST_F(SettingsTest, ARewriteWaitsForAnotherProgramsAndKeepsItsChange) {
  if (!testing::lock_list_readable()) GTEST_SKIP() << "no /proc/locks to see the rewrite wait";
  write_file(shell::kSettingsFile, "05\n01\n00\n02\n");
  platform::FileLock other;
  ASSERT_TRUE(other.acquire(shell::kSettingsFile));
  std::thread other_program([&] {
    EXPECT_TRUE(testing::wait_for_lock_waiter(path(shell::kSettingsFile)));
    write_file("kestro.new", "05\n01\n90\n02\n");
    EXPECT_EQ(std::rename(path("kestro.new").c_str(), path(shell::kSettingsFile).c_str()), 0);
    other.release();
  });
  shell::save_blackout_minutes("7");
  other_program.join();
  EXPECT_EQ(read_file(shell::kSettingsFile), "07\n01\n90\n02\n");
}

}  // namespace
}  // namespace kestro
