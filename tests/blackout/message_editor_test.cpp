/*
 * Drives the dialog that takes the three message lines, in both programs, and checks its drawing,
 * the input it accepts and the kestro.bmf it writes. Each test queues keys on the machine and then
 * calls edit(), which plays them. The open dialog can only be examined from a queued then() step,
 * because the menu's screen is back by the time edit() returns; the file, the bells and the cursor
 * are checked after that.
 */
#include "blackout/message_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "blackout/blackout_fixture.h"
#include "platform/pc/pc_keyboard.h"
#include "shell/shell_harness.h"
#include "support/screen_picture.h"

namespace kestro::testing {
namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;

// Both programs draw this dialog straight into the text buffer.
class MessageEditorTest : public BlackoutDialogTest {
 protected:
  void edit() { blackout::edit_blackout_message(context()); }
};

TEST_P(MessageEditorTest, BoxShadowAndFields) {
  const std::vector<uint8_t> menu_screen = screen();
  bool cursor_shown = false;
  m().then([&] {
    // Noted here and checked after edit(): if this step never ran, the flag would still be false
    // and the test would fail rather than skip the picture.
    cursor_shown = m().cursor_visible();
    const std::string top = "╔" + repeated("═", 66) + "╗", bottom = "╚" + repeated("═", 66) + "╝";
    const std::string rule = "╟" + repeated("─", 66) + "╢";
    const std::string inside(66, ' ');
    // The label with its border takes 10 columns, the field 57 and the right border 1, which makes
    // the box 68 wide; the last two blanks are the shadow.
    const std::string field = std::string(57, ' ') + "║  ";
    EXPECT_SCREEN(m(), 3, 7,
                  {
                      top + "  ",
                      "║            Enter the blackout message to be displayed            ║  ",
                      rule + "  ",
                      "║ [Line 1>" + field,
                      "║ [Line 2>" + field,
                      "║ [Line 3>" + field,
                      "║" + inside + "║  ",
                      bottom + "  ",
                      std::string(70, ' '),
                  });
    const std::string b68(68, 'b');
    // The same 70 columns as in the text: 2 for border and blank, 8 for the label, 58 for field
    // and border, 2 for the shadow. The shadow begins two rows below the top of the box and two
    // columns in from its left edge.
    const std::string field_row = "bbtttttttt" + std::string(58, 'b') + "ss";
    EXPECT_SCREEN_ATTRS(m(), 3, 7,
                        {
                            b68 + "bb",
                            "b" + std::string(66, 't') + "b" + "bb",
                            b68 + "ss",
                            field_row,
                            field_row,
                            field_row,
                            b68 + "ss",
                            b68 + "ss",
                            "bb" + std::string(68, 's'),
                        },
                        {{'b', 0x17}, {'t', 0x1F}, {'s', 0x00}});
  });
  // Enter on the empty first line is enough to close the dialog.
  m().key(kEnter);
  edit();
  EXPECT_TRUE(cursor_shown);
  EXPECT_FALSE(m().cursor_visible());
  EXPECT_EQ(screen(), menu_screen);
}

TEST_P(MessageEditorTest, TypedLinesAtTheirPlaces) {
  m().keys("Back soon").key(kEnter).keys("at ten").then([&] {
    // The fields start at column 13, the box's column 3 plus the 10 columns of border and label.
    EXPECT_SCREEN(m(), 13, 10, {"Back soon ", "at ten    ", "          "});
    // "Back soon" has nine characters, so nine cells have turned to 07 and the tenth still has the
    // field's 17.
    EXPECT_EQ(m().region_attrs(13, 10, 10, 1), "07 07 07 07 07 07 07 07 07 17");
  });
  m().key(kEnter).key(kEnter);
  edit();
  EXPECT_EQ(read_file("kestro.bmf"), "Back soon\nat ten\n\n");
}

TEST_P(MessageEditorTest, TheFileAlwaysHoldsThreeLines) {
  struct Case {
    const char* name;
    std::function<void(platform::MemoryMachine&)> script;
    std::string file;
    int bells;
  } const cases[] = {
      {"Enter at once", [](auto& k) { k.key(kEnter); }, "\n\n\n", 0},
      {"two lines and an empty third",
       [](auto& k) { k.keys("one").key(kEnter).keys("two").key(kEnter).key(kEnter); },
       "one\ntwo\n\n", 0},
      {"three lines",
       [](auto& k) { k.keys("a").key(kEnter).keys("b").key(kEnter).keys("c").key(kEnter); },
       "a\nb\nc\n", 0},
      {"an empty line ends the input", [](auto& k) { k.keys("first").key(kEnter).key(kEnter); },
       "first\n\n\n", 0},
      {"Esc does not cancel", [](auto& k) { k.keys("ab").key(kEsc).key(kEnter).key(kEnter); },
       "ab\n\n\n", 1},
      {"56 characters a line",
       [](auto& k) { k.keys(std::string(60, 'w')).key(kEnter).key(kEnter); },
       std::string(56, 'w') + "\n\n\n", 4},
  };
  for (const Case& c : cases) {
    // An old message is there before each case, so that an empty answer is seen to replace it with
    // three empty lines.
    write_file("kestro.bmf", "old message\n");
    // The machine's count runs on from case to case, so only the difference is compared. Of 60
    // characters typed into a line of 56, the last four ring, and Esc rings once without ending
    // the input.
    const int bells = m().bells();
    c.script(m());
    edit();
    EXPECT_EQ(read_file("kestro.bmf"), c.file) << c.name;
    EXPECT_EQ(m().bells() - bells, c.bells) << c.name;
    EXPECT_EQ(m().steps_left(), 0u) << c.name;
  }
}

// The refusal is said in the dialog until a key; then the menu is as it was.
TEST_P(MessageEditorTest, AReadOnlyMessageFileStaysAsItWasAndTheUserIsTold) {
  write_file("kestro.bmf", "keep\r\nthis\r\n");
  chmod(path("kestro.bmf").c_str(), 0444);
  const std::vector<uint8_t> menu_screen = screen();
  // The blank at the end is the key that dismisses the refusal.
  m().keys("new").key(kEnter).key(kEnter).keys(" ");
  edit();
  EXPECT_EQ(read_file("kestro.bmf"), "keep\r\nthis\r\n");
  EXPECT_EQ(screen(), menu_screen);
  // Without the key, the message stands in the dialog.
  m().keys("new").key(kEnter).key(kEnter);
  // The script runs out while the dialog waits for that key. The exception leaves the dialog on
  // the screen, where the rows can be read.
  EXPECT_THROW(edit(), platform::ScriptEnd);
  EXPECT_NE(m().row_text(10).find("The blackout message could not be written: permission was denied."),
            std::string::npos)
      << m().row_text(10);
  EXPECT_NE(m().row_text(11).find("Press almost any key..."), std::string::npos);
}

KESTRO_BOTH_PROGRAMS(MessageEditorTest);

}  // namespace
}  // namespace kestro::testing
