#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/batch/batch_translation.h"
#include "platform/dos/dos_files.h"
#include "platform/memory/memory_machine.h"
#include "menu/runner.h"
#include "runner_fixture.h"
#include "shell/variant.h"

namespace kestro::testing {
namespace {

using platform::char_key;
using platform::keys::kEnter;

// page and choice count from 0 in the loaded menu, not in the file, where page lines without a
// choice may stand between.
struct BodyCase {
  const char* name;
  const char* menu;
  int page, choice;
  const char* kt_bat;
  uint8_t result;
};

// Menus used by several rows.
constexpr const char* kTwoWords =
    "~Main\n:Word processor\n\\wp\n:Word\n\\word\n!\n";
// The titles are equal, so only the page tells the two bodies apart.
constexpr const char* kSameTitle =
    "~One\n:Exit to DOS\n\\echo one\n~Two\n:Exit to DOS\n\\echo two\n!\n";
// The loaded pages are One, Two and Three, numbered 0 to 2. Counting every ~ line would make page
// 2 the second "Exit" too early and write "echo two" for it.
constexpr const char* kEmptyPageBefore =
    "~One\n:Start\n\\echo one\n~Dropped\n~Two\n:Exit\n\\echo two\n~Three\n:Exit\n\\echo three\n!\n";

const BodyCase kBodies[] = {
    {"batch lines in file order", "~Main\n:Copy\n\\cd\\wp\n\\wp\n\\cd\\\n!\n", 0, 0,
     "cd\\wp\nwp\ncd\\\n", 0},
    {"percent before anything but a digit", "~M\n:A\n\\echo 100%%\n\\echo %x\n!\n", 0, 0,
     "echo 100%%\necho %x\n", 0},
    {"answer without a prompt block is empty", "~M\n:A\n\\copy %1 a:\n!\n", 0, 0, "copy  a:\n", 0},
    {"found by a longer title", kTwoWords, 0, 1, "wp\n", 0},
    {"same title on the second page", kSameTitle, 1, 0, "echo two\n", 0},
    {"same title on the first page", kSameTitle, 0, 0, "echo one\n", 0},
    // A page line without a choice is no page of the menu, for the runner as for the loader.
    {"page after a dropped page", kEmptyPageBefore, 2, 0, "echo three\n", 0},
    {"page just after a dropped page", kEmptyPageBefore, 1, 0, "echo two\n", 0},
    {"dropped first page", "~Empty\n~A\n:Exit\n\\echo A1\n~B\n:Exit\n\\echo B1\n!\n", 1, 0,
     "echo B1\n", 0},
    {"percent at the end of a line joins the next",
     "~M\n:A\n\\echo a%\n\\echo b\n\\echo c\n!\n", 0, 0, "echo a%\n\\echo b\necho c\n", 0},
    {"chain line after batch lines", "~M\n:A\n\\echo a\n>Other.MNU\n\\echo b\n!\n", 0, 0,
     "echo a\n", 1},
    {"empty body", "~M\n:A\n:B\n\\echo b\n!\n", 0, 0, "", 0},
    {"body without an end line", "~M\n:A\n\\echo y\n\\echo z", 0, 0, "echo y\necho z\n", 0},
    {"empty choice slot is not found", "~M\n:A\n\\echo a\n!\n", 0, 3, "", 0},
    {"comments, descriptions and schedules are skipped",
     "~M\n:A\n,note\n\\echo 1\n?About A\n@7 08:00:00\n\\echo 2\n!\n", 0, 0, "echo 1\necho 2\n", 0},
    {"end line, page line and choice line end the body",
     "~M\n:A\n\\echo a\n~N\n\\echo n\n:B\n\\echo b\n!\n", 0, 0, "echo a\n", 0},
    {"other line ends the body and the search goes on",
     "~M\n:A\n\\echo 1\n\n\\echo 2\n:A again\n\\echo 3\n!\n", 0, 0, "echo 1\necho 3\n", 0},
};

class RunChoice : public RunnerTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(RunChoice, WritesTheBodyIntoKtBat) {
  const BodyCase& c = GetParam();
  load(c.menu);
  EXPECT_EQ(menu::run_choice(static_cast<int8_t>(c.page), static_cast<int8_t>(c.choice)), c.result);
  EXPECT_EQ(kt_bat(), c.kt_bat);
}

INSTANTIATE_TEST_SUITE_P(Bodies, RunChoice, ::testing::ValuesIn(kBodies),
                         [](const auto& param_info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and they must be unique, so two rows may not differ in punctuation
                           // alone. The cast is needed because isalnum is undefined for negative
                           // values.
                           std::string n = param_info.param.name;
                           for (char& ch : n) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// Only typed answers are candidates for quoting. The picked "a: b:" keeps its blank bare and so
// reaches the command as two arguments.
TEST_F(RunnerTest, PickedAnswerGoesInAsItStandsAndTypedPlainAnswerUnquoted) {
  load("~M\n:Copy\n\\copy %1 %2\n!\n");
  give_answer(1, "report.txt", true);
  give_answer(2, "a: b:", false);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "copy report.txt a: b:\n");
}

// Other.MNU does not exist here: the runner only stores the name and closes the old file, and
// leaves opening the new one to the next load.
TEST_F(RunnerTest, ChainLineSwitchesTheMenuFileAndClosesIt) {
  load("~M\n:A\n>Other.MNU\n!\n");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_STREQ(menu::menu_file_name, "Other.MNU");
  EXPECT_EQ(menu::menu_file, nullptr);
}

TEST_F(RunnerTest, ChainNameOfADeepPathIsKeptWhole) {
  // 45 characters on each side of the slash make a name of 91.
  const std::string name = std::string(45, 'd') + "/" + std::string(45, 'n');
  load("~M\n:A\n>" + name + "\n!\n");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_EQ(std::string(menu::menu_file_name), name);
}

// The line comes to 397 characters: 305 from long_line and twice a blank with a 45-character
// answer. It must arrive as one line, with the next one intact after it.
TEST_F(RunnerTest, BatchLinesGoIntoKtBatWholeHoweverLong) {
  const std::string long_line = "echo " + std::string(300, 'x');
  load("~M\n:A\n\\" + long_line + " %1 %1\n\\echo next\n!\n");
  give_answer(1, std::string(45, 'y'), false);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), long_line + " " + std::string(45, 'y') + " " + std::string(45, 'y') + "\necho next\n");
}

TEST_F(RunnerTest, RefusedAnswerLeavesKtBatEmptyAndShowsWhy) {
  // Text from an earlier run makes the check for an empty kt.bat mean something: neither the old
  // command nor the "echo safe" line before the refused one may remain.
  write_file("kt.bat", "echo previous choice\n");
  load("~M\n:A\n\\echo safe\n\\echo $((%1))\n!\n");
  give_answer(1, "1; touch x", true);
  m().keys(" ");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_EQ(kt_bat(), "");
  EXPECT_EQ(menu::menu_file, nullptr);
  EXPECT_EQ(m().row_text(12).substr(0, 54), "Kestro: An answer cannot go safely into a command line");
}

TEST_F(RunnerTest, NulCharacterInABatchLineRunsNothing) {
  // The length is given because a string made from the bare literal would end at the NUL. It adds
  // up as 6 for the page and choice lines, 11 up to "first", 1 for the NUL, 8 for the rest of that
  // line, 13 for the next and 2 for the end line.
  load(std::string("~M\n:A\n\\echo first\0 hidden\n\\echo second\n!\n", 41));
  m().keys(" ");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_EQ(kt_bat(), "");
  EXPECT_EQ(m().row_text(12).substr(0, 59), "Kestro: A command line of this choice holds a NUL character");
}

TEST_F(RunnerTest, KtBatThatCannotBeCreatedShowsAMessageAndReloads) {
  // A directory of that name cannot be opened for writing, whatever rights the user running the
  // tests has.
  std::filesystem::create_directory(path("kt.bat"));
  load("~M\n:A\n\\echo a\n!\n");
  m().keys("x");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_EQ(m().row_text(12).substr(0, 30), "Kestro: Unable to Write kt.bat");
  EXPECT_EQ(m().row_text(13).substr(0, 23), "Press almost any key...");
  // An empty queue shows that the message waited for a key and took the x.
  EXPECT_EQ(m().steps_left(), 0u);
  EXPECT_EQ(menu::menu_file, nullptr);
}

// Writing through the link would put "echo a" into target, so the link itself has to go and a
// plain file take its place.
TEST_F(RunnerTest, KtBatLeftAsASymbolicLinkIsReplacedNotFollowed) {
  write_file("target", "keep\n");
  std::filesystem::create_symlink(path("target"), path("kt.bat"));
  load("~M\n:A\n\\echo a\n!\n");
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(read_file("target"), "keep\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path("kt.bat")));
  EXPECT_EQ(kt_bat(), "echo a\n");
}

// The three keys the command interpreter reads, as the keyboard buffer hands them out.
std::vector<uint16_t> waiting_keys(platform::Machine& pc) {
  // A PC keyboard buffer holds at most 15 keys, so the limit of 20 is reached only if the buffer
  // does not empty.
  std::vector<uint16_t> words;
  uint16_t word = 0;
  while (words.size() < 20 && pc.take_key(word)) words.push_back(word);
  return words;
}

struct HandOffCase {
  const char* name;
  const shell::Variant* variant;
};

class HandOff : public RunnerTest, public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOff, LeavesExactlyKTEnterInTheKeyboardBufferAndEndsWithCode0) {
  use_variant(*GetParam().variant);
  m().type_ahead("abcdefgh");
  // 20h in the start line switches the cursor off, so the check further down proves that hand_off
  // brought it back.
  m().set_cursor_shape(0x20, 0);
  m().video_memory(platform::kColourSegment)[0] = 'Z';
  try {
    menu::hand_off();
    FAIL() << "hand_off returned";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(m().char_at(1, 1), ' ');  // the mode was set again: screen cleared
  EXPECT_TRUE(m().cursor_visible());
  // The whole buffer is compared, so a leftover from "abcdefgh" before or after the three keys
  // fails the test.
  const std::vector<uint16_t> expected = {char_key('K'), char_key('T'), kEnter};
  EXPECT_EQ(waiting_keys(m()), expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, HandOff,
                         ::testing::Values(HandOffCase{"kestro", &shell::kestro_variant},
                                           HandOffCase{"kestro2", &shell::kestro2_variant}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The buffer's head is kept at 1Ah, its tail at 1Ch, and its first word is at 1Eh. Three keys of
// two bytes fill 1Eh to 23h, so the tail must be 24h. Setting both pointers drops the ten waiting
// keys without reading them.
TEST_F(RunnerTest, KestroWritesTheBiosDataAreaDirectly) {
  m().type_ahead("abcdefghij");
  EXPECT_THROW(menu::hand_off(), platform::ProgramExit);
  EXPECT_EQ(m().bios_word(0x1E), char_key('K'));
  EXPECT_EQ(m().bios_word(0x20), char_key('T'));
  EXPECT_EQ(m().bios_word(0x22), kEnter);
  EXPECT_EQ(m().bios_word(0x1C), 0x24);
  EXPECT_EQ(m().bios_byte(0x1A), 0x1E);
}

// Here the waiting keys are flushed instead, which moves the head on: ten keys of two bytes take
// it from 1Eh to 32h if they began at the start of the buffer.
TEST_F(RunnerTest, Kestro2StoresTheKeysThroughTheKeyboardServiceAfterAFlush) {
  use_variant(shell::kestro2_variant);
  m().type_ahead("abcdefghij");
  const uint16_t head_before = m().bios_word(0x1A);
  EXPECT_THROW(menu::hand_off(), platform::ProgramExit);
  // The keys follow on from where the flush left the head, not from the start of the buffer.
  EXPECT_NE(m().bios_word(0x1A), 0x1E);
  EXPECT_NE(head_before, m().bios_word(0x1A));
  // The head is itself an offset into the BIOS data area, so reading the word it points to gives
  // the next key.
  EXPECT_EQ(m().bios_word(static_cast<uint8_t>(m().bios_word(0x1A))), char_key('K'));
}

}  // namespace
}  // namespace kestro::testing

namespace kestro::testing {
namespace {

struct QuoteCase {
  const char* batch_line;
  const char* answer;
  const char* kt_line;
};

// The exact forms: an answer that needs no quoting goes in unchanged.
const QuoteCase kQuoted[] = {
    {"\\copy %1 a:", "report.txt", "copy report.txt a:\n"},
    {"\\copy %1 a:", "C:/dir/my-file_1.txt", "copy C:/dir/my-file_1.txt a:\n"},
    {"\\grep %1 log", "x; touch injected", "grep 'x; touch injected' log\n"},
    {"\\echo %1", "it's", "echo 'it'\\''s'\n"},
    {"\\echo \"%1\"", "$(x) \"q\"", "echo \"\\$(x) \\\"q\\\"\"\n"},
    {"\\echo '%1'", "a'b c", "echo 'a'\\''b c'\n"},
    {"\\echo %1.", "", "echo .\n"},
    {"\\echo $((%1 + 1))", "41", "echo $((41 + 1))\n"},
};

// The form depends on where %1 stands. Outside quotes an answer that needs it gets single quotes
// of its own, inside double quotes $ and the double quote get a backslash, and inside single
// quotes only a single quote is changed: it closes the string, adds an escaped quote and opens it
// again. So "it's" becomes 'it'\''s', while "report.txt" stays as typed.
TEST_F(RunnerTest, TypedAnswersAreQuotedOnlyWhenTheyNeedIt) {
  for (const QuoteCase& c : kQuoted) {
    reset_globals();
    load(std::string("~M\n:A\n") + c.batch_line + "\n!\n");
    give_answer(1, c.answer, true);
    EXPECT_EQ(menu::run_choice(0, 0), 0);
    EXPECT_EQ(kt_bat(), c.kt_line) << c.batch_line << " with " << c.answer;
  }
}

}  // namespace
}  // namespace kestro::testing
