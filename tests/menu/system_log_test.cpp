// What the system's log and standard error hear: a choice run, a refused password and a refused
// answer, a menu or settings file that cannot be read; never what was typed.
#include <filesystem>
#include <string>

#include "platform/memory/memory_machine.h"
#include "platform/memory/memory_system_log.h"
#include "runner_fixture.h"
#include "shell/settings.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;
using platform::LogFacility;
using platform::LogPriority;

// The binding holds on to log_, so log_ must stay declared before binding_: members are built in
// order and destroyed in reverse, and the log then outlives its binding.
class SystemLogTest : public RunnerTest {
 protected:
  platform::MemorySystemLog log_{"kestro", "ann"};
  platform::SystemLogBinding binding_{log_};

  // The size check is an ASSERT because entries()[0] must not be read from an empty log. It leaves
  // only this helper, so the calling test still runs its remaining lines.
  void expect_one(LogFacility facility, LogPriority priority, const std::string& text) {
    ASSERT_EQ(log_.entries().size(), 1u);
    EXPECT_EQ(log_.entries()[0].facility, facility);
    EXPECT_EQ(log_.entries()[0].priority, priority);
    EXPECT_EQ(log_.entries()[0].text, text);
  }
};

// Page index 0 holds an open choice and page index 1 one behind a password line, so one menu
// serves both the plain run and the refusal.
constexpr const char* kLocked =
    "~Office\n:Letters\n\\echo letters\n~Tools\n:Disk check\n%open sesame\n\\echo checked\n!\n";

// run_choice counts pages from 0 and the log from 1: run_choice(0, 0) is logged as page 1,
// run_choice(1, 0) as page 2.
TEST_F(SystemLogTest, AChoiceRunNamesMenuPageChoiceAndUser) {
  load(kLocked, "office.mnu");
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  expect_one(LogFacility::user, LogPriority::info,
             "ran choice \"Letters\" on page 1 of menu file office.mnu, user ann");
  EXPECT_EQ(log_.errors(), "");
}

TEST_F(SystemLogTest, ARefusedPasswordGoesToTheAuthorisationLogWithoutTheTypedText) {
  load(kLocked, "office.mnu");
  m().keys("guess one").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(1, 0), 1);
  expect_one(LogFacility::authpriv, LogPriority::notice,
             "refused a wrong password for choice \"Disk check\" on page 2 of menu file "
             "office.mnu, user ann");
  // The right one runs the choice, and the log holds neither password.
  reset_globals();
  // The fixture's log_ is not replaced here, so the refusal stays at index 0 and the successful
  // run is added at index 1.
  use_machine(false);
  load(kLocked, "office.mnu");
  m().keys("open sesame").key(keys::kEnter);
  EXPECT_EQ(menu::run_choice(1, 0), 0);
  ASSERT_EQ(log_.entries().size(), 2u);
  EXPECT_EQ(log_.entries()[1].text,
            "ran choice \"Disk check\" on page 2 of menu file office.mnu, user ann");
  // Each search uses one word of a password, so an entry that quoted only part of the typed text
  // would fail too.
  for (const platform::LogEntry& entry : log_.entries()) {
    EXPECT_EQ(entry.text.find("guess"), std::string::npos);
    EXPECT_EQ(entry.text.find("sesame"), std::string::npos);
  }
}

// The answer would land inside the arithmetic $((%1)), where "1; touch x" is no number. The
// refusal returns 1 like a wrong password, but goes to the user facility instead of authpriv.
TEST_F(SystemLogTest, ARefusedAnswerIsANotice) {
  load("~M\n:Count\n\\echo $((%1))\n!\n", "count.mnu");
  give_answer(1, "1; touch x", true);
  m().keys(" ");
  EXPECT_EQ(menu::run_choice(0, 0), 1);
  expect_one(LogFacility::user, LogPriority::notice,
             "refused an answer that cannot go safely into a command line for choice \"Count\" "
             "on page 1 of menu file count.mnu, user ann");
}

// The screen keeps its message; standard error and the log get the system's reason.
TEST_F(SystemLogTest, AnUnreadableMenuFileEndsWithTheSystemsReason) {
  struct Case {
    const char* name;
    bool directory;
    const char* reason;
  } const cases[] = {
      {"nosuch.mnu", false, "No such file or directory"},
      {"folder.mnu", true, "Is a directory"},
  };
  for (const Case& c : cases) {
    // Each case binds a log of its own over the fixture's, so the count starts at zero every
    // round. The name kestro2 in the expected error line shows that this inner log was the one
    // written to.
    platform::MemorySystemLog log("kestro2", "ann");
    const platform::SystemLogBinding bound(log);
    use_machine(false);
    // A directory under the menu's name exists but cannot be read as a file, which gives a
    // different system reason from a missing name.
    if (c.directory) std::filesystem::create_directory(path(c.name));
    std::strcpy(menu::menu_file_name, c.name);
    EXPECT_THROW(menu::load_menu(kDefaultDescription), platform::ProgramExit);
    EXPECT_EQ(m().printed(), std::string("\n\n\n\a\aKestro: Unable to Read ") + c.name + "\n\n\n");
    EXPECT_EQ(log.errors(), std::string("kestro2: ") + c.name + ": " + c.reason + "\n");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].priority, LogPriority::err);
    EXPECT_EQ(log.entries()[0].text, std::string("menu file ") + c.name + ": " + c.reason);
  }
}

// The first read finds no file and must log nothing; the second finds a directory of that name.
// Both leave the blackout time at the value for a missing file.
TEST_F(SystemLogTest, ASettingsFileThatIsThereButCannotBeReadIsAnError) {
  shell::reset_settings();
  shell::read_settings();
  EXPECT_TRUE(log_.entries().empty()) << "a missing file is no error";
  std::filesystem::create_directory(path(shell::kSettingsFile));
  shell::read_settings();
  expect_one(LogFacility::user, LogPriority::err, "settings file kestro.mcf: Is a directory");
  EXPECT_EQ(log_.errors(), "") << "the menu goes on";
  EXPECT_EQ(shell::settings.blackout_minutes, shell::kMissingFileMinutes);
}

}  // namespace
}  // namespace kestro::testing
