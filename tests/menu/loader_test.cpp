/*
 * Checks how menu::load_menu turns the bytes of a menu file into the global menu_model: page and
 * choice titles, descriptions, schedules and the eleven colour slots. A test writes a file, loads
 * it through the fixture and reads the model back through small helpers, which show whatever the
 * latest load left there. Since that state is global, tests that load several files reset it
 * between cases, or leave it alone on purpose to see what one menu passes on to the next. Limits,
 * broken input, the open file handle and the shipped demo menu are covered as well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "menu/reset.h"
#include "shell/menu_files.h"
#include "support/machine_fixture.h"

namespace kestro {
namespace {

using menu::menu_model;
using testing::menu_fixture;

// What a choice without a description line shows, in place of the shell's banner.
constexpr const char* kDefaultDescription = "Nothing said about this one";

class LoaderTest : public testing::MachineTest {
 protected:
  // The loader finds its file through the global menu_file_name, so the name is set before the
  // call. The result is the index of the last page: 0 means one page, 8 means nine, and a negative
  // value means that no page was kept.
  int8_t load(const std::string& contents, const char* name = "menu.mnu") {
    write_file(name, contents);
    std::strcpy(menu::menu_file_name, name);
    return menu::load_menu(kDefaultDescription);
  }
  int8_t load_fixture(const std::string& fixture) { return load(menu_fixture(fixture)); }

  // The slot after a page's last choice holds "\r" instead of a title, which is how the tests
  // below see where a page ends.
  static std::string title(int p, int c) { return menu_model.choice_title[p][c]; }
  static std::string description(int p, int c) { return menu_model.choice_description[p][c]; }
  // Writes the slots as two-digit hexadecimal numbers with blanks between, so that a whole colour
  // table compares as one string and a failure shows every slot.
  static std::string colours() {
    std::string out;
    for (uint8_t v : menu_model.colour) {
      // Two digits, a blank and the closing NUL fill the four bytes exactly.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", v);
      out += hex;
    }
    // Drops the blank after the last slot, which the expected strings do not have.
    out.pop_back();
    return out;
  }
};

TEST_F(LoaderTest, ReadsTheExampleMenu) {
  ASSERT_EQ(load_fixture("example.mnu"), 1);
  EXPECT_EQ(colours(), "17 1F 1E 1B 1A 70 1E 1C 1E 70 01");
  EXPECT_STREQ(menu_model.page_title[0], "Main menu");
  EXPECT_STREQ(menu_model.page_title[1], "Utilities");
  EXPECT_STREQ(menu_model.page_title[2], "");
  EXPECT_EQ(title(0, 0), "Word processor");
  EXPECT_EQ(title(0, 1), "Copy a file");
  // Two choices fill slots 0 and 1, so the end mark stands in slot 2.
  EXPECT_EQ(title(0, 2), "\r");
  EXPECT_EQ(title(1, 0), "Exit to DOS");
  EXPECT_EQ(title(1, 1), "\r");
  EXPECT_EQ(description(0, 0), "Letters and reports");
  EXPECT_EQ(description(0, 1), kDefaultDescription);
  // The default also reaches slots far beyond the loaded choices, here the last choice of the
  // ninth page.
  EXPECT_EQ(description(8, 8), kDefaultDescription);
  // The letters K and T stand in the entry of a choice without a schedule line; neither is a
  // weekday or hour that a schedule line could give.
  EXPECT_EQ(menu_model.schedule[0][0].weekday, 'K');
  EXPECT_EQ(menu_model.schedule[0][0].hour, 'T');
  // Left open at its start for the choice runner.
  ASSERT_NE(menu::menu_file, nullptr);
  // The position alone could mislead after buffered reading, so a line is read as well and must be
  // the first of the file.
  EXPECT_EQ(platform::dos_ftell(menu::menu_file), 0);
  char line[100];
  ASSERT_NE(platform::dos_fgets(line, sizeof line, menu::menu_file), nullptr);
  EXPECT_STREQ(line, ",screen colours\n");
}

TEST_F(LoaderTest, CrLfFileReadsLikeLf) {
  std::string crlf;
  // Every line feed of the fixture becomes a carriage return and a line feed, so the two files
  // differ in nothing but their line ends.
  for (char c : menu_fixture("example.mnu")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_EQ(load(crlf), 1);
  EXPECT_EQ(title(0, 1), "Copy a file");
  EXPECT_EQ(colours(), "17 1F 1E 1B 1A 70 1E 1C 1E 70 01");
}

// Kept pages close ranks: a page dropped for want of choices leaves no gap, and the next page with
// choices takes its index.
TEST_F(LoaderTest, PagesWithoutChoicesAreDropped) {
  ASSERT_EQ(load_fixture("empty_pages.mnu"), 1);
  EXPECT_STREQ(menu_model.page_title[0], "First kept");
  EXPECT_STREQ(menu_model.page_title[1], "Second kept");
  EXPECT_STREQ(menu_model.page_title[2], "");
  EXPECT_EQ(title(0, 0), "one");
  EXPECT_EQ(title(1, 0), "two");
  EXPECT_EQ(title(1, 1), "three");
  // What stood under a dropped page's title does not pass to the page that takes its slot.
  EXPECT_EQ(description(0, 0), kDefaultDescription);
  EXPECT_EQ(menu_model.schedule[0][0].weekday, 'K');
  EXPECT_EQ(menu_model.schedule[1][0].weekday, 'K');
  EXPECT_EQ(description(2, 0), kDefaultDescription);
}

TEST_F(LoaderTest, NinePagesAtMost) {
  // The index 8 is the ninth page; the tenth page of the fixture must neither be counted nor
  // overwrite it.
  ASSERT_EQ(load_fixture("ten_pages.mnu"), 8);
  EXPECT_STREQ(menu_model.page_title[8], "Page 9");
  EXPECT_EQ(title(8, 0), "Choice 9");
  EXPECT_EQ(title(8, 1), "\r");
}

TEST_F(LoaderTest, TenthAndLaterChoicesReplaceTheNinth) {
  ASSERT_EQ(load_fixture("eleven_choices.mnu"), 0);
  // Slots 0 to 7 keep choices 1 to 8. From the tenth choice on, each one lands in slot 8 again, so
  // the eleventh is what remains there, with its own description and schedule.
  for (int c = 0; c < 8; ++c) EXPECT_EQ(title(0, c), "Choice " + std::to_string(c + 1));
  EXPECT_EQ(title(0, 8), "Choice 11");
  EXPECT_EQ(description(0, 8), "eleventh");
  EXPECT_EQ(description(0, 7), kDefaultDescription);
  EXPECT_EQ(menu_model.schedule[0][8].weekday, 3);
  EXPECT_EQ(menu_model.schedule[0][8].second, 1);
}

TEST_F(LoaderTest, ColourSectionOfThreeLinesFillsTheLaterSlots) {
  // The third line's value, 1E, runs on through slots 4 to 11.
  load_fixture("three_colours.mnu");
  EXPECT_EQ(colours(), "17 1F 1E 1E 1E 1E 1E 1E 1E 1E 1E");
}

// A single colour line stands for the whole table, so the first and the eleventh slot must both
// show its value. Of three digits the last two count: 100 gives 00 and 01F gives 1F. A stray
// character in front does no harm, as in x1F, but one behind spoils the value, as in 7G.
TEST_F(LoaderTest, ColourLineValues) {
  struct Case {
    const char* line;
    uint8_t value;
  } const cases[] = {
      {"1F", 0x1F},       {"x1F", 0x1F},  {"1F word", 0x00}, {"", 0x00},
      {"7", 0x07},        {"G7", 0x07},   {"7G", 0x00},      {"ff", 0xFF},
      {"\x01\x02", 0x00}, {"100", 0x00},  {"01F", 0x1F},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset menu, so no value of the case before can pass for a result.
    menu::reset_menu();
    load(std::string(c.line) + "\n~P\n:C\n!\n");
    EXPECT_EQ(menu::colour_slot(1), c.value) << '"' << c.line << '"';
    EXPECT_EQ(menu::colour_slot(11), c.value) << '"' << c.line << '"';
  }
}

TEST_F(LoaderTest, LinesAfterTheEleventhColourLineChangeNothing) {
  std::string file;
  // Gives 11 to 19, then 10 for the tenth line because 10 % 10 is 0, then 00 for the eleventh. The
  // values are all different, so a line that landed in the wrong slot would show.
  for (int i = 1; i <= 11; ++i) file += (i == 11 ? "00" : "1" + std::to_string(i % 10)) + "\n";
  // The twelfth line; its 7F must not turn up in any slot.
  file += "7F\n~P\n:C\n!\n";
  load(file);
  EXPECT_EQ(colours(), "11 12 13 14 15 16 17 18 19 10 00");
}

// Without colour lines the first menu would be black on black with Esc switched off: it gets the
// example's colours. A later one keeps the colours the menu had, so that a closed menu stays
// closed when it chains to a file without colour lines.
TEST_F(LoaderTest, MenuWithoutColourLinesKeepsTheColoursItHad) {
  const std::string kExample = "17 1F 1E 1B 1A 70 1E 1C 1E 70 01";
  const std::string kThree = "17 1F 1E 1E 1E 1E 1E 1E 1E 1E 1E";
  const std::string kClosed = "1F 00 00 00 00 00 00 00 00 00 00";
  const std::string kComment = ",only a comment\n~Page\n:Choice\n!\n";
  const std::string kClosedMenu = "1F\n00\n~Page\n:Choice\n!\n";
  const struct {
    std::vector<std::string> files;  // loaded in turn
    std::string colours;             // after the last
  } cases[] = {
      {{menu_fixture("no_colours.mnu")}, kExample},
      {{kComment}, kExample},
      {{menu_fixture("three_colours.mnu")}, kThree},
      {{menu_fixture("three_colours.mnu"), menu_fixture("no_colours.mnu")}, kThree},
      {{kClosedMenu}, kClosed},
      {{kClosedMenu, menu_fixture("no_colours.mnu")}, kClosed},
      {{kClosedMenu, kComment, menu_fixture("no_colours.mnu")}, kClosed},
      {{menu_fixture("no_colours.mnu"), menu_fixture("three_colours.mnu")}, kThree},
  };
  for (const auto& c : cases) {
    // The reset stands outside the loop over the files: colours may pass from one file to the next
    // within a case, but not from case to case.
    testing::reset_globals();
    use_machine(false);
    std::string loaded;
    for (const std::string& file : c.files) {
      EXPECT_EQ(load(file), 0);
      // The start of each file is enough to tell in a failure message which sequence was loaded.
      loaded += file.substr(0, 12) + "... ";
    }
    EXPECT_EQ(colours(), c.colours) << loaded;
  }
}

TEST_F(LoaderTest, LongLinesAreCutAndReadInPieces) {
  ASSERT_EQ(load_fixture("long_lines.mnu"), 0);
  // Titles are cut at 61 characters for a page and 52 for a choice, descriptions at 70. The marker
  // character before the text is not part of the count.
  EXPECT_EQ(std::string(menu_model.page_title[0]), std::string(61, 'T'));
  EXPECT_EQ(title(0, 0), std::string(52, 'c'));
  EXPECT_EQ(description(0, 0), "second piece");  // the rest of the choice line, read apart
  EXPECT_EQ(title(0, 1), "Short");
  EXPECT_EQ(description(0, 1), std::string(70, 'e'));
  EXPECT_EQ(title(0, 2), "not a choice");
}

TEST_F(LoaderTest, ScheduleLines) {
  ASSERT_EQ(load_fixture("schedule_above_choice.mnu"), 0);
  struct Case {
    int choice;
    uint8_t weekday, hour, minute, second;
  } const cases[] = {
      {0, 2, 23, 59, 58},  // above the page's first choice line
      {1, 7, 8, 30, 0},    // a blank for a leading zero
      {2, 7, 0, 0, 0},     // the weekday alone
      {3, 0, 1, 3, 0},     // non-digits read as far as they go
  };
  // The fields are compared one by one, so a failure names the choice and shows which part of the
  // time was misread.
  for (const Case& c : cases) {
    const menu::ScheduleEntry& e = menu_model.schedule[0][c.choice];
    EXPECT_EQ(e.weekday, c.weekday) << "choice " << c.choice;
    EXPECT_EQ(e.hour, c.hour) << "choice " << c.choice;
    EXPECT_EQ(e.minute, c.minute) << "choice " << c.choice;
    EXPECT_EQ(e.second, c.second) << "choice " << c.choice;
  }
  EXPECT_EQ(description(0, 0), "first choice description");
  // The schedule line in the colour section belongs to no page; it counts as a colour line.
  EXPECT_EQ(colours(), "01 00 00 00 00 00 00 00 00 00 00");
}

// A file without a page keeps its own colour lines when each is two hexadecimal digits (the
// only choice of a closed menu deleted leaves such a file); lines that were never meant as
// colours leave the colours the menu had, or the example's on the first load.
TEST_F(LoaderTest, FilesThatYieldNoPage) {
  const std::string kExample = "17 1F 1E 1B 1A 70 1E 1C 1E 70 01";
  const std::string kClosed = "1F 00 00 00 00 00 00 00 00 00 00";
  std::string zeros;
  for (int k = 0; k < 11; ++k) zeros += "00\n";
  std::string noise;
  // Since 37 and 251 have no common factor, the values run through all of 0 to 250 before they
  // repeat, so NUL, line ends and the marker characters all occur. The sequence is the same on
  // every run.
  for (int k = 0; k < 2048; ++k) noise += static_cast<char>((k * 37 + 11) % 251);
  // The results tell two kinds of failure apart: -1 when page lines were read but none had a
  // choice, -2 when no page line was reached. In the closed menu, 1F fills slot 1 and the 00 after
  // it fills slots 2 to 11.
  const struct {
    const char* name;
    std::string file;
    int8_t last_page;  // -3: any below 0
    std::string first_load;  // the colours as the first load
    std::string after_closed;  // the colours after a closed menu was loaded
  } cases[] = {
      {"choice lines as colour lines", "17\n1F\n:choice in the colours\n", -2, kExample,
       kClosed},
      {"page lines without choices", "17\n~Only a title\n?description\n~Another\n!\n", -1,
       "17 17 17 17 17 17 17 17 17 17 17", "17 17 17 17 17 17 17 17 17 17 17"},
      {"an empty file", "", -2, kExample, kClosed},
      {"eleven zeros", zeros, -2, "00 00 00 00 00 00 00 00 00 00 00",
       "00 00 00 00 00 00 00 00 00 00 00"},
      {"the only choice of a closed menu deleted", "1F\n00\n~Main\n!\n", -1, kClosed, kClosed},
      {"the only choice of a short closed section deleted", "1F\n00\n!\n", -2, kClosed,
       kClosed},
      {"lines after the end line", "1F\n00\n!\n:x\n", -2, kClosed, kClosed},
      {"an open menu's page deleted", "1F\n01\n!\n", -2, "1F 01 01 01 01 01 01 01 01 01 01",
       "1F 01 01 01 01 01 01 01 01 01 01"},
      {"an end line first", "!\n1F\n", -2, kExample, kClosed},
      {"carriage returns alone: one colour line",
       "00\r00\r00\r00\r00\r00\r00\r00\r00\r00\r00\r~Main\r:Run\r!\r", -2, kExample, kClosed},
      {"bytes of no text", noise, -3, kExample, kClosed},
  };
  for (const auto& c : cases) {
    // Both starting points are needed: on a first load rejected colour lines give way to the
    // example's colours, after a closed menu to that menu's own, which keeps it closed.
    for (const bool after_closed : {false, true}) {
      testing::reset_globals();
      use_machine(false);
      if (after_closed) {
        ASSERT_EQ(load("1F\n00\n~Page\n:Choice\n!\n"), 0);
      }
      const int8_t last = load(c.file);
      if (c.last_page == -3) {
        EXPECT_LT(last, 0) << c.name;
      } else {
        EXPECT_EQ(last, c.last_page) << c.name;
      }
      EXPECT_EQ(title(0, 0), "\r") << c.name;
      // With no page the loader sets a description of its own, not the default that load passes
      // in.
      EXPECT_EQ(description(0, 0), menu::kNoPageDescription) << c.name;
      EXPECT_EQ(colours(), after_closed ? c.after_closed : c.first_load) << c.name;
    }
  }
}

TEST_F(LoaderTest, ChoiceLinesAboveTheFirstPageBelongToNoPage) {
  // The stray lines stand before any page line, so neither the title nor the description may slip
  // into the first slot of the page that follows.
  ASSERT_EQ(load("01\n:stray\n?stray description\n~Page\n:Choice\n!\n"), 0);
  EXPECT_EQ(title(0, 0), "Choice");
  EXPECT_EQ(description(0, 0), kDefaultDescription);
}

TEST_F(LoaderTest, UnreadableFileEndsTheProgram) {
  std::strcpy(menu::menu_file_name, "missing.mnu");
  try {
    menu::load_menu(kDefaultDescription);
    // The simulated machine reports the end of the program as a ProgramExit exception; coming back
    // from the call normally is therefore the failure.
    FAIL() << "load_menu returned";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(m().printed(), "\n\n\n\a\aKestro: Unable to Read missing.mnu\n\n\n");
  EXPECT_TRUE(m().cursor_visible());
  // No handle may be left for the choice runner when the file could not be opened.
  EXPECT_EQ(menu::menu_file, nullptr);
}

TEST_F(LoaderTest, ReloadClosesAFileThatWasLeftOpen) {
  load_fixture("example.mnu");
  ASSERT_NE(menu::menu_file, nullptr);
  // Counts the descriptors open on the file. The second load must again give 1, because a loader
  // that merely overwrote menu_file would leave the first one open and make it 2.
  EXPECT_EQ(open_descriptors("menu.mnu"), 1);
  load_fixture("example.mnu");
  ASSERT_NE(menu::menu_file, nullptr);
  EXPECT_EQ(open_descriptors("menu.mnu"), 1);
  menu::close_menu_file();
  EXPECT_EQ(open_descriptors("menu.mnu"), 0);
}

TEST_F(LoaderTest, ArbitraryBytesNeverBreakTheLoader) {
  // The fixed seed gives the same files on every run, so a failing round can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 40; ++round) {
    // Lengths run from 0 to 19999 bytes, so an empty file is possible too.
    std::string bytes(static_cast<size_t>(random() % 20000), '\0');
    // Mostly line kinds and line ends, so that every branch of both passes is taken.
    static const char kLikely[] = "~:?@,!\\[]%>\n\r\n0123456789ABCDEF \x1a";
    for (char& b : bytes) {
      // About one byte in three is drawn from all 256 values, the others from the likely ones. The
      // - 1 leaves out the NUL that closes the literal.
      b = (random() % 3 == 0) ? static_cast<char>(random() % 256)
                              : kLikely[random() % (sizeof kLikely - 1)];
    }
    const int8_t last = load(bytes);
    // These two stop the test at once, since last bounds the loop below, and an index above 8
    // would read past the nine pages.
    ASSERT_GE(last, -2);
    ASSERT_LE(last, 8);
    // Runs zero times when last is negative, as there is then no page to look at.
    for (int p = 0; p <= last; ++p) {
      EXPECT_NE(menu_model.choice_title[p][0][0], '\r') << "a page without a choice, round " << round;
      EXPECT_LE(std::strlen(menu_model.page_title[p]), 61u);
      for (int c = 0; c < 9; ++c) {
        EXPECT_LE(std::strlen(menu_model.choice_title[p][c]), 52u);
        EXPECT_LE(std::strlen(menu_model.choice_description[p][c]), 76u);
      }
    }
  }
}

TEST_F(LoaderTest, NulBytesEndTheTextsTheyStandIn) {
  static constexpr char kBytes[] = "1F\n~Pa\0ge\n:Ch\0oice\n?De\0sc\n\0:hidden\n!\n";
  // The length is passed explicitly because a string made from the pointer alone would end at the
  // first NUL, after "~Pa". The - 1 drops only the terminator that the compiler adds.
  const std::string file(kBytes, sizeof kBytes - 1);
  ASSERT_EQ(load(file), 0);
  EXPECT_STREQ(menu_model.page_title[0], "Pa");
  EXPECT_EQ(title(0, 0), "Ch");
  // The line that begins with a NUL is no choice line, although a colon follows it, so the page
  // ends after one choice.
  EXPECT_EQ(title(0, 1), "\r");
  EXPECT_EQ(description(0, 0), "De");
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

std::string example_file(const std::string& name) {
  // Three steps up from this source file, through menu and tests, lead to the directory that holds
  // examples. The path comes from __FILE__, so the sources must still be where they were compiled.
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                    "examples" / name;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo that README's run command starts: every text fits whole, every page has choices.
TEST_F(LoaderTest, DemoMenuLoadsWhole) {
  const std::string demo = example_file("demo.mnu");
  // A file that cannot be opened reads as an empty string; stopping here tells a missing demo from
  // one that loads wrongly.
  ASSERT_FALSE(demo.empty());
  ASSERT_EQ(load(demo), 3);
  EXPECT_EQ(colours(), "1F 1F 1E 1B 1A 70 1E 1C 1E 0B 01");
  struct Choice {
    const char* title;
    const char* description;
  };
  struct Page {
    const char* title;
    std::vector<Choice> choices;
  };
  const Page pages[] = {
      {"Welcome to the Kestro demo",
       {{"About this demo", "Shows a short note, then brings you back to the menu"},
        {"Today's date, here and in UTC", "Runs date twice, waits for Enter, and returns to the menu"},
        {"Leave the menu", "Ends the menu; start it again with: kestro demo.mnu"}}},
      {"Finding your way",
       {{"Keys of the menu", "Arrows, Tab and Backspace move the bar; PgUp and PgDn turn pages"},
        {"Letters or digits", "Alt-N switches the labels between A to I and 1 to 9, and saves it"},
        {"A choice without a description", kDefaultDescription}}},
      {"Around this directory",
       {{"List the files here", "Lists the current directory a page at a time"},
        {"Free disk space", "Shows how full the file system of this directory is"},
        {"Read the settings file", "Shows kestro.mcf: blackout minutes, drives, labels, Num Lock"}}},
      {"Asking before running",
       {{"Look for a word in a file", "Asks for a word and a file, then shows the lines that hold the word"},
        {"A choice behind a password", "Asks for a password first; the demo's password is  kestro"}}},
  };
  // Whole texts are compared, so a title or description in the demo that grows beyond the loader's
  // limits fails here as a cut one.
  for (int p = 0; p < 4; ++p) {
    EXPECT_STREQ(menu_model.page_title[p], pages[p].title);
    const int count = static_cast<int>(pages[p].choices.size());
    for (int c = 0; c < count; ++c) {
      EXPECT_EQ(title(p, c), pages[p].choices[c].title) << "page " << p << ", choice " << c;
      EXPECT_EQ(description(p, c), pages[p].choices[c].description) << "page " << p << ", choice " << c;
    }
    // The end mark right after the last expected choice shows that the page has no further choices
    // than those listed.
    EXPECT_EQ(title(p, count), "\r") << "page " << p << " ends after " << count << " choices";
  }
}

}  // namespace
}  // namespace kestro
