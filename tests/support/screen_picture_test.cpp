#include "support/screen_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/video.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

class ScreenPictureTest : public MachineTest {};

TEST_F(ScreenPictureTest, MatchingPicturesPass) {
  toolkit::put_text("\xC9\xCD\xBB", 3, 2, 0x1F);
  EXPECT_SCREEN(m(), 3, 2, {"╔═╗"});
  EXPECT_SCREEN_ATTRS(m(), 2, 2, {".fff."}, {{'f', 0x1F}, {'.', 0x07}});
  EXPECT_WHOLE_SCREEN(m(), {"", "  ╔═╗"});
}

TEST_F(ScreenPictureTest, ADifferenceShowsBothRowsAndMarksTheCell) {
  toolkit::put_text("abc", 1, 1, 0x07);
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
  EXPECT_NE(message.find("aaa | a?a"), std::string::npos) << message;
  EXPECT_NE(message.find("column 2, row 1: expected 07, actual 4E"), std::string::npos) << message;
}

TEST_F(ScreenPictureTest, MistakesInThePictureFail) {
  EXPECT_FALSE(screen_shows(m(), 78, 1, {"abcd"}));         // past column 80
  EXPECT_FALSE(screen_shows(m(), 1, 25, {"a", "b"}));       // past row 25
  EXPECT_FALSE(screen_attrs(m(), 1, 1, {"z"}, {{'a', 7}}));  // key not in the legend
  EXPECT_FALSE(whole_screen_shows(m(), Picture(26, "")));
}

}  // namespace
}  // namespace kestro::testing
