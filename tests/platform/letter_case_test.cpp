// Names blind to letter case, as on DOS: a name the core hands the file services finds the
// file whose name differs only in case, for every operation, and a new file takes the name as
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_files.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using namespace platform;

class LetterCase : public MachineTest {
 protected:
  std::string read_dos(const char* name) {
    DosFile* f = dos_fopen(name, "r");
    if (f == nullptr) return "<none>";
    std::string text;
    for (int c = dos_fgetc(f); c >= 0; c = dos_fgetc(f)) text += static_cast<char>(c);
    dos_fclose(f);
    return text;
  }
  void write_dos(const char* name, const char* text) {
    DosFile* f = dos_fopen(name, "w");
    ASSERT_NE(f, nullptr) << name;
    dos_fputs(text, f);
    ASSERT_EQ(dos_fclose(f), 0);
  }
};

TEST_F(LetterCase, NamesAreFoundWhateverTheirCase) {
  write_file("Main.mnu", "main\n");
  std::filesystem::create_directories(path("Menus/Kiosk"));
  write_file("Menus/Kiosk/Second.MNU", "second\n");
  struct Case {
    const char* name;
    const char* text;
  } const cases[] = {
      {"Main.mnu", "main\n"},
      {"main.mnu", "main\n"},
      {"MAIN.MNU", "main\n"},
      {"menus\\kiosk\\second.mnu", "second\n"},
      {"C:\\MENUS\\KIOSK\\SECOND.MNU", "second\n"},
      {"menus/KIOSK/second.mnu", "second\n"},
      {"nosuch.mnu", "<none>"},
      {"menus\\nosuch\\second.mnu", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_dos(c.name), c.text) << c.name;
}

TEST_F(LetterCase, TheExactNameComesFirstThenTheFirstInOrder) {
  write_file("menu.MNU", "upper\n");
  write_file("Menu.mnu", "capital\n");
  write_file("menu.mnu", "exact\n");
  EXPECT_EQ(read_dos("menu.mnu"), "exact\n");
  EXPECT_EQ(read_dos("MENU.MNU"), "capital\n");  // "Menu.mnu" sorts before "menu.MNU"
}

TEST_F(LetterCase, ReplaceDeleteAndRenameReachTheFileByItsOwnName) {
  write_file("Kestro.MCF", "05\n");
  write_dos("kestro.mcf", "07\n");
  EXPECT_EQ(read_file("Kestro.MCF"), "07\n");
  EXPECT_FALSE(file_exists("kestro.mcf"));
  EXPECT_EQ(dos_rename("KESTRO.mcf", "Other.mcf"), 0);
  EXPECT_EQ(read_file("Other.mcf"), "07\n");
  EXPECT_EQ(dos_remove("other.MCF"), 0);
  EXPECT_FALSE(file_exists("Other.mcf"));
  // A new file takes its name as written.
  write_dos("New.BMF", "hello\n");
  EXPECT_EQ(read_file("New.BMF"), "hello\n");
}

TEST_F(LetterCase, DirectoryListingsAndTestOpensToo) {
  std::filesystem::create_directories(path("WP51"));
  write_file("WP51/WP.EXE", "");
  EXPECT_EQ(dos_test_open("wp51\\wp.exe"), 0);
  FindRecord r;
  ASSERT_EQ(dos_find_first("wp51\\*.*", 0, r), 0);
  EXPECT_STREQ(r.name, "WP.EXE");
  dos_find_close(r);
}

}  // namespace
}  // namespace kestro::testing
