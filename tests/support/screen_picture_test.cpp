/*
 * Draws on the emulated machine's 80 by 25 text screen through toolkit calls and checks the
 * helpers that compare it with pictures written as UTF-8 rows. Passing cases use the EXPECT
 * macros; failing cases call the functions that return an AssertionResult, so a mismatch and its
 * message can be inspected without failing the test. The golden tests turn the live screen into
 * text and back into a comparison, so the order of drawing and saving matters.
 */
#include "support/screen_picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "toolkit/video.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

class ScreenPictureTest : public MachineTest {};

TEST_F(ScreenPictureTest, MatchingPicturesPass) {
  toolkit::put_text("\xC9\xCD\xBB", 3, 2, 0x1F);
  EXPECT_SCREEN(m(), 3, 2, {"╔═╗"});
  // The picture starts one column left of the text, so its dots cover columns 2 and 6, which still
  // have attribute 07h, and the f cells cover columns 3 to 5.
  EXPECT_SCREEN_ATTRS(m(), 2, 2, {".fff."}, {{'f', 0x1F}, {'.', 0x07}});
  EXPECT_WHOLE_SCREEN(m(), {"", "  ╔═╗"});
}

TEST_F(ScreenPictureTest, ADifferenceShowsBothRowsAndMarksTheCell) {
  toolkit::put_text("abc", 1, 1, 0x07);
  // The second row of the screen is blank where the picture has "xy", so two neighbouring cells
  // differ and the message carries two marks.
  const ::testing::AssertionResult result = screen_shows(m(), 1, 1, {"abc", "xy"});
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("    row  1  abc | abc\n"), std::string::npos) << message;
  EXPECT_NE(message.find("  > row  2  xy  |   \n"), std::string::npos) << message;
  EXPECT_NE(message.find("^^"), std::string::npos) << message;
}

TEST_F(ScreenPictureTest, AnAttributeDifferenceNamesTheCellAndBothValues) {
  toolkit::attr_run(2, 1, 1, 0x4E);
  const ::testing::AssertionResult result =
      screen_attrs(m(), 1, 1, {"aaa"}, {{'a', 0x07}});
  ASSERT_FALSE(result);
  const std::string message = result.message();
  // 4Eh has no letter in the legend, so the actual side shows a question mark for it.
  EXPECT_NE(message.find("aaa | a?a"), std::string::npos) << message;
  EXPECT_NE(message.find("column 2, row 1: expected 07, actual 4E"), std::string::npos) << message;
}

TEST_F(ScreenPictureTest, MistakesInThePictureFail) {
  EXPECT_FALSE(screen_shows(m(), 78, 1, {"abcd"}));         // past column 80
  EXPECT_FALSE(screen_shows(m(), 1, 25, {"a", "b"}));       // past row 25
  EXPECT_FALSE(screen_attrs(m(), 1, 1, {"z"}, {{'a', 7}}));  // key not in the legend
  EXPECT_FALSE(whole_screen_shows(m(), Picture(26, "")));
}

TEST_F(ScreenPictureTest, AGoldenFileHoldsTextAttributesAndTheirLegend) {
  toolkit::put_text("\xC9\xCD\xBB", 3, 2, 0x1F);
  const std::string golden = golden_text(m());
  // Blank rows are saved as bare line ends: one for row 1, then 23 for rows 3 to 25.
  EXPECT_EQ(golden.substr(0, golden.find("\n--\n") + 4),
            "\n  ╔═╗\n" + std::string(23, '\n') + "--\n");
  EXPECT_NE(golden.find("\n" + std::string(80, 'a') + "\naabbb" + std::string(75, 'a') + "\n"),
            std::string::npos)
      << golden;
  EXPECT_EQ(golden.substr(golden.rfind("\n--\n")), "\n--\na 07\nb 1F\n");
}

TEST_F(ScreenPictureTest, AGoldenFileComparesTheWholeScreen) {
  toolkit::put_text("menu", 10, 5, 0x1F);
  const std::filesystem::path file = path("menu.screen");
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // next line reads it.
  std::ofstream(file, std::ios::binary) << golden_text(m());
  EXPECT_TRUE(golden_screen_matches(m(), file));

  toolkit::put_text("x", 80, 25, 0x07);
  const ::testing::AssertionResult text = golden_screen_matches(m(), file);
  ASSERT_FALSE(text);
  EXPECT_NE(std::string(text.message()).find("> row 25"), std::string::npos) << text.message();

  // A blank over the x restores the text of the cell, so only its attribute still differs from the
  // file.
  toolkit::put_text(" ", 80, 25, 0x70);
  const ::testing::AssertionResult attrs = golden_screen_matches(m(), file);
  ASSERT_FALSE(attrs);
  EXPECT_NE(std::string(attrs.message()).find("column 80, row 25: expected 07, actual 70"),
            std::string::npos)
      << attrs.message();
}

TEST_F(ScreenPictureTest, AMissingOrCutGoldenFileFails) {
  EXPECT_FALSE(golden_screen_matches(m(), path("none.screen")));
  const std::string golden = golden_text(m());
  std::ofstream(path("cut.screen"), std::ios::binary) << golden.substr(0, golden.size() / 2);
  EXPECT_FALSE(golden_screen_matches(m(), path("cut.screen")));
}

}  // namespace
}  // namespace kestro::testing
