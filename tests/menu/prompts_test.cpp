/*
 * Drives the prompt screen of a choice: ] question lines, [ fields to type in and [[ pick lists,
 * whose answers replace %1 to %9 in the batch lines. Each test loads a menu and queues keys, with
 * then() steps between them that look at the screen while run_choice is still waiting for the next
 * key. Enter ends a field or a list, so the queue needs one for each answer the body asks for. The
 * text of kt.bat then shows which answers were stored.
 */
#include <string>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "runner_fixture.h"
#include "support/screen_picture.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;

class Prompts : public RunnerTest {};

TEST_F(Prompts, BlockOfPromptsFieldAndPickListShowsItsRowsAndFillsTwoAnswers) {
  load(std::string(kColours) +
       "~M\n:Copy\n]Copy which file?\n[\n]To which drive?\n[[A:\n[[B:\n[[C:\n\\copy %1 %2\n!\n");
  std::vector<std::string> screens;
  std::string attrs_first, attrs_moved;
  m().keys("report.txt").key(keys::kEnter);
  // Rows 4 to 6 hold the three drives. The third column lies one past their two characters, where
  // a highlight that is too wide would show.
  m().then([&] { attrs_first = m().region_attrs(1, 4, 3, 3); });
  m().key(keys::kDown);
  m().then([&] {
    attrs_moved = m().region_attrs(1, 4, 3, 3);
    EXPECT_SCREEN(m(), 1, 1, {"Copy which file?", "-=*>report.txt", "To which drive?", "A:  ",
                              "B:  ", "C:  ", "    "});
  });
  m().key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "copy report.txt B:\n");
  // The highlight covers the item's own characters only.
  EXPECT_EQ(attrs_first, "78 78 07\n1A 1A 07\n1A 1A 07");
  EXPECT_EQ(attrs_moved, "1A 1A 07\n78 78 07\n1A 1A 07");
  // The field line itself goes after the answer, invisible.
  EXPECT_EQ(m().attr_at(15, 2), 0x00);
}

struct PickCase {
  const char* name;
  std::vector<uint16_t> moves;  // keys before Enter
  const char* chosen;
};

// The highlight starts on "one", so three Downs go through two and three and back to one. Down and
// Up have the scan codes 50h and 48h, which are also the characters P and H, and a letter followed
// by one of these moves the same way. With x and then y nothing moves.
const PickCase kPicks[] = {
    {"Enter takes the first", {}, "one"},
    {"Down", {keys::kDown}, "two"},
    {"Down past the last wraps to the first", {keys::kDown, keys::kDown, keys::kDown}, "one"},
    {"Up on the first wraps to the last", {keys::kUp}, "three"},
    {"Space and Tab move down", {platform::char_key(' '), keys::kTab}, "three"},
    {"Shift-Tab and Left move up", {keys::kShiftTab, keys::kLeft}, "two"},
    {"Right moves down", {keys::kRight}, "two"},
    {"letter then P moves down", {platform::char_key('x'), platform::char_key('P')}, "two"},
    {"letter then H moves up", {platform::char_key('x'), platform::char_key('H')}, "three"},
    {"letter then another letter does nothing", {platform::char_key('x'), platform::char_key('y')},
     "one"},
    {"other extended key does nothing", {keys::kHome}, "one"},
};

TEST_F(Prompts, PickListMovesAndWraps) {
  for (const PickCase& c : kPicks) {
    reset_globals();
    use_machine(false);
    load(std::string(kColours) + "~M\n:A\n]Pick\n[[one\n[[two\n[[three\n\\echo %1\n!\n");
    for (uint16_t k : c.moves) m().key(k);
    m().key(keys::kEnter);
    EXPECT_EQ(menu::run_choice(0, 0), 0) << c.name;
    EXPECT_EQ(kt_bat(), std::string("echo ") + c.chosen + "\n") << c.name;
  }
}

// The first list's answer is stored as soon as Enter takes it and Esc does not clear it, so
// answers can hold text from an abandoned run. The batch line comes after both lists and is not
// reached.
TEST_F(Prompts, EscInAPickListAbandonsTheChoiceAndKeepsTheAnswersSoFar) {
  load(std::string(kColours) + "~M\n:A\n]One\n[[first\n]Two\n[[x\n[[y\n\\echo %1\n!\n");
  m().key(keys::kEnter).key(keys::kEsc);
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_EQ(kt_bat(), "");
  EXPECT_EQ(menu::menu_file, nullptr);
  EXPECT_STREQ(menu::answers[0], "first");
}

// A field stays open after Esc, where a pick list would give up the choice, so "ab" still becomes
// the whole answer.
TEST_F(Prompts, EscInAFieldDoesNotAbandon) {
  load("~M\n:A\n]Name\n[\n\\echo %1\n!\n");
  m().key(keys::kEsc).keys("ab").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo ab\n");
  EXPECT_EQ(m().bells(), 1);  // Esc is a control character, which the field refuses
}

// Thirty questions and three items need 33 rows, so nine scroll off the top. The items land on
// rows 22 to 24 and row 25 stays blank.
TEST_F(Prompts, FullScreenScrollsSoThatTheListEndsOnRow24) {
  std::string menu = std::string(kColours) + "~M\n:A\n";
  for (int i = 1; i <= 30; ++i) menu += "]line " + std::to_string(i) + "\n";
  menu += "[[red\n[[green\n[[blue\n\\echo %1\n!\n";
  load(menu);
  m().then([&] {
    EXPECT_SCREEN(m(), 1, 20, {"line 29", "line 30", "red  ", "green", "blue ", "     "});
    EXPECT_EQ(m().attr_at(1, 22), 0x78);
  });
  m().key(keys::kUp);
  // Up from "red" wraps to "blue", so the highlight has to use the rows as they are after the
  // scrolling.
  m().then([&] { EXPECT_EQ(m().attr_at(1, 24), 0x78); });
  m().key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo blue\n");
}

// A field may use row 25, unlike the end of a pick list. The second field scrolls the first one up
// to row 24 with its answer still showing.
TEST_F(Prompts, FieldAtTheFootOfAFullScreenStaysOnTheScreen) {
  std::string menu = "~M\n:A\n";
  for (int i = 1; i <= 30; ++i) menu += "]line " + std::to_string(i) + "\n";
  menu += "[\n[\n\\echo %1 %2\n!\n";
  load(menu);
  m().keys("a").key(keys::kEnter);
  m().then([&] { EXPECT_SCREEN(m(), 1, 24, {"-=*>a", "-=*> "}); });
  m().keys("b").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo a b\n");
}

// There are nine answer slots, and each answer after the ninth overwrites the last one. v9, v10
// and v11 all go there in turn, so %9 gives v11 while %8 still gives v8.
TEST_F(Prompts, MoreThanNineAnswersAllGoIntoTheNinth) {
  std::string menu = "~M\n:A\n";
  for (int i = 1; i <= 11; ++i) menu += "]q\n[[v" + std::to_string(i) + "\n";
  menu += "\\echo %1 %8 %9\n!\n";
  load(menu);
  for (int i = 0; i < 11; ++i) m().key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo v1 v8 v11\n");
}

// The question is on row 1 and the nine kept items are on rows 2 to 10. Nine Downs come back to
// item1, where a list of ten would have stopped on item10.
TEST_F(Prompts, LongPickListKeepsNineItemsCutTo49Characters) {
  std::string menu = std::string(kColours) + "~M\n:A\n]Pick\n";
  for (int i = 1; i <= 11; ++i) menu += "[[item" + std::to_string(i) + "\n";
  menu += "[[" + std::string(60, 'z') + "\n";
  menu += "\\echo %1\n!\n";
  load(menu);
  for (int i = 0; i < 9; ++i) m().key(keys::kDown);  // nine items shown: back to the first
  m().key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo item1\n");
  EXPECT_EQ(m().row_text(11).substr(0, 6), "      ");  // the tenth item is not shown

  reset_globals();
  use_machine(false);
  // The long item is now the only one, so Enter takes it and shows the cut: 49 of its 60
  // characters reach kt.bat.
  load(std::string(kColours) + "~M\n:A\n]Pick\n[[" + std::string(60, 'z') + "\n\\echo %1\n!\n");
  m().key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo " + std::string(49, 'z') + "\n");
}

// The [[ without text closes the list, so Down from "one" wraps straight back to "one" and "three"
// cannot be reached.
TEST_F(Prompts, EmptyPickItemEndsTheListAsShown) {
  load(std::string(kColours) + "~M\n:A\n]Pick\n[[one\n[[\n[[three\n\\echo %1\n!\n");
  m().key(keys::kDown).key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo one\n");

  // With nothing shown, moving either way stays on the empty first item.
  for (uint16_t move : {keys::kUp, keys::kDown}) {
    reset_globals();
    use_machine(false);
    load(std::string(kColours) + "~M\n:A\n]Pick\n[[\n[[two\n\\echo [%1]\n!\n");
    m().key(move).key(move).key(keys::kEnter);
    EXPECT_EQ(menu::run_choice(0, 0), 0);
    EXPECT_EQ(kt_bat(), "echo []\n");
  }
}

// The three menus stop after a question, a pick item and a field mark, with no newline at the end.
// The end of the file counts as the end of the body, which gives result 0 with nothing to run.
TEST_F(Prompts, FileEndingInsideAPromptBlockEndsTheBody) {
  const char* const menus[] = {
      "~M\n:A\n]Question",
      "~M\n:A\n]Question\n[[x\n[[y",
      "~M\n:A\n]Question\n[",
  };
  for (const char* menu : menus) {
    reset_globals();
    use_machine(false);
    load(menu);
    m().key(keys::kEnter);
    EXPECT_EQ(menu::run_choice(0, 0), 0) << menu;
    EXPECT_EQ(kt_bat(), "") << menu;
  }
}

// Both blocks store into the first slot. The first echo line still gets "first" because it is
// written before the second block asks its question.
TEST_F(Prompts, SecondBlockAfterBatchLinesNumbersItsAnswersFromOne) {
  load("~M\n:A\n]a\n[[first\n\\echo %1\n]b\n[[second\n\\echo %1\n!\n");
  m().key(keys::kEnter).key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo first\necho second\n");
}

}  // namespace
}  // namespace kestro::testing
