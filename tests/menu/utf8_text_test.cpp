// Menu files in UTF-8 and in DOS's code page 437: titles, prompts, pick items and passwords read
// as the user wrote them, answers and pick items sent on in UTF-8, batch lines and file names
// passed byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/batch/batch_translation.h"
#include "platform/memory/memory_machine.h"
#include "menu/menu_check.h"
#include "runner_fixture.h"
#include "support/screen_picture.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;
using menu::menu_model;

// é, ü, and two characters that code page 437 does not have.
const std::string kE = "\xC3\xA9";
const std::string kU = "\xC3\xBC";
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";

// The count is in copies of the text, not bytes: repeated(kE, 62) is 62 characters but 124 bytes.
// The tests of length limits rest on that difference.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Besides what RunnerTest offers, this fixture can run the written batch in a real shell, which
// shows that quoting and encoding survive the shell's own reading.
class Utf8Text : public RunnerTest {
 protected:
  // What kt.bat makes the shell print, run as the command interpreter runs it.
  std::string run_kt_bat() {
    write_file("kt.sh", platform::translate_batch(kt_bat(), platform::drive_table(), ""));
    // The quotes keep a directory name with spaces whole. Errors are joined to the output so that
    // a shell complaint spoils the comparison, and the empty input keeps a command from waiting on
    // the test's own input.
    const std::string command = "cd '" + dir().string() + "' && sh kt.sh 2>&1 </dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char chunk[256];
    // fread does not end the chunk with a zero byte, so exactly n bytes are appended; a count of 0
    // ends the loop.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
    pclose(p);
    return out;
  }
};

// The model holds titles in code page 437, one byte a character: ü is 81, é is 82 and à is 85 in
// hexadecimal. Both files must therefore end in the same bytes, whichever encoding they came in.
TEST_F(Utf8Text, TitlesOfAUtf8FileAndOfADosFileReadAlike) {
  const std::string utf8 = "~Men" + kU + "\n:Caf" + kE + "\n?D" + kE + "j\xC3\xA0 vu\n!\n";
  const std::string dos = "~Men\x81\n:Caf\x82\n?D\x82j\x85 vu\n!\n";
  for (const std::string& file : {utf8, dos}) {
    reset_globals();
    load(file);
    EXPECT_STREQ(menu_model.page_title[0], "Men\x81");
    EXPECT_STREQ(menu_model.choice_title[0][0], "Caf\x82");
    EXPECT_STREQ(menu_model.choice_description[0][0], "D\x82j\x85 vu");
  }
  // One byte that is no UTF-8 makes the whole file a DOS file, its titles read byte for byte.
  load("~Men" + kU + "\n:Caf" + kE + "\n?\x82\n!\n");
  // The lone byte 82 stands in the description, yet it changes how the page title is read: ü keeps
  // its two UTF-8 bytes instead of becoming 81.
  EXPECT_STREQ(menu_model.page_title[0], ("Men" + kU).c_str());
  // A character the screen does not have shows as "?".
  load("~" + kJapanese + " menu\n:A\n!\n");
  EXPECT_STREQ(menu_model.page_title[0], "?? menu");
}

// Each title is one character over its limit: 62 against 61, 53 against 52 and 71 against 70. A
// cut by bytes would keep only about half of the letters, since each é takes two bytes in the
// file.
TEST_F(Utf8Text, TitlesAreCutByCharactersNotBytes) {
  load("~" + repeated(kE, 62) + "\n:" + repeated(kE, 53) + "\n?" + repeated(kE, 71) + "\n!\n");
  EXPECT_EQ(std::string(menu_model.page_title[0]), std::string(61, '\x82'));
  EXPECT_EQ(std::string(menu_model.choice_title[0][0]), std::string(52, '\x82'));
  EXPECT_EQ(std::string(menu_model.choice_description[0][0]), std::string(70, '\x82'));
  // A title of 61 accented letters is a line of 123 bytes: no piece of it is read as a line.
  load("~" + repeated(kE, 61) + "\n:Only\n!\n");
  // last_page is an index, so 0 means that one page was loaded.
  EXPECT_EQ(menu::last_page, 0);
  EXPECT_STREQ(menu_model.choice_title[0][0], "Only");
}

// The wanted choice is the second one, so its accented title has to be told from the one before it
// in either encoding. The batch line is not converted as titles are: in the DOS file the bytes 82
// and FF reach kt.bat unchanged.
TEST_F(Utf8Text, TheRunnerFindsAnAccentedTitleAndPassesBatchLinesByteForByte) {
  const struct Case {
    const char* name;
    std::string menu;
    std::string kt_bat;
  } cases[] = {
      {"UTF-8", "~M\n:Th" + kE + "\n\\echo 1\n:Caf" + kE + "\n\\cat " + kJapanese + ".txt\n!\n",
       "cat " + kJapanese + ".txt\n"},
      {"DOS", "~M\n:Th\x82\n\\echo 1\n:Caf\x82\n\\cat \x82\xFF.txt\n!\n", "cat \x82\xFF.txt\n"},
  };
  for (const Case& c : cases) {
    reset_globals();
    load(c.menu);
    EXPECT_EQ(menu::run_choice(0, 1), 0) << c.name;
    EXPECT_EQ(kt_bat(), c.kt_bat) << c.name;
  }
}

TEST_F(Utf8Text, ATypedAccentReachesTheCommandInUtf8) {
  load("~M\n:A\n]Your name?\n[\n\\printf '%s' %1 \"%1\" '%1'\n!\n");
  // The screen check is queued between the typing and Enter, so it sees the answer while the field
  // is still open. The field takes the byte 82 and the picture gives it back as UTF-8.
  m().keys("caf\x82").then([&] { EXPECT_SCREEN(m(), 1, 2, {"-=*>caf\xC3\xA9"}); });
  m().key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "printf '%s' caf" + kE + " \"caf" + kE + "\" 'caf" + kE + "'\n");
  // printf uses its format again for each further argument, so the bare, the double-quoted and the
  // single-quoted answer print as three copies with nothing between them.
  EXPECT_EQ(run_kt_bat(), repeated("caf" + kE, 3));
}

TEST_F(Utf8Text, PickItemsShowInCodePage437AndGoOnAsTheFileHoldsThem) {
  const struct Case {
    const char* name;
    std::string items;
    int downs;
    std::string shown;
    std::string kt_bat;
  } cases[] = {
      {"an accent in a UTF-8 file", "[[Caf" + kE + "\n[[x\n", 0, "Caf\xC3\xA9", "Caf" + kE},
      {"a character the screen lacks", "[[x\n[[" + kJapanese + ".txt\n", 1, "??.txt",
       kJapanese + ".txt"},
      {"an accent in a DOS file", "[[Caf\x82\n[[x\n", 0, "Caf\xC3\xA9", "Caf" + kE},
      {"cut at 49 characters", "[[" + repeated(kE, 60) + "\n", 0, repeated("\xC3\xA9", 49),
       repeated(kE, 49)},
  };
  for (const Case& c : cases) {
    reset_globals();
    use_machine(false);
    load(std::string(kColours) + "~M\n:A\n]Which?\n" + c.items + "\\echo %1\n!\n");
    for (int i = 0; i < c.downs; ++i) m().key(keys::kDown);
    // The prompt takes row 1 and the items start at row 2, so an item reached with one Down is
    // looked for in row 3.
    m().then([&] { EXPECT_SCREEN(m(), 1, 2 + c.downs, {c.shown}) << c.name; });
    m().key(keys::kEnter);
    EXPECT_EQ(menu::run_choice(0, 0), 0) << c.name;
    EXPECT_EQ(kt_bat(), "echo " + c.kt_bat + "\n") << c.name;
  }
}

// One prompt mixes letters the screen has with two it lacks: only the latter turn into question
// marks. The single pick item gives Enter something to choose.
TEST_F(Utf8Text, APromptLineShowsAsWritten) {
  load("~M\n:A\n]Caf" + kE + " or th" + kE + "? " + kJapanese + "\n[[x\n\\echo %1\n!\n");
  m().then([&] { EXPECT_SCREEN(m(), 1, 1, {"Café or thé? ??"}); });
  m().key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
}

// The result 1 asks for the next menu to be loaded, with its name left in menu_file_name. That
// name keeps the two UTF-8 bytes of ü; turned into 81, as a title would be, it would name another
// file.
TEST_F(Utf8Text, AChainLineNamesTheFileByteForByte) {
  load("~M\n:A\n>men" + kU + ".mnu\n!\n");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_EQ(std::string(menu::menu_file_name), "men" + kU + ".mnu");
}

TEST_F(Utf8Text, APasswordComparesAsTheUserReadsIt) {
  const struct Case {
    const char* name;
    std::string password_line;
    std::string typed;  // code page 437, as the field holds it
    bool opens;
  } cases[] = {
      {"UTF-8 file, café typed", "%caf" + kE + "\n", "caf\x82", true},
      {"DOS file, café typed", "%caf\x82\n", "caf\x82", true},
      {"a wrong accent", "%caf" + kE + "\n", "caf\x8A", false},
      {"no accent", "%caf" + kE + "\n", "cafe", false},
      {"DOS file, no accent", "%caf\x82\n", "cafe", false},
      {"a character the screen lacks is not a question mark", "%" + kJapanese + "\n", "??", false},
      {"a question mark is one", "%??\n", "??", true},
  };
  for (const Case& c : cases) {
    reset_globals();
    use_machine(false);
    load("~M\n:A\n" + c.password_line + "\\echo run\n!\n");
    m().keys(c.typed).key(keys::kEnter);
    // A refusal is checked twice: by the result 1 and by an empty kt.bat, so that no command was
    // written.
    EXPECT_EQ(menu::run_choice(0, 0), c.opens ? 0 : 1) << c.name;
    EXPECT_EQ(kt_bat(), c.opens ? "echo run\n" : "") << c.name;
  }
}

// The page title has exactly the 61 characters allowed, though 122 bytes, and must bring no
// message. The choice title is one over its limit of 52, so one report is expected; a count by
// bytes would complain about both.
TEST_F(Utf8Text, TheMenuCheckerCountsCharactersAsTheMenuDoes) {
  write_file("check.mnu", "~" + repeated(kE, 61) + "\n:" + repeated(kE, 53) +
                              "\n\\kestro check.mnu\n!\n");
  std::vector<menu::CheckReport> reports;
  menu::check_menu_file("check.mnu", reports);
  std::vector<std::string> messages;
  for (const menu::CheckReport& r : reports) messages.push_back(r.message);
  EXPECT_EQ(messages,
            std::vector<std::string>{"choice title longer than 52 characters: it is cut to 52"});
  // The runner finds the title the checker takes from the model.
  std::vector<menu::FollowedChoice> choices;
  // The title in the model is already cut to 52 characters while the file's line has 53, so the
  // search must allow for the cut to find the choice and its batch line.
  ASSERT_TRUE(menu::follow_menu_choices("check.mnu", choices));
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].body_line, 2);
  EXPECT_EQ(choices[0].batch, "kestro check.mnu\n");
}

}  // namespace
}  // namespace kestro::testing
