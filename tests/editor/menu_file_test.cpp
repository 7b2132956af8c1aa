// What the editors do to the menu file beyond the lines they change: another program's change
// kept, the file's permission bits, kestro's backup, typed text in the file's own encoding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/batch/batch_translation.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_lock.h"
#include "platform/pc/pc_keyboard.h"
#include "editor/delete_choice.h"
#include "shell/shell_harness.h"
#include "support/lock_waiters.h"

namespace kestro {
namespace {

namespace keys = platform::keys;
namespace fs = std::filesystem;

constexpr const char* kThree =
    "1F\n~Tools\n:Alpha\n\\echo a\n:Beta\n\\echo b\n:Gamma\n\\echo c\n!\n";

class EditorFiles : public testing::ShellTest {
 protected:
  EditorFiles() { settings_file(testing::kQuietSettings); }

  mode_t mode_of(const std::string& name) {
    struct stat st{};
    EXPECT_EQ(stat(path(name).c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

// The user answered on the file as the menu showed it: another program's change in between is
// kept, nothing of the answer is written, the user is told, and the menu shows the file anew.
TEST_P(EditorFiles, ADeletionOfAFileChangedMeanwhileWritesNothingAndSaysSo) {
  if (!testing::lock_list_readable()) GTEST_SKIP() << "no /proc/locks to see the editor wait";
  menu(kThree);
  // The other program is in the middle of its deletion of Gamma: it holds the lock.
  platform::FileLock other;
  ASSERT_TRUE(other.acquire("menu.mnu"));
  const std::string after_other = "1F\n~Tools\n:Alpha\n\\echo a\n:Beta\n\\echo b\n!\n";
  std::thread other_program([&] {
    EXPECT_TRUE(testing::wait_for_lock_waiter(path("menu.mnu")));
    write_file("menu.new", after_other);
    EXPECT_EQ(std::rename(path("menu.new").c_str(), path("menu.mnu").c_str()), 0);
    other.release();
  });
  m().key(keys::kDown).key(keys::kAltD).keys("y");
  run();
  other_program.join();
  EXPECT_EQ(read_file("menu.mnu"), after_other);
  EXPECT_NE(m().row_text(9).find("The menu file was changed meanwhile"), std::string::npos)
      << m().row_text(9);
  EXPECT_FALSE(fs::exists(path("menu.mn")));
  // The next deletion works on the file as it now is.
  m().key(keys::kAltD).keys("y");
  run();
  EXPECT_EQ(read_file("menu.mnu"), "1F\n~Tools\n:Beta\n\\echo b\n!\n");
}

// A menu file its user may not change: Alt-A, Alt-D and Alt-P say so at once, naming the file,
// and a key closes the message; nothing is asked, searched or written.
TEST_P(EditorFiles, AMenuFileThatMayNotBeChangedLocksTheEditorsAtOnce) {
  for (const auto& key : {keys::kAltA, keys::kAltD, keys::kAltP}) {
    menu(kThree);
    fs::permissions(path("menu.mnu"), static_cast<fs::perms>(0444));
    m().key(key);
    run();
    EXPECT_NE(m().row_text(9).find("The menu file menu.mnu cannot be changed."), std::string::npos)
        << m().row_text(9);
    EXPECT_NE(m().row_text(12).find("Press almost any key..."), std::string::npos);
    m().key(key).keys(" ");
    run();
    EXPECT_EQ(m().row_text(9).find("cannot be changed"), std::string::npos);
    EXPECT_EQ(read_file("menu.mnu"), kThree);
  }
}

TEST_P(EditorFiles, AReplacedFileKeepsItsPermissionBits) {
  menu(kThree);
  fs::permissions(path("menu.mnu"), static_cast<fs::perms>(0640));
  m().key(keys::kAltD).keys("y").key(keys::kAltP).keys("New\r");
  run();
  EXPECT_EQ(read_file("menu.mnu").find(":Alpha"), std::string::npos);
  EXPECT_NE(read_file("menu.mnu").find("~New"), std::string::npos);
  EXPECT_EQ(mode_of("menu.mnu"), 0640u);
}

TEST_P(EditorFiles, KestrosBackupIsTheOldFileByteForByte) {
  const std::string dos_file = "1F\r\n~Tools\r\n:Alpha\r\n\\echo a\r\n:Beta\r\n!\r\n\x1A";
  menu(dos_file);
  write_file("menu.mn", "an older backup\n");
  // A menu file with passwords in it that only its user may read: so may its backup.
  fs::permissions(path("menu.mnu"), static_cast<fs::perms>(0600));
  fs::permissions(path("menu.mn"), static_cast<fs::perms>(0644));
  m().key(keys::kAltD).keys("y");
  run();
  // The rewritten lines have LF ends; the end mark stays.
  EXPECT_EQ(read_file("menu.mnu"), "1F\n~Tools\n:Beta\n!\n\x1A");
  EXPECT_EQ(read_file("menu.mn"), is_kestro() ? dos_file : "an older backup\n");
  EXPECT_EQ(mode_of("menu.mn"), is_kestro() ? 0600u : 0644u);
}

TEST_P(EditorFiles, TypedTextGoesInAsTheFileWritesItsText) {
  struct Case {
    const char* what;
    std::string before;
    std::string page_line;
  } const cases[] = {
      {"a UTF-8 file gets UTF-8", "1F\n~Tools\n:Alpha\n!\n", "~Caf\xC3\xA9\n"},
      {"a DOS file gets code page 437", "1F\n~Tools\n:\x84pfel\n!\n", "~Caf\x82\n"},
  };
  for (const Case& c : cases) {
    menu(c.before);
    m().key(keys::kAltP).keys("Caf\x82\r").idle();
    run();
    EXPECT_NE(read_file("menu.mnu").find(c.page_line), std::string::npos) << c.what;
  }
}

TEST_P(EditorFiles, ADirectoryOrProgramNameTheShellWouldSplitIsQuoted) {
  menu(kThree);
  for (const char* d : {"My Apps", "MENU", "DOS"}) fs::create_directories(path(d));
  for (const char* f : {"My Apps/my prog", "MENU/kestro", "MENU/kestro2", "DOS/sh"}) {
    write_file(f, "#!/bin/sh\n");
    fs::permissions(path(f), fs::perms::owner_exec, fs::perm_options::add);
  }
  m().key(keys::kAltA).keys("Mine\r").keys("my prog\r").keys("menu.bat\r");
  run();
  const std::string file = read_file("menu.mnu");
  EXPECT_NE(file.find("\n\\cd '\\My Apps'\n\\./'my prog'\n"), std::string::npos) << file;
  // The batch translation reads the directory as one word.
  std::string search_path;
  EXPECT_EQ(platform::translate_batch_line("cd '\\My Apps'", platform::drive_table(), search_path),
            "cd '" + path("My Apps").string() + "'");
}

KESTRO_BOTH_PROGRAMS(EditorFiles);

TEST(BackupName, IsTheNameCutBeforeItsLastU) {
  struct Case {
    const char* menu_file;
    const char* backup;
  } const cases[] = {
      {"kestro.mnu", "kestro.mn"},
      {"menus.mnu", "menus.mn"},
      {"auto.mnx", "a"},
      {"kestro.mnx", ""},           // no 'u': no backup
      {"u.mnx", ""},                // nothing would be left of the name
      {"C:\\menus\\main.mnx", ""},  // a 'u' on the way is not the file's own
      {"/home/ann/music/main.mnu", "/home/ann/music/main.mn"},
      {"KESTRO.MNU", ""},           // only a lower-case u counts
  };
  for (const Case& c : cases) EXPECT_EQ(editor::backup_name(c.menu_file), c.backup) << c.menu_file;
}

}  // namespace
}  // namespace kestro
