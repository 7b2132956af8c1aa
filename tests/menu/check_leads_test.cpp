// Where the checker follows each choice: the menu file a chain or a last line starts, the
// batch file a last line hands over to, a choice that leaves on purpose, the end line, a closed
// menu that its user may change, and the places where a typed answer goes in only when plain.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check_text.h"
#include "menu/menu_check.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

class CheckLeads : public MachineTest {
 protected:
  // The reports as "LINE: error: message" lines, for the menu at name.
  std::string check(const std::string& name, const std::string& menu) {
    write_file(name, menu);
    std::vector<menu::CheckReport> reports;
    menu::check_menu_file(name.c_str(), reports);
    return report_lines(reports);
  }
};

constexpr const char* kBack = "~M\n:A\n\\exec kestro\n!\n";

TEST_F(CheckLeads, FollowsEachChoiceToWhereItLeads) {
  const struct {
    const char* name;
    std::string menu;
    std::string reports;
  } cases[] = {
      {"a chain to a file there, named in any case", "~M\n:A\n>Other.MNU\n!\n", ""},
      {"a chain to a file that is not there", "~M\n:A\n>gone.mnu\n!\n",
       "3: error: chain line names gone.mnu, which cannot be read: the session ends there\n"},
      {"a chain to a directory", "~M\n:A\n>sub\n!\n",
       "3: error: chain line names sub, which cannot be read: the session ends there\n"},
      {"a last line starting a menu that is not there", "~M\n:A\n\\exec kestro2 gone.mnu\n!\n",
       "3: error: last batch line starts the menu with gone.mnu, which cannot be read: the "
       "session ends there\n"},
      {"a last line starting the default menu, which is there", "~M\n:A\n\\kestro\n!\n", ""},
      {"a last line handing over to a batch file that is not there",
       "~M\n:A\n\\echo a\n\\sh -e gone.bat\n!\n",
       "4: error: last batch line hands over to gone.bat, which is not there: the menu does not "
       "come back\n"},
      {"a batch file that is there, named in any case", "~M\n:A\n\\NEXT.BAT\n!\n", ""},
      {"a choice that leaves on purpose", "~M\n:A\n\\echo Goodbye\n\\exit\n!\n", ""},
      {"a name the shell expands", "~M\n:A\n\\exec kestro \"$MENU\"\n!\n", ""},
      {"a directory changed first", "~M\n:A\n\\cd /srv/kiosk\n\\exec kestro gone.mnu\n!\n", ""},
      {"a prompt after a batch line",
       "~M\n:A\n\\clear\n]Name?\n[\n]Again?\n[\n\\echo %1\n\\exec kestro\n!\n",
       "4: warning: prompt line after a batch line: it is asked before any batch line runs\n"},
      {"no end line", "~M\n:A\n\\exec kestro\n",
       "3: warning: no end line \"!\" after the last page: Alt-P cannot add a page after it\n"},
      {"an end line on an earlier page only", "~M\n:A\n\\exec kestro\n!\n~N\n:B\n\\exec kestro\n",
       "7: warning: no end line \"!\" after the last page: Alt-P cannot add a page after it\n"},
      {"answers that go in only plain, or as numbers",
       "~M\n:A\n]Which?\n[\n[[a b\n\\grep -n -- %1 %2 f\n\\echo %1 | sh\n\\echo $((%1))\n"
       "\\exec kestro\n!\n",
       "7: warning: %1 takes only a plain answer here (letters, digits and . _ - / + , @ :): "
       "any other stops the choice\n"
       "8: warning: %1 takes only a number here: any other answer stops the choice\n"},
  };
  write_file("kestro.mnu", kBack);
  write_file("other.mnu", kBack);
  write_file("next.bat", "kestro\n");
  std::filesystem::create_directory(path("sub"));
  for (const auto& c : cases) EXPECT_EQ(check("menu.mnu", c.menu), c.reports) << c.name;
}

// A relative name is the checked menu's neighbour, as the menu is run from its own directory.
TEST_F(CheckLeads, RelativeNamesAreTakenBesideTheCheckedFile) {
  std::filesystem::create_directory(path("kiosk"));
  write_file("kiosk/b.mnu", kBack);
  EXPECT_EQ(check("kiosk/a.mnu", "~M\n:A\n>b.mnu\n:B\n\\exec kestro a.mnu\n!\n"), "");
  EXPECT_EQ(check("kiosk/a.mnu", "~M\n:A\n>c.mnu\n!\n"),
            "3: error: chain line names c.mnu, which cannot be read: the session ends there\n");
}

// Esc off: whoever may write the file (or replace it in its directory) may open the menu
// through the editors. Root may write anything; the mode bits say who else may.
TEST_F(CheckLeads, ClosedMenuThatItsUserMayChange) {
  const std::string closed = "17\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n70\n00\n~M\n:A\n\\exec kestro menu.mnu\n!\n";
  const std::string warning =
      "11: warning: menu is closed (Esc off) but its user may change its file: Alt-A, Alt-D and "
      "Alt-P can then open it\n";
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    std::string menu;
    mode_t file_mode;
    mode_t directory_mode;
    std::string reports;
  } cases[] = {
      {"open to everyone", closed, 0666, 0755, warning},
      {"its directory open to its group", closed, 0644, 0775, warning},
      {"its owner's alone", closed, 0644, 0755, root ? "" : warning},
      {"read-only, in a sticky directory open to all", closed, 0444, 01777, ""},
      {"Esc allowed", "1F\n~M\n:A\n\\exec kestro menu.mnu\n!\n", 0666, 0777, ""},
  };
  std::filesystem::create_directory(path("d"));
  for (const auto& c : cases) {
    ::chmod(path("d").c_str(), 0755);
    std::filesystem::remove(path("d/menu.mnu"));
    write_file("d/menu.mnu", c.menu);
    ::chmod(path("d/menu.mnu").c_str(), c.file_mode);
    ::chmod(path("d").c_str(), c.directory_mode);
    std::vector<menu::CheckReport> reports;
    menu::check_menu_file("d/menu.mnu", reports);
    EXPECT_EQ(report_lines(reports), c.reports) << c.name;
  }
  ::chmod(path("d").c_str(), 0755);
}

}  // namespace
}  // namespace kestro::testing
