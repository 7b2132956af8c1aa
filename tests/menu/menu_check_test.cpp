/*
 * Checks the menu checker, which reports where a menu file is read otherwise than it is written,
 * or where a choice would not bring the menu back. Most of the work is a table of small menus with
 * the exact report text expected for each; a shared fixture writes a menu, runs
 * menu::check_menu_file and joins the reports into one string. Further tests cover unreadable
 * files and what the check leaves behind on disk. The last one reuses the table to compare the
 * checker's picture of each choice with what menu::run_choice really does.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/pc_keyboard.h"
#include "check_text.h"
#include "menu/menu_check.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "menu/runner.h"
#include "shell/menu_files.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;

// Hashes of "pw" made by the system's crypt.
constexpr const char* kYescrypt =
    "$y$j9T$dm4qnBtLitZNdZU7ufJuQ/$tdVjmNT0zuNo2CT/CMQgBOfXVzIJ.pkO5zpz4nQ5JE4";
constexpr const char* kBcrypt = "$2b$04$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u";

// Wraps one run of the checker: the menu goes in as text, the reports come back as one string and
// the outcome through the reference.
class MenuCheckTest : public MachineTest {
 protected:
  // The reports as "LINE: message" lines.
  // The files that the cases' choices lead to stand beside the menu.
  std::string check(const std::string& menu, menu::CheckOutcome& outcome) {
    // A chain line to a file that cannot be read is an error of its own, so the targets must exist
    // or cases about other things would gain extra reports. One small menu serves as content for
    // all four, next.bat included.
    for (const char* name : {"kestro.mnu", "other.mnu", "one.mnu", "next.bat"}) {
      write_file(name, "~M\n:A\n\\exec kestro\n!\n");
    }
    write_file("menu.mnu", menu);
    std::vector<menu::CheckReport> reports;
    outcome = menu::check_menu_file("menu.mnu", reports);
    return report_lines(reports);
  }
};

// Builds the menus that go over a limit, such as ten pages; zero times gives an empty string.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A page of its own whose one choice is as it should be, to build menus from.
const std::string kGoodChoice = ":Run\n\\date\n\\exec kestro menu.mnu\n";
const std::string kNotBack =
    ": error: last batch line does not start kestro again or hand over to a batch file: the menu does "
    "not come back\n";
const std::string kNoBatch =
    ": error: choice has no batch line and no chain line: the menu does not come back\n";
// An empty password line, a % alone, counts as clear text too. A text that starts like a hash but
// is malformed gets a different message.
const std::string kClear =
    ": warning: password in clear text: make a hash with kestro --hash-password\n";

// One row of the table. The reports are compared as a whole, so their order and number matter as
// well as their wording; an empty text means that the menu must pass without a report.
struct CheckCase {
  const char* name;
  std::string menu;
  std::string reports;
};

const CheckCase kCases[] = {
    {"a menu as it should be", "1F\n~Main\n" + kGoodChoice + ":Chain\n>other.mnu\n!\n", ""},
    {"eleven colour lines and hashed passwords",
     "17\n1F\n1E\n1B\n1A\n70\n1E\n1C\n1E\n70\n01\n~Main\n:Locked\n%" + std::string(kYescrypt) +
         "\n%" + kBcrypt + "\n\\exec kestro menu.mnu\n!\n",
     ""},
    {"a page with no choice, in the middle and at the end",
     "1F\n~Empty\n~Main\n" + kGoodChoice + "~Tail\n,nothing here\n!\n",
     "2: warning: page has no choice: it is skipped\n"
     "7: warning: page has no choice: it is skipped\n"},
    {"a tenth page and what follows it", "1F\n" + repeat("~P\n" + kGoodChoice, 10) + "%open\n",
     "38: warning: tenth page: it and everything after it are not loaded\n"},
    {"a tenth and an eleventh choice of a page",
     "1F\n~Main\n:C1\n:C2\n:C3\n:C4\n:C5\n:C6\n:C7\n:C8\n:C9\n:Tenth\n:Eleventh\n" +
         repeat("\\exec kestro\n", 9) + "!\n",
     "3" + kNoBatch + "4" + kNoBatch + "5" + kNoBatch + "6" + kNoBatch + "7" + kNoBatch + "8" +
         kNoBatch + "9" + kNoBatch + "10" + kNoBatch +
         "12: warning: tenth or later choice of its page: it replaces the ninth\n"
         "13: warning: tenth or later choice of its page: it replaces the ninth\n"},
    {"titles and a description at their longest and one character longer",
     "1F\n~" + std::string(61, 'p') + "\n~" + std::string(62, 'q') + "\n:" + std::string(52, 'c') +
         "\n?" + std::string(70, 'd') + "\n\\exec kestro\n:" + std::string(53, 'e') + "\n?" +
         std::string(71, 'f') + "\n\\exec kestro\n!\n",
     "2: warning: page has no choice: it is skipped\n"
     "3: warning: page title longer than 61 characters: it is cut to 61\n"
     "7: warning: choice title longer than 52 characters: it is cut to 52\n"
     "8: warning: description longer than 70 characters: it is cut to 70\n"},
    {"lines longer than a read",
     "1F\n~Main\n:Run\n\\echo " + std::string(120, 'y') + "\n\\echo " + std::string(91, 'z') +
         ":not a choice\n\\exec kestro\n," + std::string(97, 'x') + "\n!\n",
     "5: warning: line longer than 97 characters: the rest is read as a line of its own\n"
     "7: warning: line longer than 97 characters: the rest is read as a line of its own\n"},
    {"colour lines that are not two hexadecimal digits",
     "1f\n1x\nx1F\n\n1F \n~Main\n" + kGoodChoice + "!\n",
     "2: warning: colour line is not two hexadecimal digits: it reads as 00\n"
     "3: warning: colour line is not two hexadecimal digits: it reads as 1F\n"
     "4: warning: colour line is not two hexadecimal digits: it reads as 00\n"
     "5: warning: colour line is not two hexadecimal digits: it reads as 00\n"
     "5: warning: colour block ends after 5 of 11 lines: the slots after it take this line's value\n"},
    {"a colour block cut short, a comment not counted",
     "1F\n,frames\n1E\n70\n~Main\n" + kGoodChoice + "!\n",
     "4: warning: colour block ends after 3 of 11 lines: the slots after it take this line's value\n"},
    {"a twelfth colour line", repeat("1F\n", 12) + "~Main\n" + kGoodChoice + "!\n",
     "12: warning: colour line after the eleventh: it changes nothing\n"},
    {"no colour block", "~Main\n" + kGoodChoice + "!\n", ""},
    {"one colour line for every slot", "1F\n~Main\n" + kGoodChoice + "!\n", ""},
    {"no page line: every line is a colour line", "1F\n:Run\n\\exec kestro\n",
     "1: warning: no page line: the menu has no page\n"
     "2: warning: colour line is not two hexadecimal digits: it reads as 00\n"
     "3: warning: colour line is not two hexadecimal digits: it reads as 00\n"},
    {"an empty file", "", "1: warning: no page line: the menu has no page\n"},
    {"a choice with nothing to run", "1F\n~Main\n:Nothing\n?Only a description\n@7\n" +
                                         kGoodChoice + "!\n",
     "3" + kNoBatch},
    {"last batch lines that bring the menu back",
     "1F\n~Main\n:A\n\\exec /usr/bin/kestro2 other.mnu\n:B\n\\NEXT.BAT\n:C\n\\exec sh -e "
     "next.bat\n:D\n\\cd /tmp; LANG=C exec kestro\n:E\n\\exec 'kestro' \"menu.mnu\"\n!\n",
     ""},
    {"last batch lines that do not",
     "1F\n~Main\n:A\n\\echo kestro\n:B\n\\kestrox\n:C\n\\exec sh menu.sh\n:D\n\\clear\n\n"
     "\\exec kestro\n!\n",
     "4" + kNotBack + "6" + kNotBack + "8" + kNotBack + "10" + kNotBack +
         "12: warning: batch line not reached: the choice's body ends above it\n"},
    {"prompt, pick and batch lines after the passwords",
     "1F\n~Main\n:Locked\n%" + std::string(kYescrypt) + "\n]Which?\n[\n[[one\n\\exec kestro\n!\n",
     "3" + kNoBatch +
         "5: warning: prompt line not reached: the choice's body ends above it\n"
         "6: warning: field line not reached: the choice's body ends above it\n"
         "7: warning: pick item line not reached: the choice's body ends above it\n"
         "8: warning: batch line not reached: the choice's body ends above it\n"},
    {"a comment after a prompt block ends the body",
     "1F\n~Main\n:Ask\n]Name?\n[\n,the batch follows\n\\echo %1\n>other.mnu\n!\n",
     "3" + kNoBatch +
         "7: warning: batch line not reached: the choice's body ends above it\n"
         "8: warning: chain line not reached: the choice's body ends above it\n"},
    {"prompt blocks before and after batch lines are reached",
     "1F\n~Main\n:Ask\n]Name?\n[\n\\echo %1\n]Again?\n[[yes\n[[no\n\\exec kestro\n!\n",
     "7: warning: prompt line after a batch line: it is asked before any batch line runs\n"},
    {"schedule lines",
     "1F\n~Main\n:Run\n@8 10:00:00\n@1 25:00:00\n@1 8:30:00\n@x 08:30:00\n@7\n@7 08:30\n"
     "@7  8:30:05\n@1 17:45:00 each Monday\n\\exec kestro\n!\n",
     "4: warning: schedule line never matches: it reads as @8 10:00:00\n"
     "5: warning: schedule line never matches: it reads as @1 25:00:00\n"
     "6: warning: schedule line is not in the form @D HH:MM:SS: it reads as @1 08:00:00\n"
     "7: warning: schedule line is not in the form @D HH:MM:SS: it reads as @0 08:30:00\n"},
    {"a description and a schedule above the page's first choice",
     "1F\n~Main\n?About the page\n@7 08:00:00\n" + kGoodChoice + "!\n",
     "3: warning: description above the page's first choice: it belongs to the first choice\n"
     "4: warning: schedule line above the page's first choice: it belongs to the first choice\n"},
    {"passwords in clear text and one like a broken hash",
     "1F\n~Main\n:Locked\n%secret\n%\n%$y$j9T$cut$short\n\\exec kestro\n!\n",
     "4" + kClear + "5" + kClear +
         "6: warning: password starts like a hash but is not one: it is compared as clear text\n"},
    {"a hash whose parameters this system's crypt does not take",
     "1F\n~Main\n:Locked\n%$y$zzzzzzzz$abc$" + std::string(43, 'A') + "\n\\exec kestro\n!\n",
     "4: error: password hash that this system's crypt cannot check: no answer opens the choice\n"},
    {"a chain line after batch lines, and a chain line naming a deep path whole",
     "1F\n~Main\n:Chain\n\\echo first\n>other.mnu\n:Far\n>" + std::string(90, 'n') + "\n!\n",
     "5: warning: chain line after batch lines: the batch lines above it are not run\n"
     "7: error: chain line names " + std::string(90, 'n') +
         ", which cannot be read: the session ends there\n"},
    {"a batch line that ends in %", "1F\n~Main\n:Run\n\\echo 100%\n\\exec kestro\n!\n",
     "4: warning: batch line ends in %: the next line is joined to it\n"},
    {"a batch line with a NUL character",
     "1F\n~Main\n:Run\n\\echo a" + std::string(1, '\0') + "b\n\\exec kestro\n!\n",
     "4: error: batch line holds a NUL character: the choice does not run\n"},
    {"a title found first in an earlier choice",
     "1F\n~Main\n:Word processor\n\\exec kestro\n:Word\n\\date\n\\exec kestro\n!\n",
     "5: warning: the runner finds this choice's title first on line 3 and runs the body there\n"},
    {"a title on an earlier page found through a skipped page",
     "1F\n~First\n:Exit\n\\exec kestro one.mnu\n~Skipped\n~Second\n:Exit\n\\exec kestro\n!\n",
     "5: warning: page has no choice: it is skipped\n"},
    {"pick lists: a tenth item, an empty item, a long item",
     "1F\n~Main\n:Pick\n]Which?\n" + repeat("[[item\n", 9) + "[[tenth\n]Then?\n[[" +
         std::string(50, 'l') + "\n[[\n[[after\n\\exec kestro\n!\n",
     "14: warning: pick item after the ninth of its list: it is not offered\n"
     "16: warning: pick item longer than 49 characters: it is cut to 49\n"
     "17: warning: empty pick item: it and the items after it are not offered\n"},
};

TEST_F(MenuCheckTest, ReportsWhatTheMenuReadsOtherwiseThanWritten) {
  for (const CheckCase& c : kCases) {
    menu::CheckOutcome outcome{};
    // This has to come before the outcome is compared, because the call fills it in.
    EXPECT_EQ(check(c.menu, outcome), c.reports) << c.name;
    // A single warning is enough for reported; the outcome does not tell warnings from errors.
    EXPECT_EQ(outcome, c.reports.empty() ? menu::CheckOutcome::clean
                                         : menu::CheckOutcome::reported)
        << c.name;
  }
}

TEST_F(MenuCheckTest, DosLineEndsAndCtrlZReadAsTheLoaderReadsThem) {
  menu::CheckOutcome outcome{};
  // Empty reports prove two things. The carriage returns are not counted as text, or 1F would no
  // longer be two digits, and reading stops at Ctrl-Z, or the password behind it would be reported
  // as clear text.
  EXPECT_EQ(check("1F\r\n~Main\r\n:Run\r\n\\exec kestro\r\n!\r\n\x1A%secret\r\n", outcome), "");
  EXPECT_EQ(outcome, menu::CheckOutcome::clean);
}

TEST_F(MenuCheckTest, FileThatCannotBeReadIsUnreadable) {
  // The list starts with an entry in it, so the test sees that the checker empties the list and
  // does not just add nothing.
  std::vector<menu::CheckReport> reports{{1, menu::CheckSeverity::warning, "left over"}};
  EXPECT_EQ(menu::check_menu_file("missing.mnu", reports), menu::CheckOutcome::unreadable);
  EXPECT_TRUE(reports.empty());
}

TEST_F(MenuCheckTest, LeavesTheFileAndItsDirectoryAsTheyWere) {
  // Holds a question, a password and a batch line, so that the check has answers to give and batch
  // text to produce, the work that could leave files behind.
  const std::string menu = "1F\n~Main\n:Run\n]Name?\n[\n%secret\n\\echo %1\n!\n";
  // Written directly and not through check, which would put four more files into the directory and
  // upset the count below.
  write_file("menu.mnu", menu);
  // Taken after the file is written and before the check. Together with the comparison of the
  // contents it also catches a rewrite with the same bytes.
  const auto before = std::filesystem::last_write_time(path("menu.mnu"));
  std::vector<menu::CheckReport> reports;
  EXPECT_EQ(menu::check_menu_file("menu.mnu", reports), menu::CheckOutcome::reported);
  EXPECT_EQ(read_file("menu.mnu"), menu);
  EXPECT_EQ(std::filesystem::last_write_time(path("menu.mnu")), before);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir())) ++entries;
  // The one entry is menu.mnu itself: following the choice must not leave a kt.bat or any other
  // file beside it.
  EXPECT_EQ(entries, 1);
  // The checker has to close what it opened, unlike the loader, which keeps the menu open for the
  // runner.
  EXPECT_EQ(open_descriptors("menu.mnu"), 0);
}

// The checker walks the runner itself, standing in for the user: what it hears kt.bat gets is
// what running the choice with Enter for every question writes (an empty field, the first
// pick item).
TEST_F(MenuCheckTest, FollowsEachChoiceAsTheRunnerRunsIt) {
  std::vector<std::string> menus;
  // Passwords aside: the checker types the right one, Enter types none.
  auto asks = [](const std::string& menu) {
    // Only a % at the start of a line makes a password line. The one in \echo %1 stands after
    // other text, so the search goes on and such a menu stays in the comparison.
    for (size_t i = menu.find('%'); i != std::string::npos; i = menu.find('%', i + 1)) {
      if (i == 0 || menu[i - 1] == '\n') return true;
    }
    return false;
  };
  for (const CheckCase& c : kCases) {
    // Leaves out any menu with such a line, even one that no choice reaches, like the %open behind
    // the tenth page.
    if (!asks(c.menu)) menus.push_back(c.menu);
  }
  // The loader's fixtures add dropped pages, replaced choices and cut lines, where the position of
  // a choice in the model differs from its position in the file.
  for (const char* fixture : {"long_lines.mnu", "eleven_choices.mnu", "empty_pages.mnu",
                              "ten_pages.mnu"}) {
    menus.push_back(menu_fixture(fixture));
  }
  // A body line of 97 characters is read whole; the runner's search reads in pieces of 97.
  menus.push_back("1F\n~Main\n:Run\n," + std::string(96, 'x') + "\n\\echo after\n:Other\n," +
                  std::string(97, 'y') + "\n\\echo cut off\n");
  // Puts a comment between two batch lines after a pick list, and gives the first choice a title
  // that is also the beginning of the second one's, Ask and Ask again, so finding the right body
  // is tested too.
  menus.push_back("1F\n~Main\n:Ask\n]Which?\n[\n[[a\n[[b\n\\echo x\n,note\n\\echo y\n:Ask again\n"
                  "\\echo z\n:Next\n\\exec kestro\n");
  // For each menu the checker's account is taken first, then each choice in it is run for real and
  // held against that account.
  for (const std::string& contents : menus) {
    write_file("menu.mnu", contents);
    std::vector<menu::FollowedChoice> choices;
    // Must succeed for menus without a page as well, since the table includes an empty file; the
    // loop below then has to cope with whatever short list comes back.
    ASSERT_TRUE(menu::follow_menu_choices("menu.mnu", choices));
    for (const menu::FollowedChoice& c : choices) {
      // Following and running share the same global state, so each choice gets fresh globals, a
      // new machine and a newly loaded menu before it runs.
      reset_globals();
      use_machine(false);
      std::strcpy(menu::menu_file_name, "menu.mnu");
      // The default description plays no part in running a choice, so an empty one will do.
      menu::load_menu("");
      // Twenty are more than the questions asked by the menus written out above. The keys are
      // queued before the run, because the runner reads them while it is working.
      for (int i = 0; i < 20; ++i) m().key(keys::kEnter);
      const uint8_t result = menu::run_choice(static_cast<int8_t>(c.page),
                                              static_cast<int8_t>(c.choice));
      // The runner's 1 covers two cases that the checker keeps apart, a chain to another menu and
      // a choice that is refused, so either flag must go with it and neither may be set for any
      // other result.
      EXPECT_EQ(result == 1, c.chains || c.refused)
          << contents << "choice " << c.page << "," << c.choice;
      // Compares the file byte for byte, so a batch line that the checker missed, added or put in
      // another order shows up even when the result agrees.
      EXPECT_EQ(read_file("kt.bat"), c.batch) << contents << "choice " << c.page << ","
                                              << c.choice;
    }
  }
}

}  // namespace
}  // namespace kestro::testing
