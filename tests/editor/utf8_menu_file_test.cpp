// The editors on menu files in UTF-8 and in code page 437: accented titles found again, lines
// that the editor does not change kept byte for byte, names for the system written in UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/pc/pc_keyboard.h"
#include "shell/shell_harness.h"

namespace kestro {
namespace {

namespace keys = platform::keys;
namespace fs = std::filesystem;

const std::string kE = "\xC3\xA9";                        // é
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // two characters the screen lacks

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class Utf8MenuFile : public testing::ShellTest {
 protected:
  Utf8MenuFile() { settings_file(testing::kQuietSettings); }
};

TEST_P(Utf8MenuFile, DeleteFindsTheAccentedTitleAndKeepsTheOtherLinesByteForByte) {
  // A batch line longer than a read, in characters the screen cannot show.
  const std::string long_line = "\\echo " + repeated(kJapanese, 40) + "\n";
  const struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"UTF-8", "1F\n~Men\xC3\xBC\n:Caf" + kE + "\n\\echo a\n:Th" + kE + "\n" + long_line + "!\n",
       "1F\n~Men\xC3\xBC\n:Th" + kE + "\n" + long_line + "!\n"},
      {"DOS", "1F\n~Men\x81\n:Caf\x82\n\\echo a\n:Th\x82\n" + long_line + "!\n",
       "1F\n~Men\x81\n:Th\x82\n" + long_line + "!\n"},
  };
  for (const Case& c : cases) {
    menu(c.before);
    m().key(keys::kAltD).keys("y");
    run();
    EXPECT_EQ(read_file("menu.mnu"), c.after) << c.name;
  }
}

TEST_P(Utf8MenuFile, AddAPageCopiesEveryLineAsItWasAndWritesTheTitleInTheFilesEncoding) {
  const std::string body = ":Caf" + kE + "\n\\echo " + repeated(kJapanese, 40) + "\n";
  menu("1F\n~Men\xC3\xBC\n" + body + "!\n");
  m().key(keys::kAltP).keys("Th\x82\r").idle();
  run();
  EXPECT_EQ(read_file("menu.mnu"),
            "1F\n~Men\xC3\xBC\n" + body + "~Th" + kE +
                "\n:Exit to DOS\n\\echo off\n\\cls\n\\cd\\\n\\echo Your now in DOS\n\\echo \b\n!\n");
}

TEST_P(Utf8MenuFile, AddAChoiceFindsTheAccentedPageAndTheProgramByItsUtf8Name) {
  menu("1F\n~Men\xC3\xBC\n:Old\n\\echo old\n!\n");
  for (const char* d : {"Apps", "MENU", "DOS"}) fs::create_directories(path(d));
  for (const std::string& f : {"Apps/caf" + kE, std::string("MENU/kestro"),
                              std::string("MENU/kestro2"), std::string("DOS/sh")}) {
    write_file(f, "#!/bin/sh\n");
    fs::permissions(path(f), fs::perms::owner_exec, fs::perm_options::add);
  }
  m().key(keys::kAltA).keys("Caf\x82 time\r").keys("caf\x82\r").keys("menu.bat\r");
  run();
  const std::string file = read_file("menu.mnu");
  // The new choice stands under the page line it belongs to, before the choice already there.
  EXPECT_EQ(file.find("1F\n~Men\xC3\xBC\n:Caf" + kE + " time\n\\echo off\n"), 0u) << file;
  EXPECT_NE(file.find("\n\\cd\\Apps\n\\./caf" + kE + "\n\\menu.bat\n:Old\n"), std::string::npos)
      << file;
}

KESTRO_BOTH_PROGRAMS(Utf8MenuFile);

}  // namespace
}  // namespace kestro
