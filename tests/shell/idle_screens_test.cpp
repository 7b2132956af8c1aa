#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/pc_keyboard.h"
#include "shell/settings.h"
#include "shell/shell_harness.h"
#include "support/standard_colours.h"

namespace kestro {
namespace {

using testing::kStandardColours;

using platform::char_key;
using platform::keys::kAltB;
using platform::keys::kAltM;
using platform::keys::kCtrlE;
using platform::keys::kDown;
using platform::keys::kEnter;
using platform::keys::kEsc;
using platform::keys::kF1;

constexpr const char* kPages =
    "~Page one\n:One\n\\echo one\n:Two\n\\echo two\n~Page two\n:Three\n\\echo three\n!\n";
constexpr const char* kPrompt = "Press almost any key to return to the menu";

// The blackout screen, its dialogs and the menu around them, through the main loop's keys and
// idle timer, with the program's own actions in the slots.
class IdleScreensTest : public testing::ShellTest {
 protected:
  IdleScreensTest() { menu(kStandardColours + kPages); }

  // The screen as it stands, with the clock's cells left out when the clock has moved since.
  std::function<void()> keep_screen(std::vector<uint8_t>& into, bool without_clock = false) {
    return [this, &into, without_clock] {
      const uint8_t* page = m().page(0);
      into.assign(page, page + platform::kPageBytes);
      if (without_clock) {
        const auto clock = static_cast<std::ptrdiff_t>(((19 - 1) * 80 + 10 - 1) * 2);
        std::fill(into.begin() + clock, into.begin() + clock + 2 * 24, uint8_t{0});
      }
    };
  }
  // A step that notes which screen is up: the blackout shows its prompt on row 1 or 22, the
  // menu its frame on row 1.
  std::function<void()> note() {
    return [this] {
      const std::string top = m().row_text(1), foot = m().row_text(22);
      seen_.push_back(top.find(kPrompt) != std::string::npos ||
                              foot.find(kPrompt) != std::string::npos
                          ? "blackout"
                      : top.rfind("╔", 0) == 0 ? "menu"
                                               : "other");
    };
  }
  std::vector<std::string> seen_;
};

TEST_P(IdleScreensTest, CtrlEAndAKeyGiveTheMenuBackCellForCell) {
  settings_file(testing::kQuietSettings);
  std::vector<uint8_t> before, after;
  m().key(kDown).idle().then(keep_screen(before)).key(kCtrlE).then(note());
  // The key that ends the blackout is not acted on: "b" would run choice two.
  m().key(char_key('b')).idle().then(keep_screen(after)).then(note());
  run();
  EXPECT_EQ(seen_, (std::vector<std::string>{"blackout", "menu"}));
  ASSERT_EQ(before.size(), static_cast<size_t>(platform::kPageBytes));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(file_exists("kt.bat"));
}

TEST_P(IdleScreensTest, TheBlackoutComesByItselfAfterTheIdleMinutes) {
  settings_file("01\n01\n00\n02\n");
  std::vector<uint8_t> before, after;
  m().idle().then(keep_screen(before, true));
  m().advance(59).then(note()).advance(1).then(note()).advance(1).then(note());
  m().key(kF1).idle().then(keep_screen(after, true)).then(note());
  run();
  EXPECT_EQ(seen_, (std::vector<std::string>{"menu", "menu", "blackout", "menu"}));
  EXPECT_EQ(after, before);  // F1 ended the blackout and opened no help
}

// With 0 minutes the blackout comes one second after the idle period began, and again one
// second after it ended.
TEST_P(IdleScreensTest, ZeroMinutes) {
  settings_file("00\n01\n00\n02\n");
  m().idle().then(note()).advance(1).then(note()).key(char_key('x')).then(note());
  m().advance(1).then(note()).key(char_key('x')).then(note());
  run();
  EXPECT_EQ(seen_, (std::vector<std::string>{"menu", "blackout", "menu", "blackout", "menu"}));
}

TEST_P(IdleScreensTest, NewMinutesHoldAtOnce) {
  struct Case {
    const char* answer;
    int seconds;  // idle seconds after the dialog closes before the blackout comes
    const char* file;
  } const cases[] = {
      {"1", 61, "01\n01\n00\n02\n"},
      {"0", 1, "00\n01\n00\n02\n"},
  };
  for (const Case& c : cases) {
    settings_file("05\n01\n00\n02\n");
    seen_.clear();
    m().key(kAltB).keys(c.answer).key(kEnter).idle().then(note());
    m().advance(c.seconds - 1).then(note()).advance(1).then(note()).key(char_key('x'));
    run();
    EXPECT_EQ(seen_, (std::vector<std::string>{"menu", "menu", "blackout"})) << c.answer;
    EXPECT_EQ(read_file("kestro.mcf"), c.file) << c.answer;
    EXPECT_EQ(shell::settings.blackout_minutes, c.answer[0] - '0') << c.answer;
  }
}

TEST_P(IdleScreensTest, EscAndAnEmptyAnswerChangeNothing) {
  const std::vector<std::function<void()>> answers = {
      [this] { m().key(kEsc); },
      [this] { m().key(kEnter); },
      [this] { m().keys("42").key(kEsc); },
  };
  for (const auto& answer : answers) {
    settings_file("05\r\n01\r\n00\r\n02\r\n");
    seen_.clear();
    m().key(kAltB);
    answer();
    m().idle().then(note()).advance(300).then(note()).advance(1).then(note()).key(char_key('x'));
    run();
    EXPECT_EQ(seen_, (std::vector<std::string>{"menu", "menu", "blackout"}));
    EXPECT_EQ(read_file("kestro.mcf"), "05\r\n01\r\n00\r\n02\r\n");
    EXPECT_EQ(shell::settings.blackout_minutes, 5);
  }
}

TEST_P(IdleScreensTest, TheNextBlackoutShowsTheNewMessage) {
  settings_file(testing::kQuietSettings);
  write_file("kestro.bmf", "The old message\n");
  std::vector<uint8_t> before, after;
  m().idle().then(keep_screen(before));
  m().key(kAltM).keys("Back at ten").key(kEnter).key(kEnter).idle().then(keep_screen(after));
  m().key(kCtrlE).then([this] {
    EXPECT_EQ(m().row_text(22), std::string(35, ' ') + "Back at ten" + std::string(34, ' '));
    EXPECT_EQ(m().row_text(23), std::string(80, ' '));
  });
  m().key(char_key('x'));
  run();
  EXPECT_EQ(read_file("kestro.bmf"), "Back at ten\n\n\n");
  EXPECT_EQ(after, before);
}

TEST_P(IdleScreensTest, AScheduleFallingDueDuringTheBlackoutRunsItsChoice) {
  settings_file(testing::kQuietSettings);
  menu(kStandardColours + "~Page one\n:One\n\\echo one\n:Due\n@7 09:15:05\n\\echo due\n!\n");
  m().key(kCtrlE).then(note()).advance(5).idle();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(seen_, std::vector<std::string>{"blackout"});
  EXPECT_EQ(read_file("kt.bat"), "echo due\n");
}

TEST_P(IdleScreensTest, AScheduledChoiceLeftWithEscFromTheBlackoutReloadsTheMenu) {
  settings_file(testing::kQuietSettings);
  menu(kStandardColours +
       "~Page one\n:One\n\\echo one\n~Page two\n:Due\n@7 09:15:05\n"
       "]Pick one\n[[x\n\\echo %1\n!\n");
  // Esc a second later, or the reload would meet the same second of the schedule again.
  m().key(platform::keys::kPgDn).key(kCtrlE).then(note()).advance(5);
  m().then([this] {
    m().advance_clock(1);
    m().type_ahead({kEsc});
  });
  m().idle().then(note());
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(seen_, (std::vector<std::string>{"blackout", "menu"}));
  EXPECT_EQ(m().region_text(56, 19, 11, 1), "Page 1 of 2");
}

KESTRO_BOTH_PROGRAMS(IdleScreensTest);

}  // namespace
}  // namespace kestro
