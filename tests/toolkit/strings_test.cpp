/*
 * Runs the routines for terminated strings over tables of cases and compares the resulting text
 * and the status left in tk_status. That status is one global, so the table loops and runners
 * store EEh in it before each call to see that it was set. Routines with the same signature share
 * a runner, run_in_place or run_fill, which gives them a marked Buffer to work on. Long texts are
 * tested apart, to show that lengths above 255 are not cut to eight bits.
 */
#include "toolkit/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/video.h"

namespace kestro::toolkit {
namespace {

// A buffer larger than any text of the system, filled with a marker so that a routine which
// writes past the result (or forgets the terminator) shows up in the comparison.
struct Buffer {
  // The widest fill gives 255 characters and a terminator, 256 bytes, which leaves room for
  // markers behind it.
  char bytes[300];
  explicit Buffer(const char* text) {
    std::memset(bytes, '#', sizeof bytes);
    std::strcpy(bytes, text);
  }
  std::string text() const { return bytes; }
  // The bytes after the terminator, up to `n`, as they stand.
  std::string after_end(size_t n) const { return std::string(bytes + std::strlen(bytes) + 1, n); }
};

struct CopyCase {
  const char* name;
  const char* src;
  uint16_t pos, count;
  const char* expected;
  uint8_t status;
};

// Status 0 means that the full count was copied and was not 0; otherwise it is 1, with whatever
// was there: from "@Games" at pos 1 a count of 61 yields the five letters and status 1. A pos at
// or past the end gives an empty text.
TEST(CopySubstring, TakesUpToCountCharactersFromPos) {
  const CopyCase cases[] = {
      {"whole text, exact count", "Page 1 of 9", 0, 11, "Page 1 of 9", 0},
      {"title after a page marker", "@Games", 1, 61, "Games", 1},
      {"pos at the end of src", "abc", 3, 1, "", 1},
      {"pos past the end of src", "abc", 200, 1, "", 1},
      {"largest pos", "abc", 65535, 1, "", 1},
      {"count 0 with a valid pos", "abc", 1, 0, "", 1},
      {"two of two characters", "ab", 0, 2, "ab", 0},
      {"three of two characters", "ab", 0, 3, "ab", 1},
      {"middle piece", "abcdef", 2, 3, "cde", 0},
      {"last character", "abcdef", 5, 1, "f", 0},
      {"empty src", "", 0, 5, "", 1},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The old text makes sure that dst is terminated even when no character is copied.
    Buffer dst("stale text");
    tk_status = 0xEE;
    copy_substring(c.src, dst.bytes, c.pos, c.count);
    EXPECT_EQ(dst.text(), c.expected);
    EXPECT_EQ(tk_status, c.status);
  }
}

struct InPlaceCase {
  const char* name;
  const char* str;
  char ch;
  const char* expected;
  uint8_t status;
};

void run_in_place(void (*routine)(char*, char), const InPlaceCase& c) {
  SCOPED_TRACE(c.name);
  Buffer str(c.str);
  tk_status = 0xEE;
  routine(str.bytes, c.ch);
  EXPECT_EQ(str.text(), c.expected);
  EXPECT_EQ(tk_status, c.status);
}

// A character that does not occur still counts as success; only an empty string gives status 1.
TEST(RemoveChar, DropsEveryOccurrence) {
  const InPlaceCase cases[] = {
      {"newline of a file line", "Games\n", '\n', "Games", 0},
      {"several, scattered", "a,b,,c,", ',', "abc", 0},
      {"only that character", "xxx", 'x', "", 0},
      {"character absent", "abc", 'z', "abc", 0},
      {"empty string", "", 'a', "", 1},
  };
  for (const InPlaceCase& c : cases) run_in_place(remove_char, c);
}

// Here an absent character gives status 1, the same as an empty string, and the text is left
// whole.
TEST(AfterChar, KeepsWhatFollowsTheFirstOccurrence) {
  const InPlaceCase cases[] = {
      {"leading backslash", "\\DOS", '\\', "DOS", 0},
      {"drive letter and colon", "C:\\UTIL\\X.EXE", ':', "\\UTIL\\X.EXE", 0},
      {"first of several", "a=b=c", '=', "b=c", 0},
      {"character last", "abc:", ':', "", 0},
      {"character absent", "abc", ':', "abc", 1},
      {"empty string", "", ':', "", 1},
  };
  for (const InPlaceCase& c : cases) run_in_place(after_char, c);
}

// The absent character has a status of its own here, 2, while 1 stays for the empty string. The
// character itself goes too, so "\DOS" becomes empty.
TEST(CutAtLast, EndsJustBeforeTheLastOccurrence) {
  const InPlaceCase cases[] = {
      {"last path component", "C:\\UTIL\\X.EXE", '\\', "C:\\UTIL", 0},
      {"two backslashes", "\\A\\B", '\\', "\\A", 0},
      {"only occurrence first", "\\DOS", '\\', "", 0},
      {"character last", "abc\\", '\\', "abc", 0},
      {"single character that matches", "x", 'x', "", 0},
      {"character absent", "abc", '\\', "abc", 2},
      {"empty string", "", '\\', "", 1},
  };
  for (const InPlaceCase& c : cases) run_in_place(cut_at_last, c);
}

TEST(OverlayString, WritesOverWithoutMovingTheTerminator) {
  struct Case {
    const char* name;
    const char* dst;
    const char* src;
    uint16_t pos;
    const char* expected;
  };
  const Case cases[] = {
      {"page number", "Page 1 of 9", "7", 5, "Page 7 of 9"},
      {"drive letter over a colon", "::\\UTIL", "D", 0, "D:\\UTIL"},
      {"up to the last character", "abcdef", "XY", 4, "abcdXY"},
      {"empty src", "abc", "", 1, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer dst(c.dst);
    tk_status = 0xEE;
    overlay_string(dst.bytes, c.src, c.pos);
    EXPECT_EQ(dst.text(), c.expected);
    EXPECT_EQ(tk_status, 0);
  }
}

// The terminator of "ab" is at index 2 and the new characters go to 3 and 4, so the string still
// reads as "ab". The # at index 5 shows that overlay_string adds no terminator of its own.
TEST(OverlayString, PastTheTerminatorLeavesTheOldEndInPlace) {
  Buffer dst("ab");
  overlay_string(dst.bytes, "XY", 3);
  EXPECT_EQ(dst.text(), "ab");
  // Both strings are built with an explicit length of 6, because the comparison has to go on past
  // the embedded NUL.
  EXPECT_EQ(std::string(dst.bytes, 6), std::string("ab\0XY#", 6));
}

struct FillCase {
  const char* name;
  const char* str;
  char ch;
  uint8_t width;
  const char* expected;
  uint8_t status;
};

void run_fill(void (*routine)(char*, char, uint8_t), const FillCase& c) {
  SCOPED_TRACE(c.name);
  Buffer str(c.str);
  tk_status = 0xEE;
  routine(str.bytes, c.ch, c.width);
  EXPECT_EQ(str.text(), c.expected);
  EXPECT_EQ(tk_status, c.status);
  // Nothing is written past the terminator of the result.
  if (c.status == 0) {
    EXPECT_EQ(str.after_end(1), "#");
  }
}

// From 2 to 5 there are 3 fill characters, 2 on the left and 1 on the right. A text that already
// has the width or more is left alone with status 1; width 0 falls under this rule even for an
// empty text.
TEST(CenterString, PutsTheOddFillCharacterOnTheLeft) {
  // Kept in a named string because the table stores only its c_str() pointer.
  const std::string full_width(255, '-');
  const FillCase cases[] = {
      {"2 to 5", "ab", '.', 5, "..ab.", 0},
      {"3 to 6", "abc", '.', 6, "..abc.", 0},
      {"even fill", "ab", '.', 6, "..ab..", 0},
      {"one character more", "ab", '.', 3, ".ab", 0},
      {"empty text", "", '*', 3, "***", 0},
      {"full width", "", '-', 255, full_width.c_str(), 0},
      {"length equals width", "abc", '.', 3, "abc", 1},
      {"longer than width", "abcd", '.', 2, "abcd", 1},
      {"width 0", "", '.', 0, "", 1},
  };
  for (const FillCase& c : cases) run_fill(center_string, c);
}

// The text is moved right by width less length, so "42" to 5 gets three zeros in front.
TEST(PadLeft, FillsTheFront) {
  const FillCase cases[] = {
      {"to width", "42", '0', 5, "00042", 0},
      {"length plus one puts one in front", "Games", '@', 6, "@Games", 0},
      {"length plus two puts two in front", "x", ' ', 3, "  x", 0},
      {"empty text", "", '-', 2, "--", 0},
      {"length equals width", "abc", '0', 3, "abc", 1},
      {"longer than width", "abcd", '0', 1, "abcd", 1},
  };
  for (const FillCase& c : cases) run_fill(pad_left, c);
}

// With a newline as the fill and a width of length plus one, the routine ends a line for writing
// to a file.
TEST(PadRight, AppendsAndTerminates) {
  const FillCase cases[] = {
      {"to width", "ab", ' ', 5, "ab   ", 0},
      {"length plus one appends a newline", "Games", '\n', 6, "Games\n", 0},
      {"empty text", "", '.', 3, "...", 0},
      {"length equals width", "abc", ' ', 3, "abc", 1},
      {"longer than width", "abcd", ' ', 0, "abcd", 1},
  };
  for (const FillCase& c : cases) run_fill(pad_right, c);
}

// The result 0 can be a match at the start or a failure, so only the status decides: 0 found, 1
// not found, 2 no room for the needle from start on, 3 empty needle. From 4 in "abcabc" only two
// characters remain, too few for "abc", hence 2. The largest start is tested because 65535 + 1
// would wrap to 0 in sixteen bits.
TEST(FindSubstring, GivesTheFirstPositionAtOrAfterStart) {
  struct Case {
    const char* name;
    const char* hay;
    const char* needle;
    uint16_t start;
    uint16_t result;
    uint8_t status;
  };
  const Case cases[] = {
      {"from 0", "abcabc", "bc", 0, 1, 0},
      {"from 2", "abcabc", "bc", 2, 4, 0},
      {"at position 0", "abcabc", "ab", 0, 0, 0},
      {"at the very end", "abcabc", "c", 5, 5, 0},
      {"whole hay", "abc", "abc", 0, 0, 0},
      {"case counts", "ABC", "b", 0, 0, 1},
      {"not found", "abcabc", "cb", 0, 0, 1},
      {"only before start", "abcabc", "ab", 1, 3, 0},
      {"not found after start", "abcabc", "ab", 4, 0, 1},
      {"partial match first", "aab", "ab", 0, 1, 0},
      {"start at the length", "abc", "a", 3, 0, 2},
      {"start past the length", "abc", "a", 200, 0, 2},
      {"largest start", "abc", "a", 65535, 0, 2},
      {"needle longer than the rest", "abcabc", "abc", 4, 0, 2},
      {"needle longer than hay", "ab", "abc", 0, 0, 2},
      {"empty needle", "abc", "", 0, 0, 3},
      {"empty hay", "", "a", 0, 0, 2},
      {"empty hay checked before empty needle", "", "", 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk_status = 0xEE;
    EXPECT_EQ(find_substring(c.hay, c.needle, c.start), c.result);
    EXPECT_EQ(tk_status, c.status);
  }
}

// The second match takes up the last two of the 250 characters, so the search must go right to the
// end. Starting at 241 passes over the match at 240.
TEST(FindSubstring, FindsTheFirstOccurrenceInALongText) {
  std::string hay(250, 'a');
  hay.replace(240, 3, "xyz");
  hay.replace(248, 2, "xy");
  EXPECT_EQ(find_substring(hay.c_str(), "xy", 0), 240);
  EXPECT_EQ(tk_status, 0);
  EXPECT_EQ(find_substring(hay.c_str(), "xy", 241), 248);
  EXPECT_EQ(tk_status, 0);
}

// The last character is the low digit and the one before it the high one: "1F" gives 1 * 16 + 15 =
// 31. A bad last character gives 0 with status 2, but a bad second-last one keeps the low digit
// and gives status 3, so "G7" is still 7. The characters next to 0, 9, A, F, a and f test the
// limits of the ranges.
TEST(ParseHexByte, ReadsTheLastTwoCharacters) {
  struct Case {
    const char* name;
    const char* str;
    uint16_t result;
    uint8_t status;
  };
  const Case cases[] = {
      {"single digit", "7", 7, 0},
      {"single letter", "b", 11, 0},
      {"lower case", "ff", 255, 0},
      {"upper case", "FF", 255, 0},
      {"mixed case", "aB", 0xAB, 0},
      {"zero", "00", 0, 0},
      {"only the last two count", "Colour=1F", 0x1F, 0},
      {"second-last not a digit", "G7", 7, 3},
      {"blank before a digit", " 7", 7, 3},
      {"last not a digit", "7G", 0, 2},
      {"last just past f", "1g", 0, 2},
      {"last just past F", "1G", 0, 2},
      {"last just before 0", "1/", 0, 2},
      {"last just past 9", "1:", 0, 2},
      {"last just before a", "1`", 0, 2},
      {"last just before A", "1@", 0, 2},
      {"trailing newline", "1F\n", 0, 2},
      {"empty", "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk_status = 0xEE;
    EXPECT_EQ(parse_hex_byte(c.str), c.result);
    EXPECT_EQ(tk_status, c.status);
  }
}

// Paths rebuilt from a directory tree can be longer than 255 characters; such texts are
// measured whole, never counted round to a short length.
TEST(LongTexts, AreMeasuredWhole) {
  // The path has 1 + 150 + 1 + 150 = 302 characters and its last backslash is at index 151, so 151
  // characters must remain. In eight bits the length would count as 46.
  const std::string path = "\\" + std::string(150, 'a') + "\\" + std::string(150, 'b');
  std::string cut = path;
  cut_at_last(cut.data(), '\\');
  EXPECT_EQ(tk_status, 0);
  EXPECT_STREQ(cut.c_str(), path.substr(0, 151).c_str());

  const std::string colour = std::string(300, 'x') + "1F";
  EXPECT_EQ(parse_hex_byte(colour.c_str()), 0x1F);
  EXPECT_EQ(tk_status, 0);

  // Of 300 an eight-bit length keeps 44, which is less than the width of 60, so a fill routine
  // that measured this way would begin to pad. Measured whole, the text is longer than the width
  // and stays as it is with status 1.
  for (void (*fill)(char*, char, uint8_t) : {center_string, pad_left, pad_right}) {
    std::string text(300, 't');
    tk_status = 0xEE;
    fill(text.data(), '.', 60);
    EXPECT_EQ(tk_status, 1);
    EXPECT_EQ(text, std::string(300, 't'));
  }
}

}  // namespace
}  // namespace kestro::toolkit
