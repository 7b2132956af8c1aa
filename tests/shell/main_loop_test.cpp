/*
 * Drives the shell's main loop with scripted keys, clock steps and mouse buttons, and checks which
 * actions it calls, what the screen then shows and what the loop returns. The fixture puts
 * recording lambdas into the slots of shell_hooks, and they write to a Calls record through the
 * global calls pointer. A test writes settings and menu, queues the script on m(), calls run(),
 * and only then looks at the record and the screen. Where kestro and kestro2 differ, the
 * expectation branches on is_kestro(). Two tests at the end do without the fixture: a real program
 * start in a process of its own, and the banner's stored form.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "toolkit/video.h"
#include "menu/menu_model.h"
#include "shell/banner.h"
#include "shell/menu_files.h"
#include "shell/settings.h"
#include "shell/shell_harness.h"
#include "shell/shell_state.h"
#include "support/standard_colours.h"

namespace kestro {
namespace {

using testing::kStandardColours;

using platform::keys::kDown;
using platform::keys::kEnter;
using platform::keys::kEsc;
using platform::keys::kF1;
using platform::keys::kPgDn;
using shell::shell_hooks;
using shell::shell_state;

// What the loop asked of the actions in their slots.
struct Calls {
  std::vector<std::pair<int, int>> runs;  // page, choice
  int hand_offs = 0;
  std::vector<int64_t> blackouts;         // calendar seconds at each call
  int helps = 0;
  // 1 asks the loop to load the menu again, so it keeps running through the rest of the script; 0
  // goes ahead, and the loop then calls hand_off.
  uint8_t run_result = 1;
  uint8_t blackout_result = 0;
  // Called from inside the help action, so a test can type keys or let time pass while the loop
  // waits for that action. Left empty, it is skipped.
  std::function<void()> during_help;
};
// The lambdas in the slots capture nothing, so they find the record through this pointer.
// install_hooks sets it and the fixture's destructor clears it, so the hooks must not be called
// once the fixture is gone.
Calls* calls = nullptr;

int64_t calendar() { return platform::machine().clock().calendar_seconds; }

class MainLoopTest : public testing::ShellTest {
 protected:
  MainLoopTest() { install_hooks(); }
  ~MainLoopTest() override { calls = nullptr; }

  // A fresh machine resets every global, the action slots too.
  void fresh_machine(bool monochrome = false) {
    // install_hooks has to come last: the new machine empties the slots, and without it the loop
    // would run with no recording actions. The record in calls_ is kept, so a test that loops over
    // cases clears the part it compares.
    use_machine(monochrome);
    use_variant(*GetParam());
    install_hooks();
  }

  void install_hooks() {
    calls = &calls_;
    shell_hooks.run_choice = [](int8_t page, int8_t choice) -> uint8_t {
      // Kept as int, the two numbers print as numbers when a comparison fails; int8_t would print
      // as a character.
      calls->runs.emplace_back(page, choice);
      return calls->run_result;
    };
    shell_hooks.hand_off = [] { ++calls->hand_offs; };
    shell_hooks.show_blackout = []() -> uint8_t {
      calls->blackouts.push_back(calendar());
      // As the blackout screen does when it ends.
      shell_state.idle_start = static_cast<int32_t>(calendar());
      return calls->blackout_result;
    };
    shell_hooks.show_help = [] {
      ++calls->helps;
      if (calls->during_help) calls->during_help();
    };
  }

  Calls calls_;
};

// One and Two stand on screen rows 8 and 9 with their text from column 20; Three is alone on page
// two. The tests below count on these places.
const std::string kTwoChoices =
    kStandardColours + "~Page one\n:One\n:Two\n~Page two\n:Three\n!\n";

TEST_P(MainLoopTest, LabelKeysRunTheirChoice) {
  // Letters in either case and digits select the same choice, whichever label style is on screen.
  // With two choices on the page, c and 3 are the first labels past the end and start nothing.
  // Enter runs the choice under the bar, which is choice 0 at the start.
  struct Case {
    std::string keys;
    std::vector<std::pair<int, int>> runs;
  } const cases[] = {
      {"b", {{0, 1}}}, {"B", {{0, 1}}}, {"2", {{0, 1}}}, {"a", {{0, 0}}},
      {"1", {{0, 0}}}, {"c", {}},       {"3", {}},       {"i9Iz", {}},
      {"\r", {{0, 0}}},
  };
  for (const Case& c : cases) {
    calls_.runs.clear();
    settings_file(testing::kQuietSettings);
    menu(kTwoChoices);
    m().keys(c.keys).idle();
    run();
    EXPECT_EQ(calls_.runs, c.runs) << '"' << c.keys << '"';
  }
}

// A full page: the labels run to i and 9, and no further.
const std::string kNineChoices = kStandardColours +
                                 "~Full page\n:C1\n:C2\n:C3\n:C4\n:C5\n:C6\n:C7\n:C8\n:C9\n!\n";

// Every key gets its own run, so a key that does nothing cannot hide behind one that works. The
// last row tests both edges: j follows i, the ninth letter, and 0 lies just below 1, where a plain
// subtraction would give choice -1.
TEST_P(MainLoopTest, EveryLabelOfAFullPageRunsItsChoice) {
  struct Case {
    const char* keys;  // each one alone
    int choice;        // -1: none runs
  } const cases[] = {
      {"aA1", 0}, {"bB2", 1}, {"cC3", 2}, {"dD4", 3}, {"eE5", 4}, {"fF6", 5},
      {"gG7", 6}, {"hH8", 7}, {"iI9", 8}, {"jJ0", -1},
  };
  for (const Case& c : cases) {
    for (const char* key = c.keys; *key != '\0'; ++key) {
      calls_.runs.clear();
      settings_file(testing::kQuietSettings);
      menu(kNineChoices);
      m().keys(std::string(1, *key)).idle();
      run();
      const std::vector<std::pair<int, int>> expected =
          c.choice < 0 ? std::vector<std::pair<int, int>>{}
                       : std::vector<std::pair<int, int>>{{0, c.choice}};
      EXPECT_EQ(calls_.runs, expected) << '"' << *key << '"';
    }
  }
}

TEST_P(MainLoopTest, LabelKeyBeyondTheLastChoiceLeavesTheBar) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  m().key(kDown).keys("c").idle();
  run();
  EXPECT_TRUE(calls_.runs.empty());
  // Two rows of three cells: 1F is an ordinary choice, 70 the bar. Down put the bar on the second
  // row, and the dead key c must neither move it nor run anything.
  EXPECT_EQ(m().region_attrs(20, 8, 3, 2), "1F 1F 1F\n70 70 70");  // the bar stays on "Two"
}

TEST_P(MainLoopTest, RunThatAsksForAReloadShowsPageOne) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  m().key(kPgDn).key(kEnter).idle();
  run();
  // The hook counts pages from 0 and the screen from 1, so page 1 here is "Page 2 of 2" on screen.
  // The reload is visible because the page line then reads 1 and the bar is back on row 8.
  ASSERT_EQ(calls_.runs, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(calls_.hand_offs, 0);
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 1 of 2");
  EXPECT_EQ(m().attr_at(20, 8), 0x70);
}

TEST_P(MainLoopTest, RunThatGoesAheadHandsOff) {
  calls_.run_result = 0;
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  m().keys("b").idle();
  run();
  EXPECT_EQ(calls_.hand_offs, 1);
}

TEST_P(MainLoopTest, EscEndsOnlyWhenColourSlotElevenAllowsIt) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  m().key(kEsc);
  // An exit code of 0 means that the loop ended by itself. No idle() is queued after Esc, since
  // the loop should not ask for more input.
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(m().screen_text().find_first_not_of(" \n"), std::string::npos);  // the mode set again
  EXPECT_TRUE(m().cursor_visible());

  menu("17\n1F\n00\n~Page\n:One\n!\n");  // slots 3 to 11 are 00
  m().key(kEsc).idle();
  // No exit code: the loop ignored Esc and went on until the script ran out, with the menu still
  // drawn.
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(m().region_text(20, 8, 3, 1), "One");
}

TEST_P(MainLoopTest, KeysTypedDuringAnActionAreDiscarded) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  // Had the loop kept these keys, b would run choice 1 and Enter the choice under the bar, so an
  // empty list of runs shows that both were dropped.
  calls_.during_help = [this] { m().type_ahead("b\r"); };
  m().key(kF1).idle();
  run();
  EXPECT_EQ(calls_.helps, 1);
  EXPECT_TRUE(calls_.runs.empty());
  EXPECT_EQ(m().attr_at(20, 8), 0x70);
}

// The first settings line gives the minutes, and the blackout comes when the idle time exceeds
// them: 01 is 60 seconds, so second 61; 99 is 5940, so 5941. A negative value wraps: 65536 - 300 =
// 65236, so 65237.
TEST_P(MainLoopTest, IdleTimerReachesTheBlackout) {
  struct Case {
    const char* settings;
    int64_t seconds;  // after the start at which the blackout comes
  } const cases[] = {
      {"01\n", 61},
      {"00\n", 1},
      {nullptr, 181},  // no settings file: the example file's 3 minutes
      {"-5\n", 65237},  // -300 seconds taken as 16 bits: 65 236
      {"99\n", 5941},
  };
  for (const Case& c : cases) {
    fresh_machine();
    calls_.blackouts.clear();
    // The null case needs the file to be absent, and the cases before it write one.
    std::filesystem::remove(path("kestro.mcf"));
    if (c.settings != nullptr) settings_file(c.settings);
    menu(kTwoChoices);
    const int64_t start = calendar();
    // The loop looks at the clock once a second too early and once on the due second. A timer that
    // fires early would record the smaller time and fail the comparison below.
    m().advance(static_cast<int>(c.seconds - 1)).idle().advance(1).idle();
    run();
    ASSERT_EQ(calls_.blackouts.size(), 1u) << (c.settings ? c.settings : "no file");
    EXPECT_EQ(calls_.blackouts[0] - start, c.seconds) << (c.settings ? c.settings : "no file");
  }
}

TEST_P(MainLoopTest, BlackoutComesAgainAfterItEnds) {
  settings_file("00\n");
  menu(kTwoChoices);
  const int64_t start = calendar();
  // With a limit of 0 any full second of idling is enough. The hook sets idle_start to the time of
  // the blackout, so the next one is due a second later, four times in a row.
  for (int i = 0; i < 4; ++i) m().advance(1).idle();
  run();
  EXPECT_EQ(calls_.blackouts, (std::vector<int64_t>{start + 1, start + 2, start + 3, start + 4}));
}

TEST_P(MainLoopTest, BlackoutThatAsksForAReloadRedrawsTheMenu) {
  calls_.blackout_result = 1;
  settings_file("00\n");
  menu(kTwoChoices);
  // Page two is on screen when the blackout comes, so a page line that reads 1 afterwards can only
  // come from the reload.
  m().key(kPgDn).advance(1).idle();
  run();
  EXPECT_EQ(calls_.blackouts.size(), 1u);
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 1 of 2");
}

// Time spent in the help screen counts as idle time in kestro, which restarts the idle period
// at the key; kestro2 restarts it on the way back to the menu.
TEST_P(MainLoopTest, TimeInsideAnActionAndTheIdlePeriod) {
  settings_file("01\n");
  menu(kTwoChoices);
  calls_.during_help = [this] { m().advance_clock(100); };
  const int64_t start = calendar();
  // The limit is 60 seconds and help takes 100. kestro still counts from the key, so on return 100
  // exceeds 60 and the blackout comes at 100. kestro2 counts from 100: at 160 just 60 have passed,
  // at 161 it is due.
  m().key(kF1).idle().advance(60).idle().advance(1).idle();
  run();
  // Not exactly one: in kestro the blackout at 100 restarts the period, and a second one is due at
  // 161.
  ASSERT_GE(calls_.blackouts.size(), 1u);
  EXPECT_EQ(calls_.blackouts[0] - start, is_kestro() ? 100 : 161);
}

// A page change by the right button restarts the idle period in kestro2 only.
TEST_P(MainLoopTest, RightButtonAndTheIdlePeriod) {
  settings_file("01\n");
  menu(kTwoChoices);
  m().set_mouse(3);
  const int64_t start = calendar();
  // The click comes at second 50 and the last look at second 61. Counted from the start that is
  // 61, over the limit of 60; counted from the click it is 11.
  m().advance(50).buttons(2).buttons(0).idle().advance(11).idle();
  run();
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 2 of 2");
  if (is_kestro()) {
    EXPECT_EQ(calls_.blackouts, std::vector<int64_t>{start + 61});
  } else {
    EXPECT_TRUE(calls_.blackouts.empty());
  }
}

TEST_P(MainLoopTest, CtrlEStartsTheBlackoutAtOnce) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  // The script does not advance the clock, so the idle timer cannot be what brings the blackout.
  m().key(platform::keys::kCtrlE).idle();
  run();
  EXPECT_EQ(calls_.blackouts.size(), 1u);
}

TEST_P(MainLoopTest, MouseButtons) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  m().set_mouse(3);
  // Middle: bar down; right: next page, once per click; left: Enter.
  m().buttons(4).buttons(0).idle().buttons(2).idle().buttons(0).idle();
  // The right button stays down over an idle pass. A page change on each pass would go from page
  // two back to page one, since there are just two.
  run();
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 2 of 2");
  EXPECT_TRUE(calls_.runs.empty());
  m().buttons(0);
  m().buttons(1).idle();
  run();
  // Checks that the left button runs something, not which choice it is.
  EXPECT_FALSE(calls_.runs.empty());
}

TEST_P(MainLoopTest, MiddleButtonMovesTheBarOncePerClick) {
  settings_file(testing::kQuietSettings);
  menu(kStandardColours + "~P\n:A\n:B\n:C\n!\n");
  m().set_mouse(3);
  // The button is held over three idle passes. Only the press counts: one step from A to B, where
  // a step per pass would go further.
  m().buttons(4).idle(3).buttons(0).idle();
  run();
  EXPECT_EQ(m().region_attrs(20, 8, 1, 3), "1F\n70\n1F");  // on B, not past it
}

TEST_P(MainLoopTest, WithoutAMouseTheButtonsAreNotRead) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  // Bit 1 is the left button. set_mouse was not called, so the loop must not look at it; if it
  // did, the press would act as Enter and run a choice.
  m().set_button_mask(1);
  m().idle(3);
  run();
  EXPECT_TRUE(calls_.runs.empty());
  EXPECT_EQ(shell_state.mouse_buttons, 0);
}

TEST_P(MainLoopTest, AltNSwitchesTheLabelsAndTheFile) {
  settings_file("05\n01\n00\n02\n");
  menu(kTwoChoices);
  m().key(kDown).key(platform::keys::kAltN).idle();
  run();
  EXPECT_EQ(m().region_text(12, 8, 7, 2), "[1] -->\n[2] -->");
  EXPECT_EQ(m().attr_at(20, 9), 0x70);
  EXPECT_EQ(m().attr_at(20, 8), 0x1F);
  // Only the third line changes, from 00 to 90; the other three are written back as they were. The
  // bar stays on the second choice while the labels turn into digits.
  EXPECT_EQ(read_file("kestro.mcf"), "05\n01\n90\n02\n");
}

TEST_P(MainLoopTest, EditorActionsAndWhatFollows) {
  // Static, because the lambdas capture nothing. They are set to 0 at the start since the test
  // runs for both programs and would otherwise carry its counts over.
  static int deletes, adds, pages;
  deletes = adds = pages = 0;
  // The first call reports a deletion, the second a refusal, which gives the two Alt-D cases below
  // their different outcomes.
  shell_hooks.delete_choice = []() -> uint8_t { return ++deletes == 1 ? 1 : 0; };
  // The result is 0 here as well, yet the menu is loaded again after Alt-A, unlike after an Alt-D
  // that returns 0.
  shell_hooks.add_choice = []() -> uint8_t { return ++adds, 0; };
  shell_hooks.add_page = []() -> uint8_t { return ++pages, 0; };
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  // Each action runs on page two; what follows shows whether the menu was loaded again.
  struct Case {
    uint16_t key;
    bool reloads;
  } const cases[] = {
      {platform::keys::kAltD, true},  // deleted
      {platform::keys::kAltD, false},  // answered no
      {platform::keys::kAltA, true},
      {platform::keys::kAltP, !is_kestro()},  // left with Esc
  };
  for (const Case& c : cases) {
    m().key(kPgDn).key(c.key).idle();
    run();
    EXPECT_EQ(m().region_text(56, 19, 11, 1), c.reloads ? "Page 1 of 2" : "Page 2 of 2")
        << std::hex << c.key;
  }
  EXPECT_EQ(deletes, 2);
  EXPECT_EQ(adds, 1);
  EXPECT_EQ(pages, 1);
}

TEST_P(MainLoopTest, MenuFileName) {
  settings_file(testing::kQuietSettings);
  write_file("kestro.mnu", kTwoChoices);
  m().idle();
  run();  // no argument: KeStRo.Mnu opened as kestro.mnu
  EXPECT_STREQ(menu::menu_file_name, "kestro.mnu");
  EXPECT_EQ(m().region_text(20, 8, 3, 1), "One");

  write_file("other.mnu", "01\n~Other\n:Elsewhere\n!\n");
  // The name is turned to small letters before the file is opened, and the lowered name is what
  // menu_file_name keeps.
  menu_name_ = "OTHER.MNU";
  m().idle();
  run();
  EXPECT_STREQ(menu::menu_file_name, "other.mnu");
  EXPECT_EQ(m().region_text(20, 8, 9, 1), "Elsewhere");

  menu_name_ = "missing.mnu";
  EXPECT_EQ(run(), 1);
  EXPECT_NE(m().printed().find("Kestro: Unable to Read missing.mnu"), std::string::npos);

  // A path far longer than a DOS name, to a file whose name has capitals.
  const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e');
  std::filesystem::create_directories(path(deep));
  write_file(deep + "/Kiosk.mnu", "01\n~Deep\n:Far down\n!\n");
  menu_name_ = deep + "/Kiosk.mnu";
  m().idle();
  run();
  // The path has 131 characters and must come through uncut. menu_file_name holds the lowered
  // name, yet the text on screen shows that the file with the capital K was found.
  EXPECT_EQ(menu::menu_file_name, deep + "/kiosk.mnu");
  EXPECT_EQ(m().region_text(20, 8, 8, 1), "Far down");
}

TEST_P(MainLoopTest, DisplayAdapter) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  m().set_adapter(platform::Adapter::none);
  m().idle();
  // The code is kept because the programs differ: without an adapter kestro prints an error and
  // ends with 1, while kestro2 draws the menu and runs until the script ends.
  const auto code = run();
  if (is_kestro()) {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(m().printed(), "Kestro: Graphics Error -- Graphics hardware not detected\n\n");
  } else {
    EXPECT_EQ(code, std::nullopt);
    EXPECT_EQ(m().region_text(20, 8, 3, 1), "One");
  }

  m().set_adapter(platform::Adapter::cga);
  m().idle();
  run();
  EXPECT_EQ(toolkit::video.snow_check, is_kestro() ? 1 : 0);
}

TEST_P(MainLoopTest, MonochromeScreen) {
  fresh_machine(true);
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  m().idle();
  run();
  EXPECT_EQ(toolkit::video.video_seg, platform::kMonoSegment);
  EXPECT_EQ(m().region_text(20, 8, 3, 1), "One");
  EXPECT_FALSE(m().cursor_visible());
}

TEST_P(MainLoopTest, BannerIsReadableOnScreen) {
  settings_file(testing::kQuietSettings);
  menu(kTwoChoices);
  // Puts the stored form in place, so the text can be read on row 24 only if start-up turns it
  // back. The menu has no descriptions, which would otherwise take that row.
  shell::load_stored_banner();  // as the program holds it before start-up
  m().idle();
  run();
  EXPECT_NE(m().row_text(24).find("Kestro 2.1 menu shell"), std::string::npos);
}

// The program as it really starts: nothing reset beforehand, so it runs in a process of its own.
[[noreturn]] void start_without_argument_and_exit_with_what_shows() {
  std::string dir = (std::filesystem::temp_directory_path() / "kestro-start-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) std::_Exit(2);
  // The stream is a temporary that closes at the end of this statement, so the menu is on disk
  // before shell_main reads it.
  std::ofstream(std::filesystem::path(dir) / "kestro.mnu") << kTwoChoices;
  platform::DriveTable table;
  table.drive_root[2] = dir;
  table.working_directory = dir;
  platform::set_drive_table(table);
  platform::MemoryMachine machine;
  const platform::MachineBinding binding(machine);
  machine.idle();
  char name[] = "kestro";
  char* argv[] = {name, nullptr};
  // Exit codes tell the outcomes apart: 0 the menu showed, 2 no temporary directory, 3 shell_main
  // returned, 4 the script ended with something else on screen, 10 and up the program ended by
  // itself with that code added.
  int code = 3;
  try {
    shell::shell_main(1, argv);
  } catch (const platform::ScriptEnd&) {
    code = machine.region_text(20, 8, 3, 1) == "One" ? 0 : 4;
  } catch (const platform::ProgramExit& e) {
    code = 10 + e.code;
  }
  // Removed by hand before _Exit, which runs no destructors and no exit handlers.
  std::filesystem::remove_all(dir);
  std::_Exit(code);
}

TEST(ProgramStartDeathTest, WithoutAnArgumentTheDefaultMenuFileIsRead) {
  // The threadsafe style starts the test binary anew for the child process. A plain fork would
  // inherit globals that earlier tests have changed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_without_argument_and_exit_with_what_shows(), ::testing::ExitedWithCode(0), "");
}

TEST(BannerPass, StoredFormIsNotTheText) {
  shell::reset_banner();
  // A copy, since the calls below change banner_line in place. One banner_pass over the stored
  // form must give back this text at the same length.
  const std::string text = shell::banner_line;
  shell::load_stored_banner();
  EXPECT_NE(std::string(shell::banner_line), text);
  EXPECT_EQ(std::string(shell::banner_line).size(), text.size());
  shell::banner_pass(shell::banner_line);
  EXPECT_EQ(std::string(shell::banner_line), text);
  EXPECT_LE(text.size(), 76u);
}

KESTRO_BOTH_PROGRAMS(MainLoopTest);

}  // namespace
}  // namespace kestro
