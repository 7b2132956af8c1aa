/*
 * Drives the two line editors, edit_field and input_line, on a simulated machine: a script of key
 * words is queued first, the editor runs until a key ends it, and then the caller's buffer,
 * tk_status, the cursor, the bell count and the screen cells are compared. The script must be
 * queued before the call, since the editors take their keys from that queue. tk_status is global
 * state, so the helpers store 99 in it beforehand and a status that was not set is noticed. Table
 * tests call use_machine(false) for each case, so that bells, cursor and screen of one case do not
 * count in the next.
 */
#include "toolkit/field_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/video.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using namespace toolkit;
namespace keys = platform::keys;
using Keys = std::vector<uint16_t>;
using enum CaseMode;

// Goes through unsigned char so that bytes from 80h up, such as the 84h in CaseModes, reach
// char_key as positive codes even where plain char is signed.
Keys typed(const std::string& text) {
  Keys out;
  for (unsigned char c : text) out.push_back(platform::char_key(c));
  return out;
}

// Takes the left operand by value and appends to that copy, so shared constants such as kEnterKey
// are not changed. Keys is only an alias of a std::vector, so argument-dependent lookup would not
// search here; the operator is found because its users stand in the same unnamed namespace.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Keys kEnterKey = {keys::kEnter};

// The toolkit counts columns and rows from 1, the machine's cursor calls from 0; hence the - 1
// wherever these two are handed to set_cursor or compared with get_cursor.
constexpr uint8_t kCol = 10;
constexpr uint8_t kRow = 5;
constexpr uint8_t kAttr = 0x1F;

class FieldEditor : public MachineTest {
 protected:
  // Everything a case can compare once the editor has returned. With the text "ab", a cursor of 3
  // means the cell just after the b.
  struct Outcome {
    std::string text;
    int status;
    int cursor;  // position in the field, 1 = first column
    int bells;
    std::string screen;  // the field's cells and two beyond, trailing blanks left out
  };

  // Shows the field as the callers do (coloured, with its text), then edits it.
  Outcome edit(const std::string& initial, uint8_t width, uint8_t pos, const Keys& script,
               uint8_t abort_key = keys::kEsc.character, uint8_t abort_is_char = 1,
               CaseMode case_mode = as_typed) {
    platform::Machine& pc = m();
    pc.set_cursor(0, kCol - 1, kRow - 1);
    // Blanks the whole width in the field colour before the text goes in, so the cells after a
    // short text carry kAttr too; EditedCellsKeepTheFieldAttribute relies on this when it reads
    // all six cells.
    pc.write_char_attr(0, ' ', kAttr, width);
    for (size_t k = 0; k < initial.size(); ++k) {
      pc.set_cursor(0, static_cast<uint8_t>(kCol - 1 + k), kRow - 1);
      pc.write_char_attr(0, static_cast<uint8_t>(initial[k]), kAttr, 1);
    }
    for (uint16_t w : script) m().key(w);
    // A width is at most 255, so 256 bytes hold the longest text and its terminator.
    std::vector<char> buf(256, '\0');
    // The + 1 copies the terminator along with the text.
    std::memcpy(buf.data(), initial.c_str(), initial.size() + 1);
    tk_status = 99;
    edit_field(buf.data(), kCol, kRow, kAttr, width, pos, abort_key, abort_is_char, case_mode);
    uint8_t c = 0, r = 0;
    pc.get_cursor(0, c, r);
    EXPECT_EQ(r, kRow - 1);
    // An editor that stops too early can still leave the right text behind when the remaining keys
    // would have changed nothing; the queue shows the difference.
    EXPECT_EQ(m().steps_left(), 0u) << "keys left unread";
    // Reads two cells more than the width, so a character written beyond the right end of the
    // field appears in the comparison.
    std::string screen = m().region_text(kCol, kRow, width + 2, 1);
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased and an empty field compares equal to "".
    screen.erase(screen.find_last_not_of(' ') + 1);
    // Turns the machine's column into a field position: column 9 counted from 0 is the first cell,
    // 9 - 9 + 1 = 1, and column 11 gives 3.
    return {buf.data(), tk_status, c - (kCol - 1) + 1, m().bells(), screen};
  }
};

// A key that cannot act rings once and changes nothing, while keys without a function here, such
// as Home or F1, are passed over silently. The cursor stays inside the field: after the fifth
// character in a width of 5 it stands on column 5, not 6.
TEST_F(FieldEditor, EditingKeys) {
  struct Case {
    const char* what;
    std::string initial;
    // pos counts from 0 but the expected cursor from 1. With "ac" and pos 1 the edit starts on the
    // c; typing b gives "abc" and leaves the cursor on the c again, now position 3.
    uint8_t width, pos;
    Keys script;
    std::string text;
    int cursor, bells;
    std::string screen;
  };
  const std::vector<Case> cases = {
      {"a full field refuses the sixth character", "", 5, 0, typed("abcdef") + kEnterKey,
       "abcde", 5, 1, "abcde"},
      {"typing inserts at the cursor", "ac", 8, 1, typed("b") + kEnterKey, "abc", 3, 0, "abc"},
      {"inserting in the last column keeps the cursor there", "abcd", 5, 4, typed("ef") + kEnterKey,
       "abcde", 5, 1, "abcde"},
      {"inserting before a nearly full text", "abcd", 5, 0, typed("xy") + kEnterKey, "xabcd", 2, 1,
       "xabcd"},
      {"pos past the end starts after the text", "ab", 8, 200, typed("c") + kEnterKey, "abc", 4, 0,
       "abc"},
      {"Backspace after the last character", "abc", 6, 3, Keys{keys::kBackspace} + kEnterKey, "ab",
       3, 0, "ab"},
      {"Backspace inside the text", "abcd", 6, 2, Keys{keys::kBackspace} + kEnterKey, "acd", 2, 0,
       "acd"},
      {"Backspace at position 1", "ab", 6, 0, Keys{keys::kBackspace} + kEnterKey, "ab", 1, 1,
       "ab"},
      {"Del on the first character", "ab cd", 8, 0, Keys{keys::kDel} + kEnterKey, "b cd", 1, 0,
       "b cd"},
      {"Del after the last character", "ab", 8, 2, Keys{keys::kDel} + kEnterKey, "ab", 3, 1,
       "ab"},
      {"Right on an empty field", "", 5, 0, Keys{keys::kRight} + kEnterKey, "", 1, 1, ""},
      {"Right in the last column", "abcde", 5, 4, Keys{keys::kRight} + kEnterKey, "abcde", 5, 1,
       "abcde"},
      {"Right then Left", "abc", 5, 0, Keys{keys::kRight, keys::kRight, keys::kLeft} + kEnterKey,
       "abc", 2, 0, "abc"},
      {"Left at position 1", "abc", 5, 0, Keys{keys::kLeft} + kEnterKey, "abc", 1, 1, "abc"},
      {"Home, End, Up, Insert and F1 do nothing", "abc", 5, 1,
       Keys{keys::kHome, keys::kEnd, keys::kUp, keys::kInsert, keys::kF1} + kEnterKey, "abc", 2, 0,
       "abc"},
      {"control characters are refused", "", 5, 0,
       Keys{keys::kTab, platform::ctrl_key('a')} + kEnterKey, "", 1, 2, ""},
      {"Enter ends at once", "", 5, 0, kEnterKey, "", 1, 0, ""},
  };
  for (const Case& c : cases) {
    // The first case expects one bell and the second none, so the count has to start again for
    // each case.
    use_machine(false);
    const Outcome o = edit(c.initial, c.width, c.pos, c.script);
    EXPECT_EQ(o.text, c.text) << c.what;
    // Each script ends with Enter while the abort key is Esc, so the status has to be 0 and no
    // longer the 99 stored by edit.
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_EQ(o.cursor, c.cursor) << c.what;
    EXPECT_EQ(o.bells, c.bells) << c.what;
    EXPECT_EQ(o.screen, c.screen) << c.what;
  }
}

// Starting on the b, Del closes the gap to "acd" and x opens it again to "axcd", so the tail of
// the text is moved both ways. The attributes are read over the full width to include the cell
// that Del empties at the end.
TEST_F(FieldEditor, EditedCellsKeepTheFieldAttribute) {
  const Outcome o = edit("abcd", 6, 1, Keys{keys::kDel} + typed("x") + kEnterKey);
  EXPECT_EQ(o.text, "axcd");
  EXPECT_EQ(m().region_attrs(kCol, kRow, 6, 1), "1F 1F 1F 1F 1F 1F");
}

// Ctrl-Left lands on the first character of a word, Ctrl-Right on the position just after one. In
// "ab cd ef" Ctrl-Right from the e gives 9, since the text has 8 characters; in "ab cd" with width
// 5 there is no sixth cell, so it stops at 5. A jump that can still move does not ring even if it
// finds no word, as with "   x"; only one that cannot move at all does.
TEST_F(FieldEditor, WordJumpsLandWhereExpected) {
  struct Case {
    const char* what;
    std::string text;
    uint8_t width, pos;
    uint16_t key;
    int cursor, bells;
  };
  const Case cases[] = {
      {"Ctrl-Left on c goes to a", "ab cd", 10, 3, keys::kCtrlLeft, 1, 0},
      {"Ctrl-Left on d goes to c", "ab cd", 10, 4, keys::kCtrlLeft, 4, 0},
      {"Ctrl-Left on a rings", "ab cd", 10, 0, keys::kCtrlLeft, 1, 1},
      {"Ctrl-Left after the text", "ab cd", 10, 5, keys::kCtrlLeft, 4, 0},
      {"Ctrl-Left over blanks only", "   x", 10, 2, keys::kCtrlLeft, 1, 0},
      {"Ctrl-Left across several blanks", "ab   cd", 10, 5, keys::kCtrlLeft, 1, 0},
      {"Ctrl-Right on a goes to the blank after ab", "ab cd ef", 10, 0, keys::kCtrlRight, 3, 0},
      {"Ctrl-Right on b goes to the same blank", "ab cd ef", 10, 1, keys::kCtrlRight, 3, 0},
      {"Ctrl-Right on that blank goes after cd", "ab cd ef", 10, 2, keys::kCtrlRight, 6, 0},
      {"Ctrl-Right on e goes after f", "ab cd ef", 10, 6, keys::kCtrlRight, 9, 0},
      {"Ctrl-Right with only blanks after", "ab  ", 10, 2, keys::kCtrlRight, 5, 0},
      {"Ctrl-Right into a full field stops on its last character", "ab cd", 5, 3, keys::kCtrlRight,
       5, 0},
      {"Ctrl-Right after the text rings", "ab", 10, 2, keys::kCtrlRight, 3, 1},
      {"Ctrl-Right in the last column rings", "abcde", 5, 4, keys::kCtrlRight, 5, 1},
  };
  for (const Case& c : cases) {
    use_machine(false);
    const Outcome o = edit(c.text, c.width, c.pos, Keys{c.key} + kEnterKey);
    EXPECT_EQ(o.cursor, c.cursor) << c.what;
    EXPECT_EQ(o.bells, c.bells) << c.what;
    // The text is compared as well, because a jump may move the cursor but must not alter a
    // character.
    EXPECT_EQ(o.text, c.text) << c.what;
  }
}

// Buffer and screen are compared separately: the buffer holds code page 437 bytes, while
// region_text gives Unicode text, so the byte 84h in the result stands as U+00E4 in the screen
// column.
TEST_F(FieldEditor, CaseModes) {
  struct Case {
    CaseMode mode;
    const char* typed_text;
    const char* result;
    const char* screen;
  };
  const Case cases[] = {
      {lower, "DOS", "dos", "dos"},
      {lower, "Dos1!", "dos1!", "dos1!"},
      {upper, "dos", "DOS", "DOS"},
      {upper, "a\x84z", "A\x84Z", "A\u00e4Z"},  // letters beyond a-z stay as typed
      {as_typed, "DoS", "DoS", "DoS"},
      {as_typed, "dOs", "dOs", "dOs"},
  };
  for (const Case& c : cases) {
    use_machine(false);
    // The abort key is Esc again, written out only because the case mode comes after it in the
    // parameter list.
    const Outcome o =
        edit("", 10, 0, typed(c.typed_text) + kEnterKey, keys::kEsc.character, 1, c.mode);
    EXPECT_EQ(o.text, c.result) << c.typed_text;
    EXPECT_EQ(o.screen, c.screen) << c.typed_text;
  }
}

// abort_is_char decides which half of a key is compared with abort_key: 1 the character, 0 the
// scan code. Status 2 reports an abort, and what was typed up to then stays in the buffer. The
// comparison uses the key as typed, before case conversion: with upper and 'q', the script "aq"
// stores A and then ends. An abort_key of 0 stands for none, so F1, whose character is 0, does not
// end the edit.
TEST_F(FieldEditor, AbortKeys) {
  struct Case {
    const char* what;
    Keys script;
    uint8_t abort_key, abort_is_char;
    CaseMode case_mode;
    int status, bells;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Esc as the abort character keeps the text", typed("abc") + Keys{keys::kEsc},
       keys::kEsc.character, 1, as_typed, 2, 0, "abc"},
      {"Esc with the flag 0 is a refused control character", typed("ab") + Keys{keys::kEsc} + kEnterKey,
       keys::kEsc.character, 0, as_typed, 0, 1, "ab"},
      {"a scan code abort key", typed("ab") + Keys{keys::kF1}, keys::kF1.scan, 0, as_typed, 2, 0, "ab"},
      {"a scan code abort key that no key gives", typed("ab") + kEnterKey, 0x0D, 0, as_typed, 0, 0, "ab"},
      {"Enter as the abort character", typed("yes") + kEnterKey, keys::kEnter.character, 1, as_typed, 2,
       0, "yes"},
      {"a printable abort key is tested before the case", typed("aq"), 'q', 1, upper, 2, 0, "A"},
      {"the case-converted character is not the abort key", typed("Q") + kEnterKey, 'q', 1, as_typed, 0, 0,
       "Q"},
      {"no abort key: Esc rings", Keys{keys::kEsc} + kEnterKey, 0, 1, as_typed, 0, 1, ""},
      {"no abort key: NUL with the flag 0 lets keys through", Keys{keys::kF1} + kEnterKey, 0, 0, as_typed, 0,
       0, ""},
  };
  // Enter may itself be the abort character. The abort test then wins and the status is 2, not the
  // 0 of an ordinary Enter.
  for (const Case& c : cases) {
    use_machine(false);
    const Outcome o = edit("", 10, 0, c.script, c.abort_key, c.abort_is_char, c.case_mode);
    EXPECT_EQ(o.status, c.status) << c.what;
    EXPECT_EQ(o.bells, c.bells) << c.what;
    EXPECT_EQ(o.text, c.text) << c.what;
  }
}

// Arguments that leave nothing to edit make edit_field return before it reads a key. Only a text
// longer than the field gives status 1; the other cases give 0, just as Enter does, so a caller
// cannot tell them apart by the status. In a full field pos 5 has no cell to stand on, whereas in
// a field with room a large pos is brought back to the end of the text.
TEST_F(FieldEditor, SilentEarlyReturns) {
  struct Case {
    const char* what;
    std::string initial;
    uint8_t col, row, width, pos;
    int status;
  };
  const Case cases[] = {
      {"text longer than the field", "abcdef", kCol, kRow, 5, 0, 1},
      {"full field with the cursor past its end", "abcde", kCol, kRow, 5, 5, 0},
      {"column 0", "ab", 0, kRow, 5, 0, 0},
      {"row 0", "ab", kCol, 0, 5, 0, 0},
      {"width 0", "", kCol, kRow, 0, 0, 0},
  };
  for (const Case& c : cases) {
    use_machine(false);
    // One key is waiting, so an editor that did read would leave steps_left at 0. The call is made
    // directly because edit expects its whole script to be consumed.
    m().keys("x");
    char buf[16];
    std::strcpy(buf, c.initial.c_str());
    tk_status = 99;
    edit_field(buf, c.col, c.row, kAttr, c.width, c.pos, keys::kEsc.character, 1, as_typed);
    EXPECT_EQ(tk_status, c.status) << c.what;
    EXPECT_EQ(std::string(buf), c.initial) << c.what;
    EXPECT_EQ(m().steps_left(), 1u) << c.what << ": no key is read";
  }
}

// The field is full after a and b, with the cursor in its last column. The c, the Right and the
// Tab would each ring with the beep on, so three bells are suppressed here while the keys are
// still refused.
TEST_F(FieldEditor, NoBellWhenBeepIsOff) {
  video.beep_on = 0;
  const Outcome o = edit("", 2, 0, typed("abc") + Keys{keys::kRight, keys::kTab} + kEnterKey);
  EXPECT_EQ(o.text, "ab");
  EXPECT_EQ(o.bells, 0);
}

// The screen ends at row 25; a field placed beyond it edits its text without writing on the
// rows the screen does have.
TEST_F(FieldEditor, AFieldOffTheScreenWritesNoCellOnIt) {
  const std::string before = m().screen_text();
  m().keys("abc\r");
  char buf[16] = "";
  // Ten cells from column 255 run to 264, more than a uint8_t holds, so a column that wrapped
  // round would land back on the visible screen and change the text compared below.
  edit_field(buf, 255, 255, kAttr, 10, 0, keys::kEsc.character, 1, as_typed);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(m().screen_text(), before);
}

class InputLine : public MachineTest {
 protected:
  // Appends its script to whatever the test has already queued; BadArgumentsReadNoKey queues its
  // own keys and passes an empty script.
  std::string run(uint8_t col, uint8_t row, uint8_t attr, uint8_t maxlen, CaseMode case_mode,
                  const Keys& script) {
    for (uint16_t w : script) m().key(w);
    char buf[256];
    // Filled with q instead of zeros so that the terminator has to come from input_line, also when
    // it rejects its arguments: the result must then be "" although the buffer held nothing but q.
    std::memset(buf, 'q', sizeof buf);
    tk_status = 99;
    input_line(col, row, attr, maxlen, case_mode, buf);
    return buf;
  }
  int cursor_column() {
    uint8_t c = 0, r = 0;
    m().get_cursor(0, c, r);
    return c + 1;
  }
};

// input_line follows other rules than edit_field: Esc clears the line and does not end it, Tab and
// extended keys are ignored without a bell, and control characters such as 01h are stored. The
// cursor always stands after the text, so with three characters of three from column 20 it is at
// 23, one cell beyond the field. Six cells are compared so that remains of erased characters would
// show.
TEST_F(InputLine, TypingBackspaceAndClear) {
  struct Case {
    const char* what;
    uint8_t maxlen;
    CaseMode case_mode;
    Keys script;
    std::string text;
    int bells;
    std::string screen;  // columns 20-25 of row 3
    int cursor_column;
  };
  const std::vector<Case> cases = {
      {"the fourth character of three is refused", 3, as_typed, typed("abcd") + kEnterKey, "abc", 1,
       "abc   ", 23},
      {"Backspace twice then x", 3, as_typed, typed("abc") + Keys{keys::kBackspace, keys::kBackspace} +
                                             typed("x") + kEnterKey,
       "ax", 0, "ax    ", 22},
      {"Esc clears, typing starts again", 3, as_typed, typed("ax") + Keys{keys::kEsc} + typed("yz") + kEnterKey,
       "yz", 0, "yz    ", 22},
      {"extended keys, Tab and Esc on an empty line are ignored", 5, as_typed,
       Keys{keys::kF1, keys::kLeft, keys::kTab, keys::kEsc,
            platform::cursor_pad_key(platform::Special::up)} +
           typed("a") + kEnterKey,
       "a", 0, "a     ", 21},
      {"Backspace on an empty line rings", 5, as_typed, Keys{keys::kBackspace} + kEnterKey, "", 1,
       "      ", 20},
      {"control characters are typed", 5, as_typed, typed("\x01\x05") + kEnterKey, "\x01\x05", 0,
       "\u263a\u2663    ", 22},
      {"upper case", 5, upper, typed("Pw1") + kEnterKey, "PW1", 0, "PW1   ", 23},
      {"lower case", 5, lower, typed("Pw1") + kEnterKey, "pw1", 0, "pw1   ", 23},
  };
  for (const Case& c : cases) {
    use_machine(false);
    EXPECT_EQ(run(20, 3, 0x07, c.maxlen, c.case_mode, c.script), c.text) << c.what;
    EXPECT_EQ(tk_status, 0) << c.what;
    EXPECT_EQ(m().bells(), c.bells) << c.what;
    EXPECT_EQ(m().region_text(20, 3, 6, 1), c.screen) << c.what;
    EXPECT_EQ(cursor_column(), c.cursor_column) << c.what;
  }
}

TEST_F(InputLine, BadArgumentsReadNoKey) {
  struct Case {
    uint8_t col, row, maxlen;
  };
  // The values lie just outside a screen of 80 by 25, together with a length of 0.
  const Case cases[] = {{0, 5, 5}, {81, 5, 5}, {5, 0, 5}, {5, 26, 5}, {5, 5, 0}};
  for (const Case& c : cases) {
    use_machine(false);
    m().keys("a\r");
    EXPECT_EQ(run(c.col, c.row, 0x07, c.maxlen, as_typed, {}), "");
    EXPECT_EQ(tk_status, 1);
    // Both queued keys, the a and the Enter, must still be there.
    EXPECT_EQ(m().steps_left(), 2u);
  }
}

// Attribute 00h alone would hide the password from the eye but leave it readable in video memory,
// so the characters on the screen are compared too.
TEST_F(InputLine, InvisibleAttributeLeavesNoTraceAndRunsOntoTheNextRow) {
  const std::string before = m().screen_text();
  const std::string secret = "S3cret-password-that-is-long";
  // Column 70: the line continues at column 1 of row 13.
  EXPECT_EQ(run(70, 12, 0x00, 80, as_typed, typed(secret) + kEnterKey), secret);
  EXPECT_EQ(m().screen_text(), before);  // not a character of it anywhere
  // The 28 characters fill 11 cells from column 70 to 80 and 17 more on row 13. Column 18
  // therefore keeps its 07h and is where the cursor ends.
  EXPECT_EQ(m().region_attrs(70, 12, 11, 1), "00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(m().region_attrs(1, 13, 17, 1), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(m().attr_at(18, 13), 0x07);
  uint8_t c = 0, r = 0;
  m().get_cursor(0, c, r);
  EXPECT_EQ(c + 1, 18);
  EXPECT_EQ(r + 1, 13);
}

}  // namespace
}  // namespace kestro::testing
