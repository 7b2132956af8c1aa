// Screens compared with small expected pictures.
//
// A picture is a list of rows of UTF-8 text, compared cell by cell with the memory machine's
// screen from a top-left cell (columns and rows from 1); each row covers as many cells as it
// has characters. Attributes are compared the same way through a legend: each character of an
// attribute row stands for the attribute byte the legend gives it.
//
//   EXPECT_SCREEN(m(), 1, 1, {"╔══╗",
//                             "║  ║"});
//   EXPECT_SCREEN_ATTRS(m(), 1, 1, {"bbbb", "b..b"}, {{'b', 0x1F}, {'.', 0x07}});
//   EXPECT_WHOLE_SCREEN(m(), {"first row", "second row"});  // the rest blank
//
// A failure prints the expected and the actual rows side by side, marks each row that differs
// with '>' and each differing cell with '^' below it.
//
// A golden screen is a whole screen, text and attributes, kept in a file under
// tests/fixtures/screens/ and compared the same way:
//
//   EXPECT_GOLDEN_SCREEN(m(), "help");  // tests/fixtures/screens/help.screen
//
// The file holds the 25 text rows (trailing blanks left out), a line "--", the 25 attribute rows
// with a key character a cell, another "--" and the legend, one "key attribute" pair a line.
// With KESTRO_UPDATE_SCREENS=1 in the environment the comparison writes the file instead: for a
// new screen, or after a change of layout that the diff of the file then shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/memory/memory_machine.h"

namespace kestro::testing {

using Picture = std::vector<std::string>;
using AttrLegend = std::map<char, uint8_t>;

::testing::AssertionResult screen_shows(const platform::MemoryMachine& m, int col, int row,
                                        const Picture& rows);
::testing::AssertionResult screen_attrs(const platform::MemoryMachine& m, int col, int row,
                                        const Picture& keys, const AttrLegend& legend);
// The whole 80 x 25 screen: rows shorter than 80 and missing rows are expected blank.
::testing::AssertionResult whole_screen_shows(const platform::MemoryMachine& m,
                                              const Picture& rows);

// The whole screen in the golden file's form, and the comparison with the file at path.
std::string golden_text(const platform::MemoryMachine& m);
::testing::AssertionResult golden_screen_matches(const platform::MemoryMachine& m,
                                                 const std::filesystem::path& path);
// The golden file of that name in tests/fixtures/screens/.
std::filesystem::path golden_screen_path(const std::string& name);

}  // namespace kestro::testing

#define EXPECT_SCREEN(machine, col, row, ...) \
  EXPECT_TRUE(::kestro::testing::screen_shows((machine), (col), (row), __VA_ARGS__))
#define EXPECT_SCREEN_ATTRS(machine, col, row, ...) \
  EXPECT_TRUE(::kestro::testing::screen_attrs((machine), (col), (row), __VA_ARGS__))
#define EXPECT_WHOLE_SCREEN(machine, ...) \
  EXPECT_TRUE(::kestro::testing::whole_screen_shows((machine), __VA_ARGS__))
#define EXPECT_GOLDEN_SCREEN(machine, name)           \
  EXPECT_TRUE(::kestro::testing::golden_screen_matches( \
      (machine), ::kestro::testing::golden_screen_path(name)))
