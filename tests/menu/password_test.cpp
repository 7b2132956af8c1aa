/*
 * Runs choices whose body holds % lines and checks when a typed answer lets the run go on. Each
 * test loads a menu, queues its keystrokes on the in-memory machine and only then calls
 * run_choice(0, 0), which takes them from that queue. The return value, the text of kt.bat and
 * menu_file show the outcome. Since the menu state is global, a second run in the same test first
 * resets it and starts a fresh machine.
 */
#include <string>

#include "platform/memory/memory_machine.h"
#include "runner_fixture.h"
#include "support/screen_picture.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;

class Passwords : public RunnerTest {};

struct PasswordCase {
  const char* name;
  const char* password_lines;
  const char* typed;
  bool opens;
};

// The rows pin a comparison of whole strings against each password in the list: xsecret, mysecrets
// and secre rule out a match on the end, the middle or the beginning. A lone % is a password of
// length zero, so Enter by itself opens it.
const PasswordCase kAnswers[] = {
    {"exact answer", "%secret\n", "secret", true},
    {"second of two passwords", "%alpha\n%beta\n", "beta", true},
    {"first of two passwords", "%alpha\n%beta\n", "alpha", true},
    {"neither of two", "%alpha\n%beta\n", "gamma", false},
    {"letter case counts", "%secret\n", "Secret", false},
    {"extra characters in front do not open", "%secret\n", "xsecret", false},
    {"containing the password does not open", "%secret\n", "mysecrets", false},
    {"a part of the password does not open", "%secret\n", "secre", false},
    {"trailing blanks belong to the password", "%pass  \n", "pass  ", true},
    {"trailing blanks must be typed", "%pass  \n", "pass", false},
    {"empty password opens only an empty answer", "%\n", "", true},
    {"empty password refuses any other", "%\n", "anything", false},
    {"empty answer refused by a real password", "%secret\n", "", false},
};

TEST_F(Passwords, OpensTheChoiceOnlyOnAnExactMatch) {
  for (const PasswordCase& c : kAnswers) {
    reset_globals();
    use_machine(false);
    load(std::string("~M\n:A\n") + c.password_lines + "\\echo run\n!\n");
    m().keys(c.typed).key(keys::kEnter);
    const uint8_t result = menu::run_choice(0, 0);
    EXPECT_EQ(result, c.opens ? 0 : 1) << c.name;
    EXPECT_EQ(kt_bat(), c.opens ? "echo run\n" : "") << c.name;
    if (!c.opens) {
      EXPECT_EQ(menu::menu_file, nullptr) << c.name;
    }
  }
}

// The password has no newline after it, so code that cut off a last character unseen would compare
// with "ope".
TEST_F(Passwords, LastLineOfTheFileWithoutANewlineMatchesOnlyItself) {
  load("~M\n:A\n%open");
  m().keys("xopenx").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 1);

  reset_globals();
  use_machine(false);
  load("~M\n:A\n%open");
  m().keys("open").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);  // the file ends after the passwords: nothing to run
  EXPECT_EQ(kt_bat(), "");
}

TEST_F(Passwords, ScreenShowsNothingButThePromptWhileTheAnswerIsTyped) {
  load("~M\n:A\n%secret\n\\echo run\n!\n");
  m().keys("secr");
  // This step runs inside run_choice, after the fourth letter and before "et".
  m().then([&] {
    EXPECT_WHOLE_SCREEN(m(), {"", "", "", "", "", "", "", "", "", "", "", "Password:"});
    // "Password:" takes columns 1 to 9, so the four letters belong in columns 10 to 13, where
    // attribute 00h is black on black.
    for (int col = 10; col < 14; ++col) EXPECT_EQ(m().attr_at(col, 12), 0x00);
    EXPECT_TRUE(m().cursor_visible());
  });
  m().keys("et").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_FALSE(m().cursor_visible());
}

// Result 0 says that the body ended normally, not that it gave anything to run.
TEST_F(Passwords, PromptLineAfterThePasswordsEndsTheBody) {
  load("~M\n:A\n%pw\n]Which?\n[[x\n\\echo %1\n!\n");
  m().keys("pw").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "");
}

TEST_F(Passwords, PasswordAfterPromptsIsAskedAndTheBatchLinesFollow) {
  load("~M\n:A\n]Which?\n[[x\n%pw\n\\echo %1\n!\n");
  m().key(keys::kEnter).keys("pw").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo x\n");
}

// "pw" matches the first password, so %other has to be passed over before the chain line is
// reached.
TEST_F(Passwords, ChainLineAfterAnAcceptedPasswordSwitchesTheMenu) {
  load("~M\n:A\n%pw\n%other\n>second.mnu\n!\n");
  m().keys("pw").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  EXPECT_STREQ(menu::menu_file_name, "second.mnu");
}

TEST_F(Passwords, FileEndingInsideThePasswordListEndsTheBody) {
  load("~M\n:A\n%one\n%two\n");
  m().keys("one").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "");

  reset_globals();
  use_machine(false);
  load("~M\n:A\n%one\n%two\n");
  m().keys("three").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(0, 0), 1);
}

}  // namespace
}  // namespace kestro::testing
