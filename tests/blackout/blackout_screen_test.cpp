/*
 * Runs the idle screen on a scripted machine and checks its two layouts, its clock row, its
 * message lines and the ways it ends. Each test first queues steps on the machine (time, keys,
 * buttons, callbacks) and then calls show_blackout, which plays them. A queued note() records what
 * the screen shows into shown_, and the comparisons with the pictures that layout() builds come
 * after the call has returned. The scripts here close with a key, or with a scheduled choice
 * falling due, since nothing else ends the screen.
 */
#include "blackout/blackout_screen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "blackout/blackout_fixture.h"
#include "platform/pc/pc_keyboard.h"
#include "support/screen_picture.h"

namespace kestro::testing {
namespace {

using blackout::show_blackout;
using platform::char_key;
using platform::keys::kEnter;
using platform::keys::kF1;
using platform::keys::kLeft;

constexpr const char* kPrompt = "Press almost any key to return to the menu";

// The rows that carry text in either layout, with their attribute rows: "7" for 07h, "0" for 00h.
struct Shown {
  // Entries 0 to 2 are screen rows 1 to 3 and entries 3 to 5 are rows 22 to 24, so the clock is
  // rows[2] in layout A and rows[5] in layout B.
  std::vector<std::string> rows;   // rows 1 to 3 and 22 to 24
  std::vector<std::string> attrs;  // the same rows, one letter a row
  int32_t idle_start = 0;
  bool rest_blank = false;  // rows 4 to 21 and 25
};

class BlackoutScreenTest : public BlackoutTest {
 protected:
  // A step that notes what the screen shows once the pass before it has drawn.
  std::function<void()> note() {
    // The record is built inside the step, so one script can queue several notes and each run adds
    // an entry of its own.
    return [this] {
      Shown s;
      for (int row : {1, 2, 3, 22, 23, 24}) {
        s.rows.push_back(m().row_text(row));
        const std::string attrs = m().region_attrs(1, row, 80, 1);
        // Attributes come as two hex digits a cell, as in "07 07". A row of 00 also consists of
        // characters allowed here, so only the search for "00" tells it from a row of 07.
        const bool all_07 = attrs.find_first_not_of("07 ") == std::string::npos &&
                            attrs.find("00") == std::string::npos;
        const bool all_00 = attrs.find_first_not_of("0 ") == std::string::npos;
        // A mixed row keeps its whole attribute text: it then matches neither "7" nor "0", and the
        // failure message shows which cells differ.
        s.attrs.push_back(all_07 ? "7" : all_00 ? "0" : attrs);
      }
      s.idle_start = idle_start_;
      const std::string rest = m().region_text(1, 4, 80, 18) + m().row_text(25);
      const std::string rest_attrs =
          m().region_attrs(1, 4, 80, 18) + m().region_attrs(1, 25, 80, 1);
      // The line breaks between the rows of the region are allowed. Where row 25 is joined on
      // without a break the attributes read "0707", which holds no false "00".
      s.rest_blank = rest.find_first_not_of(" \n") == std::string::npos &&
                     rest_attrs.find_first_not_of("07 \n") == std::string::npos &&
                     rest_attrs.find("00") == std::string::npos;
      shown_.push_back(s);
    };
  }
  // The rows and attributes of a layout: A has the prompt on top, B the message.
  static Shown layout(bool a, const std::string& clock, const std::vector<std::string>& lines) {
    // The lines must be three, empty ones included, because the message is indexed up to 2 below.
    const std::string prompt = centred_row(kPrompt), time = centred_row(clock);
    std::vector<std::string> message;
    for (const std::string& l : lines) message.push_back(centred_row(l));
    Shown s;
    if (a) {
      s.rows = {prompt, message[1], time, message[0], message[1], message[2]};
      s.attrs = {"7", "0", "7", "7", "7", "7"};
    } else {
      s.rows = {message[0], message[1], message[2], prompt, message[1], time};
      s.attrs = {"7", "7", "7", "7", "0", "7"};
    }
    return s;
  }

  // One entry for each note that ran, in script order. A test that runs the screen more than once
  // clears it before each run.
  std::vector<Shown> shown_;
};

// The idle start is not compared here, and a layout's own rest_blank is not read: the tests check
// the first themselves where it matters, and the second must be true of each actual screen.
void expect_shown(const Shown& actual, const Shown& expected, const std::string& what) {
  EXPECT_EQ(actual.rows, expected.rows) << what;
  EXPECT_EQ(actual.attrs, expected.attrs) << what;
  EXPECT_TRUE(actual.rest_blank) << what;
}

TEST_F(BlackoutScreenTest, LayoutsChangePlacesOnTheExactMinute) {
  write_file("kestro.bmf", "First line\nSecond line\nThird\n");
  const std::vector<std::string> lines = {"First line", "Second line", "Third"};
  const int32_t start = calendar();
  // The notes fall at 0, 59, 60 and 120 seconds: the first two must see layout A, the third B, and
  // the fourth A again.
  m().then(note()).advance(59).then(note()).advance(1).then(note()).advance(60).then(note());
  m().keys("x");
  EXPECT_EQ(show_blackout(context()), blackout::kBlackoutEnded);
  ASSERT_EQ(shown_.size(), 4u);
  expect_shown(shown_[0], layout(true, "Monday March 07 09:15:00 1994", lines), "at the start");
  expect_shown(shown_[1], layout(true, "Monday March 07 09:15:59 1994", lines), "59 s");
  expect_shown(shown_[2], layout(false, "Monday March 07 09:16:00 1994", lines), "60 s");
  expect_shown(shown_[3], layout(true, "Monday March 07 09:17:00 1994", lines), "120 s");
  EXPECT_EQ(shown_[0].idle_start, start);
  EXPECT_EQ(shown_[2].idle_start, start + 60);  // each flip starts the next minute
  EXPECT_EQ(shown_[3].idle_start, start + 120);
}

TEST_F(BlackoutScreenTest, BothLayoutsAsGoldenScreens) {
  write_file("kestro.bmf", "Closed for lunch\nBack at two\nThe front desk\n");
  // A step runs after the pass before it has drawn, so this one sees layout A; the next picture,
  // 60 seconds on, is layout B.
  m().then([this] { EXPECT_GOLDEN_SCREEN(m(), "blackout-a"); });
  m().advance(60).then([this] { EXPECT_GOLDEN_SCREEN(m(), "blackout-b"); }).keys("x");
  EXPECT_EQ(show_blackout(context()), blackout::kBlackoutEnded);
}

TEST_F(BlackoutScreenTest, AMissedMinuteStopsTheFlipping) {
  const std::vector<std::string> empty = {"", "", ""};
  // The clock jumps from 0 to 61 seconds, so no pass sees a difference of exactly 60. The layout
  // stays A while the clock row goes on, and at 121 seconds it has still not changed.
  m().advance(61).then(note()).advance(60).then(note()).keys("x");
  show_blackout(context());
  ASSERT_EQ(shown_.size(), 2u);
  expect_shown(shown_[0], layout(true, "Monday March 07 09:16:01 1994", empty), "61 s");
  expect_shown(shown_[1], layout(true, "Monday March 07 09:17:01 1994", empty), "121 s");
}

TEST_F(BlackoutScreenTest, WithoutAMessageFileOnlyThePromptAndTheClockShow) {
  m().then(note()).keys("x");
  show_blackout(context());
  ASSERT_EQ(shown_.size(), 1u);
  expect_shown(shown_[0], layout(true, "Monday March 07 09:15:00 1994", {"", "", ""}), "");
  // The odd fill of the 29-character clock puts 26 blanks in front and 25 after it.
  EXPECT_EQ(shown_[0].rows[2].find('M'), 26u);
}

TEST_F(BlackoutScreenTest, MessageLinesAsTheFileGivesThem) {
  const std::string hundred = std::string(50, 'a') + std::string(50, 'b');
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
  } const cases[] = {
      {"a line of 100 characters",
       hundred + "\nnext\n",
       {hundred.substr(0, 79), hundred.substr(79), "next"}},
      {"one line", "Only this\n", {"Only this", "", ""}},
      {"CR LF and no last line end", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"lines after the third", "1\n2\n3\n4\n", {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    write_file("kestro.bmf", c.file);
    shown_.clear();
    m().then(note()).keys("x");
    show_blackout(context());
    ASSERT_EQ(shown_.size(), 1u) << c.name;
    expect_shown(shown_[0], layout(true, "Monday March 07 09:15:00 1994", c.lines), c.name);
  }
}

TEST_F(BlackoutScreenTest, TheClockIsEnglishWhateverTheLocale) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* text;
  } const cases[] = {
      {2024, 9, 4, 7, 5, 3, "Wednesday September 04 07:05:03 2024"},
      {1999, 12, 31, 23, 59, 59, "Friday December 31 23:59:59 1999"},
      {2000, 2, 29, 0, 0, 0, "Tuesday February 29 00:00:00 2000"},
      {2026, 6, 21, 12, 0, 0, "Sunday June 21 12:00:00 2026"},
      {2026, 1, 3, 12, 0, 0, "Saturday January 03 12:00:00 2026"},
  };
  // Copied into a string, because a later setlocale may overwrite the text its result points to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    // A locale that is not installed is skipped; "C" exists everywhere, so the cases run at least
    // once.
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    for (const Case& c : cases) {
      m().set_clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
      shown_.clear();
      m().then(note()).keys("x");
      show_blackout(context());
      ASSERT_EQ(shown_.size(), 1u);
      EXPECT_EQ(shown_[0].rows[2], centred_row(c.text)) << locale;
    }
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, before.c_str());
}

TEST_F(BlackoutScreenTest, AKeyEndsItAndIsConsumed) {
  const std::vector<uint8_t> menu_screen = screen();
  for (uint16_t key : {uint16_t{char_key('x')}, uint16_t{kF1}, uint16_t{kLeft}, uint16_t{kEnter}}) {
    fill_pattern();
    // The three seconds set the end of the blackout apart from its start; without them an idle
    // start written on entry would pass the check below as well.
    m().advance(3).key(key);
    EXPECT_EQ(show_blackout(context()), blackout::kBlackoutEnded) << key;
    EXPECT_EQ(screen(), menu_screen) << key;
    uint8_t left = 0;  // nothing waits, not even the scan code of an extended key
    EXPECT_FALSE(m().dos_read_char(left, platform::KeyWait::none)) << key;
    EXPECT_EQ(idle_start_, calendar()) << key;  // the next idle period starts as it ends
    // The screen of the blackout went into the buffer in exchange.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer_) + 2 * 19, 1), "P") << key;
  }
}

TEST_F(BlackoutScreenTest, ButtonsAndShiftKeysDoNotEndIt) {
  m().set_mouse(3);
  // Each of three button bits is pressed alone and released again.
  m().buttons(1).buttons(0).buttons(2).buttons(0).buttons(4).buttons(0);
  m().then([this] { m().set_bios_byte(platform::kShiftFlags, 0x0F); });
  m().then(note()).keys("x");
  show_blackout(context());
  // Had a button or shift key ended the screen, the note would not have run and steps would be
  // left over. One entry and no steps left show that x did it.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rows[0], centred_row(kPrompt));
  EXPECT_EQ(m().steps_left(), 0u);
}

TEST_F(BlackoutScreenTest, AScheduledChoiceRunsFromIt) {
  load_menu_file(std::string(kBlackoutMenu)
                     .replace(std::string(kBlackoutMenu).find(":Two"), 4, ":Two\n@7 09:15:30"));
  // The choice is due at 09:15:30 and the clock starts at 09:15:00: the screen idles through
  // second 29 and must act on second 30.
  m().advance(29).idle().advance(1).idle();
  // The hand-off leaves show_blackout as a ProgramExit exception, after the batch file is written,
  // so the line after the call is reached only when the choice did not run.
  try {
    show_blackout(context());
    ADD_FAILURE() << "the program did not hand off";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(read_file("kt.bat"), "echo two\n");
}

TEST_F(BlackoutScreenTest, AScheduledChoiceThatEndsInAReloadLeavesTheMenuToTheReload) {
  load_menu_file("1A\n~M\n:A\n\\echo a\n:Pick\n@7 09:15:02\n]Pick one\n[[x\n\\echo %1\n!\n");
  const std::vector<uint8_t> menu_screen = screen();
  m().advance(2).key(platform::keys::kEsc);
  EXPECT_EQ(show_blackout(context()), 1);
  // After a key the menu's screen is put back, as AKeyEndsItAndIsConsumed checks; on this way out
  // it must not be.
  EXPECT_NE(screen(), menu_screen);
}

}  // namespace
}  // namespace kestro::testing
