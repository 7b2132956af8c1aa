// Text between the screen's code page 437 and the files of a system that speaks UTF-8: the
// conversion both ways, how a file's encoding is judged, and pieces of lines counted in the
// characters the screen shows.
#include "platform/dos/file_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/dos/dos_files.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using platform::TextEncoding;

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(TextConversion, TakesUtf8IntoCodePage437AndBack) {
  // Some literals are split, as in "\x9F" "e", because a hex escape takes in every hex digit after
  // it and would swallow the "e". The way back is checked only where it is marked: a "?" no longer
  // tells which character it replaced, and a low byte such as 0x01 goes back to a glyph, not to a
  // control character.
  const struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
    bool both_ways;  // cp437_to_utf8 gives the UTF-8 back
  } cases[] = {
      {"ASCII", "Main menu: copy a file", "Main menu: copy a file", true},
      {"Western European letters", "Men\xC3\xBC Caf\xC3\xA9 Gr\xC3\xB6\xC3\x9F" "e Ni\xC3\xB1o \xC3\x85r",
       "Men\x81 Caf\x82 Gr\x94\xE1" "e Ni\xA4o \x8Fr", true},
      {"box characters", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x94\x82\xE2\x96\x91",
       "\xC9\xCD\xBB\xB3\xB0", true},
      {"a glyph of the control range", "\xE2\x98\xBA", "\x01", true},
      {"control characters stay the bytes they are", "a\tb\x7F", "a\tb\x7F", false},
      {"characters the code page lacks", "\xE2\x82\xAC 5 \xE6\x97\xA5\xE6\x9C\xAC", "? 5 ??",
       false},
      {"a 61-character accented title", repeated("\xC3\xA9", 61), std::string(61, '\x82'), true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(platform::valid_utf8(c.utf8)) << c.name;
    EXPECT_EQ(platform::utf8_to_cp437(c.utf8), c.cp437) << c.name;
    if (c.both_ways) {
      EXPECT_EQ(platform::cp437_to_utf8(c.cp437), c.utf8) << c.name;
    }
  }
}

TEST(TextConversion, TellsUtf8FromOtherBytes) {
  // The rejected forms are C0 AF, which spends two bytes on "/" where one is enough; ED A0 80,
  // which is the surrogate U+D800; and F4 90 80 80, which is U+110000, one past the last code
  // point F4 8F BF BF.
  const struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"empty", "", true},
      {"ASCII", "~Main\n:Copy\n", true},
      {"accented letters", "Caf\xC3\xA9", true},
      {"code page 437 bytes", "Caf\x82", false},
      {"a sequence cut short", "Caf\xC3", false},
      {"an overlong form", "\xC0\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"past the last code point", "\xF4\x90\x80\x80", false},
      {"the last code point", "\xF4\x8F\xBF\xBF", true},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::valid_utf8(c.bytes), c.utf8) << c.name;
  // A byte that is no UTF-8 stands for itself, where the screen can only show it as it is.
  EXPECT_EQ(platform::utf8_to_cp437("Caf\x82 \xC3\xA9"), "Caf\x82 \x82");
}

TEST(TextConversion, Utf8CheckFollowsCharactersAcrossPieces) {
  // Holds sequences of two, three and four bytes, so the cuts fall at each place inside them. The
  // first and last cuts also make one of the pieces empty.
  const std::string text = "Men\xC3\xBC \xE2\x95\x90 \xF0\x9F\x98\x80!";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    platform::Utf8Check check;
    check.add(std::string_view(text).substr(0, cut));
    check.add(std::string_view(text).substr(cut));
    EXPECT_TRUE(check.valid()) << "cut at " << cut;
  }
  platform::Utf8Check cut_short;
  // C3 announces a second byte, so the check is not valid while that byte is outstanding. The
  // answer therefore counts only after the last piece has been added.
  cut_short.add("Men\xC3");
  EXPECT_FALSE(cut_short.valid());
  // "x" cannot continue the sequence, so what was unfinished is now broken and stays invalid.
  cut_short.add("x");
  EXPECT_FALSE(cut_short.valid());
}

// Sends the text through a real file opened for text reading, so the CR LF and Ctrl-Z rules of the
// DOS calls apply before the encoding is considered.
class FileText : public MachineTest {
 protected:
  TextEncoding encoding_of(const std::string& contents) {
    write_file("text.txt", contents);
    platform::DosFile* file = platform::dos_fopen("text.txt", "r");
    EXPECT_NE(file, nullptr);
    const TextEncoding encoding = platform::read_encoding(file);
    // Rewound: the first read gets the file's first byte.
    const int first = platform::dos_fgetc(file);
    // dos_fgetc gives bytes as 0 to 255 and -1 at the end. The cast is needed where char is
    // signed: 0xC3 would otherwise be compared as a negative number.
    EXPECT_EQ(first, contents.empty() ? -1 : static_cast<unsigned char>(contents[0]));
    platform::dos_fclose(file);
    return encoding;
  }

  std::vector<std::string> pieces(const std::string& contents, TextEncoding encoding,
                                  int max_chars) {
    write_file("text.txt", contents);
    platform::DosFile* file = platform::dos_fopen("text.txt", "r");
    std::vector<std::string> out;
    std::string piece;
    while (platform::read_piece(file, encoding, max_chars, piece)) {
      // Each piece fits the buffer of its characters as the screen holds them.
      char shown[16];
      // The count is in screen characters, not in the bytes of the piece: eight é take 16 bytes in
      // the file but may count as no more than 8 here. A new case with a much larger max_chars
      // would need a larger buffer than shown.
      EXPECT_LE(platform::screen_text(piece, encoding, shown, sizeof shown),
                static_cast<size_t>(max_chars));
      out.push_back(piece);
    }
    platform::dos_fclose(file);
    return out;
  }
};

TEST_F(FileText, AFileIsUtf8OnlyWhenAllOfItIs) {
  const std::string block(100000, 'x');
  // Plain ASCII and an empty file count as UTF-8, and one invalid byte anywhere makes the file
  // cp437. The 70000 box characters take 210000 bytes, so a read size that is not a multiple of
  // three ends inside a character. The bytes after Ctrl-Z would be invalid, but text reading stops
  // before them.
  const struct Case {
    const char* name;
    std::string contents;
    TextEncoding encoding;
  } cases[] = {
      {"ASCII", "~Main\n:Copy\n", TextEncoding::utf8},
      {"UTF-8 with CR LF", "~Men\xC3\xBC\r\n:Caf\xC3\xA9\r\n", TextEncoding::utf8},
      {"a DOS file", "~Men\x81\r\n:Caf\x82\r\n", TextEncoding::cp437},
      {"one stray byte far down a large file", "~Men\xC3\xBC\n" + block + "\x82\n",
       TextEncoding::cp437},
      {"characters across the pieces the file is read in",
       repeated("\xE2\x95\x90", 70000), TextEncoding::utf8},
      {"what follows a Ctrl-Z is not read", "Caf\xC3\xA9\x1A\x82\x82", TextEncoding::utf8},
      {"empty", "", TextEncoding::utf8},
  };
  for (const Case& c : cases) EXPECT_EQ(encoding_of(c.contents), c.encoding) << c.name;
}

TEST_F(FileText, PiecesCountTheCharactersTheScreenShows) {
  const std::string e = "\xC3\xA9";  // é
  // Here max_chars has no share for a terminator, unlike the limit of dos_fgets, but a newline
  // does count. With 3, "abécd\n" gives "abé" (four bytes) and "cd\n" as UTF-8; as cp437 it is cut
  // after three bytes, inside the é, and the newline is left to a piece of its own.
  const struct Case {
    const char* name;
    std::string contents;
    TextEncoding encoding;
    int max_chars;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a line of its own", "ab" + e + "\ncd\n", TextEncoding::utf8, 10, {"ab" + e + "\n", "cd\n"}},
      {"UTF-8 is never cut inside a character", "ab" + e + "cd\n", TextEncoding::utf8, 3,
       {"ab" + e, "cd\n"}},
      {"a DOS file is cut in bytes", "ab" + e + "cd\n", TextEncoding::cp437, 3,
       {"ab\xC3", "\xA9" "cd", "\n"}},
      {"many characters of two bytes", repeated(e, 20) + "\n", TextEncoding::utf8, 8,
       {repeated(e, 8), repeated(e, 8), repeated(e, 4) + "\n"}},
      {"CR LF reads as LF", "x" + e + "\r\ny", TextEncoding::utf8, 5, {"x" + e + "\n", "y"}},
      // A file changed after it was judged UTF-8: each byte of a broken sequence is a character.
      {"a broken sequence", "\xE2\x82" "A\xF0\x9F\x98", TextEncoding::utf8, 2,
       {"\xE2\x82", "A\xF0", "\x9F\x98"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.contents, c.encoding, c.max_chars), c.pieces) << c.name;
}

TEST_F(FileText, ReadsCharactersOneByOne) {
  // E2 82 lacks its third byte, and the "A" after it shows that. E2 must then come out alone, with
  // 82 and "A" still delivered by the next reads, so no byte is lost in looking ahead.
  write_file("text.txt", "\xC3\xA9\xE2\x82" "A\n");
  platform::DosFile* file = platform::dos_fopen("text.txt", "r");
  std::vector<std::string> characters;
  for (;;) {
    std::string bytes;
    // A negative result marks the end of the file and is the only way out of this loop.
    if (platform::read_character(file, TextEncoding::utf8, bytes) < 0) break;
    characters.push_back(bytes);
  }
  platform::dos_fclose(file);
  EXPECT_EQ(characters, (std::vector<std::string>{"\xC3\xA9", "\xE2", "\x82", "A", "\n"}));
}

// Four characters of "Cafés" are five bytes as UTF-8, but four bytes as cp437, which cuts the é
// after C3. In the last case E2 and 82 form no whole character and count one each, so "A" is the
// third.
TEST(TextConversion, FirstCharactersCountAsThePiecesDo) {
  EXPECT_EQ(platform::first_characters("Caf\xC3\xA9s", TextEncoding::utf8, 4), "Caf\xC3\xA9");
  EXPECT_EQ(platform::first_characters("Caf\xC3\xA9s", TextEncoding::cp437, 4), "Caf\xC3");
  EXPECT_EQ(platform::first_characters("\xE2\x82" "AB", TextEncoding::utf8, 3), "\xE2\x82" "A");
}

}  // namespace
}  // namespace kestro::testing
