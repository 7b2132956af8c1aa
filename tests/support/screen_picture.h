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
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace kestro::testing

#define EXPECT_SCREEN(machine, col, row, ...) \
  EXPECT_TRUE(::kestro::testing::screen_shows((machine), (col), (row), __VA_ARGS__))
#define EXPECT_SCREEN_ATTRS(machine, col, row, ...) \
  EXPECT_TRUE(::kestro::testing::screen_attrs((machine), (col), (row), __VA_ARGS__))
#define EXPECT_WHOLE_SCREEN(machine, ...) \
  EXPECT_TRUE(::kestro::testing::whole_screen_shows((machine), __VA_ARGS__))
