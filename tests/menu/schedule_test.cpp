#include <filesystem>
#include <string>

#include "platform/memory/memory_machine.h"
#include "menu/schedule.h"
#include "runner_fixture.h"

namespace kestro::testing {
namespace {

// 2024-01-01 was a Monday (weekday 1).
class Schedule : public RunnerTest {
 protected:
  void at(int hour, int minute, int second) { m().set_clock(2024, 1, 1, hour, minute, second); }
  // The run the check started: kt.bat as written and whether the program handed off.
  bool handed_off() {
    try {
      menu::check_schedule();
    } catch (const platform::ProgramExit& e) {
      return e.code == 0;
    }
    return false;
  }
};

TEST_F(Schedule, TwoChoicesDueInTheSameSecondRunOnlyTheFirstInPageAndChoiceOrder) {
  load("~One\n:Early\n\\echo early\n:Due\n@7 08:30:00\n\\echo first\n"
       "~Two\n:Also due\n@1 08:30:00\n\\echo second\n!\n");
  at(8, 30, 0);
  EXPECT_TRUE(handed_off());
  EXPECT_EQ(kt_bat(), "echo first\n");
}

struct DueCase {
  const char* name;
  const char* schedule_line;
  int hour, minute, second;
  bool runs;
};

const DueCase kDue[] = {
    {"every day", "@7 08:30:00", 8, 30, 0, true},
    {"today's weekday", "@1 17:45:09", 17, 45, 9, true},
    {"another weekday", "@2 17:45:09", 17, 45, 9, false},
    {"a second later", "@7 08:30:00", 8, 30, 1, false},
    {"weekday 8 never", "@8 08:30:00", 8, 30, 0, false},
    {"weekday alone is midnight", "@7", 0, 0, 0, true},
    {"blank for a leading zero", "@7  8:30:00", 8, 30, 0, true},
};

TEST_F(Schedule, ChoiceStartsAtItsWeekdayAndSecond) {
  for (const DueCase& c : kDue) {
    reset_globals();
    use_machine(false);
    std::filesystem::remove(path("kt.bat"));
    load(std::string("~M\n:A\n") + c.schedule_line + "\n\\echo due\n!\n");
    at(c.hour, c.minute, c.second);
    EXPECT_EQ(handed_off(), c.runs) << c.name;
    EXPECT_EQ(file_exists("kt.bat"), c.runs) << c.name;
  }
}

TEST_F(Schedule, NoMatchReturns0AndUnscheduledChoicesNeverStart) {
  load("~M\n:A\n\\echo a\n:B\n\\echo b\n!\n");
  at(0, 0, 0);
  EXPECT_EQ(menu::check_schedule(), 0);
  EXPECT_FALSE(file_exists("kt.bat"));
}

TEST_F(Schedule, DueChoiceWhosePickListIsLeftWithEscAsksForAReload) {
  load("1A\n~M\n:A\n@7 09:00:00\n]Pick\n[[x\n\\echo %1\n!\n");
  at(9, 0, 0);
  m().key(platform::keys::kEsc);
  EXPECT_EQ(menu::check_schedule(), 1);
  EXPECT_EQ(menu::menu_file, nullptr);
}

TEST_F(Schedule, PagesPastTheLastLoadedPageAreNotCompared) {
  load("~M\n:A\n\\echo a\n!\n");
  menu::menu_model.schedule[1][0] = {7, 10, 0, 0};
  at(10, 0, 0);
  EXPECT_EQ(menu::check_schedule(), 0);
}

}  // namespace
}  // namespace kestro::testing

namespace kestro::testing {
namespace {

// A schedule starts its choice once for its second: not again when the run came back to the
// menu at once, and not in the menu its batch started again within that second.
TEST_F(Schedule, ChoiceStartsOnceForItsSecond) {
  load("~One\n:Chained\n@7 08:30:00\n>other.mnu\n!\n");
  at(8, 30, 0);
  EXPECT_EQ(menu::check_schedule(), 1);
  load("~One\n:Chained\n@7 08:30:00\n>other.mnu\n!\n");
  EXPECT_EQ(menu::check_schedule(), 0);
  at(8, 30, 1);
  EXPECT_EQ(menu::check_schedule(), 0);
}

TEST_F(Schedule, SecondHandedOnByTheBatchIsNotServedAgain) {
  load("~One\n:Due\n@7 08:30:00\n\\echo once\n!\n");
  at(8, 30, 0);
  setenv("KESTRO_SCHEDULED_SECOND", std::to_string(m().clock().calendar_seconds).c_str(), 1);
  menu::take_served_second();
  EXPECT_EQ(getenv("KESTRO_SCHEDULED_SECOND"), nullptr);
  EXPECT_EQ(menu::check_schedule(), 0);
  EXPECT_EQ(kt_bat(), "");
  // The next day the same second runs it again.
  m().set_clock(2024, 1, 2, 8, 30, 0);
  EXPECT_TRUE(handed_off());
  EXPECT_EQ(kt_bat(), "echo once\n");
}

}  // namespace
}  // namespace kestro::testing
