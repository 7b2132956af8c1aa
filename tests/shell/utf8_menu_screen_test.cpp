// A menu file in UTF-8 on the menu screen: each character in its own cell, where the same
// menu written on DOS puts it.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/machine.h"
#include "shell/shell_harness.h"
#include "support/screen_picture.h"
#include "support/standard_colours.h"

namespace kestro {
namespace {

using testing::kStandardColours;

using Utf8MenuScreen = testing::ShellTest;

TEST_P(Utf8MenuScreen, AccentedTitlesStandInTheCellsOfTheirDosTwins) {
  settings_file(testing::kQuietSettings);
  menu(kStandardColours + "~Men\xC3\xBC\n:Caf\xC3\xA9\n?D\xC3\xA9j\xC3\xA0 vu\n!\n");
  std::string utf8_screen;
  m().idle().then([&] {
    utf8_screen = m().screen_text();
    EXPECT_SCREEN(m(), 9, 5, {std::string(29, ' ') + "Menü" + std::string(30, ' ')});
    EXPECT_SCREEN(m(), 12, 8, {"[A] --> Café "});
    EXPECT_EQ(m().char_at(23, 8), 0x82);
    EXPECT_SCREEN(m(), 37, 24, {"Déjà vu"});
  });
  run();

  testing::reset_globals();
  use_machine(false);
  use_variant(*GetParam());
  settings_file(testing::kQuietSettings);
  menu(kStandardColours + "~Men\x81\n:Caf\x82\n?D\x82j\x85 vu\n!\n");
  m().idle().then([&] { EXPECT_EQ(m().screen_text(), utf8_screen); });
  run();
}

KESTRO_BOTH_PROGRAMS(Utf8MenuScreen);

}  // namespace
}  // namespace kestro
