/*
 * Compares the memory machine's screen with expected pictures and turns differences into a
 * readable assertion message. Both comparisons first check that the picture fits, then collect a
 * RowPair for each row, and report prints them when any cell differs. Whole screens are padded to
 * full size and go through screen_shows. A golden comparison reads its file back, checks the text
 * and then the attributes through these same functions, or writes the file from golden_text when
 * asked to update. Widths are counted in glyphs, not bytes, since a UTF-8 character of several
 * bytes fills one cell.
 */
#include "support/screen_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/pc/cp437.h"

namespace kestro::testing {

namespace {

using platform::kColumns;
using platform::kRows;

// One row of the picture and the same cells of the screen, one printable glyph a cell.
struct RowPair {
  int row;
  std::vector<std::string> expected;
  std::vector<std::string> actual;
  std::vector<int> columns_differing;  // offsets from the picture's left column
};

// Starts a new glyph at each byte that is not a UTF-8 continuation byte (10xxxxxx), and appends
// the others to the glyph before. "é" is C3 A9: C3 opens a glyph and A9 joins it, which makes one
// cell. The empty test lets a continuation byte at the very start open a glyph, as back() needs an
// element.
std::vector<std::string> split_glyphs(const std::string& text) {
  std::vector<std::string> glyphs;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80 || glyphs.empty()) glyphs.emplace_back();
    glyphs.back() += static_cast<char>(byte);
  }
  return glyphs;
}

std::string cell_glyph(uint8_t ch) {
  std::string out;
  // A cell holding 0 is compared and printed as a blank, so a picture shows it as a space.
  platform::append_utf8(out, ch == 0 ? U' ' : platform::cp437_to_unicode(ch));
  return out;
}

std::string hex(uint8_t value) {
  // Room for two hex digits and the terminating zero.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

::testing::AssertionResult off_screen(int col, int row, size_t width, size_t height) {
  return ::testing::AssertionFailure()
         << "the picture (" << width << " x " << height << " cells at column " << col
         << ", row " << row << ") reaches past the 80 x 25 screen";
}

// Succeeds when no row differs; otherwise prints the rows side by side.
::testing::AssertionResult report(const char* what, int col, int row,
                                  const std::vector<RowPair>& rows, const std::string& details) {
  bool differs = false;
  size_t width = 0;
  for (const RowPair& r : rows) {
    differs = differs || !r.columns_differing.empty();
    width = std::max(width, r.expected.size());
  }
  if (!differs) return ::testing::AssertionSuccess();

  std::ostringstream out;
  out << what << " from column " << col << ", row " << row
      << " differ from the picture (expected | actual):\n";
  for (const RowPair& r : rows) {
    char label[16];
    std::snprintf(label, sizeof label, "  %c row %2d  ", r.columns_differing.empty() ? ' ' : '>',
                  r.row);
    out << label;
    for (const std::string& g : r.expected) out << g;
    // Pads by glyph count, so the bars line up even when rows hold characters of several bytes.
    out << std::string(width - r.expected.size(), ' ') << " | ";
    for (const std::string& g : r.actual) out << g;
    out << '\n';
    if (r.columns_differing.empty()) continue;
    std::string marks(r.actual.size(), ' ');
    for (int c : r.columns_differing) marks[static_cast<size_t>(c)] = '^';
    // The marks belong under the actual half, which starts after the label, the padded expected
    // half and the three characters of " | ". With a 12-character label and a width of 4 it starts
    // at offset 19, so a difference at offset 1 is marked at 20.
    out << std::string(std::string(label).size() + width + 3, ' ') << marks << '\n';
  }
  out << details;
  return ::testing::AssertionFailure() << out.str();
}

constexpr const char* kSeparator = "--";
// The keys of a golden file's attributes, given in the order the attributes first appear.
constexpr std::string_view kKeys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A golden file read back: the text rows, the attribute rows and their legend.
struct Golden {
  Picture text;
  Picture attrs;
  AttrLegend legend;
};

// Returns false when the file cannot be opened or has the wrong shape. part counts the separators
// passed and so selects where a line goes: 0 text, 1 attributes, 2 legend.
bool read_golden(const std::filesystem::path& path, Golden& golden) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  int part = 0;
  while (std::getline(in, line)) {
    if (line == kSeparator) {
      ++part;
    } else if (part == 0) {
      golden.text.push_back(line);
    } else if (part == 1) {
      golden.attrs.push_back(line);
    } else if (line.size() > 2) {
      // The key is the first character and the hex value starts at the third: "b 1F" gives 'b' the
      // value 0x1F.
      golden.legend[line[0]] = static_cast<uint8_t>(std::strtoul(line.c_str() + 2, nullptr, 16));
    }
  }
  // Attribute keys are single bytes, so here the byte length is the number of cells.
  const auto full_row = [](const std::string& keys) { return keys.size() == kColumns; };
  // Text may have fewer rows, because whole_screen_shows expects missing ones to be blank.
  // Attribute rows must be complete, because screen_attrs compares only the cells it is given.
  return part == 2 && golden.text.size() <= kRows && golden.attrs.size() == kRows &&
         std::all_of(golden.attrs.begin(), golden.attrs.end(), full_row);
}

// Sets widest even when the answer is false, as the callers print it in the failure message. Four
// glyphs from column 77 end at 76 + 4 = 80 and fit; from column 78 they would reach 81 and do not.
bool fits(int col, int row, const Picture& rows, size_t& widest) {
  widest = 0;
  for (const std::string& r : rows) widest = std::max(widest, split_glyphs(r).size());
  return col >= 1 && row >= 1 && col - 1 + static_cast<int>(widest) <= kColumns &&
         row - 1 + static_cast<int>(rows.size()) <= kRows;
}

}  // namespace

::testing::AssertionResult screen_shows(const platform::MemoryMachine& m, int col, int row,
                                        const Picture& rows) {
  size_t widest = 0;
  if (!fits(col, row, rows, widest)) return off_screen(col, row, widest, rows.size());
  std::vector<RowPair> pairs;
  for (size_t i = 0; i < rows.size(); ++i) {
    RowPair pair{row + static_cast<int>(i), split_glyphs(rows[i]), {}, {}};
    for (size_t c = 0; c < pair.expected.size(); ++c) {
      pair.actual.push_back(cell_glyph(m.char_at(col + static_cast<int>(c), pair.row)));
      if (pair.actual[c] != pair.expected[c]) pair.columns_differing.push_back(static_cast<int>(c));
    }
    pairs.push_back(std::move(pair));
  }
  return report("Characters", col, row, pairs, "");
}

::testing::AssertionResult screen_attrs(const platform::MemoryMachine& m, int col, int row,
                                        const Picture& keys, const AttrLegend& legend) {
  size_t widest = 0;
  if (!fits(col, row, keys, widest)) return off_screen(col, row, widest, keys.size());
  std::map<uint8_t, char> key_of;
  // emplace keeps the first key when two share an attribute. That affects only the key printed for
  // the actual cell, since the comparison below is between attribute bytes.
  for (const auto& [key, attr] : legend) key_of.emplace(attr, key);

  std::vector<RowPair> pairs;
  std::ostringstream details;
  for (size_t i = 0; i < keys.size(); ++i) {
    RowPair pair{row + static_cast<int>(i), split_glyphs(keys[i]), {}, {}};
    for (size_t c = 0; c < pair.expected.size(); ++c) {
      const int column = col + static_cast<int>(c);
      // A glyph of several bytes cannot be a legend key, so it is looked up as '\0' and normally
      // ends in the failure below.
      const auto wanted = legend.find(pair.expected[c].size() == 1 ? pair.expected[c][0] : '\0');
      if (wanted == legend.end()) {
        return ::testing::AssertionFailure()
               << "attribute key '" << pair.expected[c] << "' at column " << column << ", row "
               << pair.row << " is not in the legend";
      }
      const uint8_t actual = m.attr_at(column, pair.row);
      const auto known = key_of.find(actual);
      pair.actual.push_back(known == key_of.end() ? std::string("?") : std::string(1, known->second));
      if (actual != wanted->second) {
        pair.columns_differing.push_back(static_cast<int>(c));
        details << "  column " << column << ", row " << pair.row << ": expected "
                << hex(wanted->second) << ", actual " << hex(actual) << '\n';
      }
    }
    pairs.push_back(std::move(pair));
  }
  return report("Attributes", col, row, pairs, "  ('?' is an attribute the legend lacks)\n" + details.str());
}

::testing::AssertionResult whole_screen_shows(const platform::MemoryMachine& m,
                                              const Picture& rows) {
  // Checked here because the padded picture has exactly kRows rows: screen_shows could not notice
  // the excess, and full[i] would run past the end.
  if (rows.size() > static_cast<size_t>(kRows)) return off_screen(1, 1, kColumns, rows.size());
  Picture full(kRows, std::string(kColumns, ' '));
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t glyphs = split_glyphs(rows[i]).size();
    if (glyphs > static_cast<size_t>(kColumns)) return off_screen(1, 1, glyphs, rows.size());
    // Blanks are added per missing glyph: "Menü" has five bytes but four glyphs, so it gets 76.
    full[i] = rows[i] + std::string(kColumns - glyphs, ' ');
  }
  return screen_shows(m, 1, 1, full);
}

std::string golden_text(const platform::MemoryMachine& m) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int col = 1; col <= kColumns; ++col) line += cell_glyph(m.char_at(col, row));
    // On a blank row the search returns npos, and adding 1 wraps to 0, so the whole line is
    // erased. Its newline is still written, which keeps the row count at 25.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + '\n';
  }
  text += std::string(kSeparator) + '\n';
  std::map<uint8_t, char> key_of;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const uint8_t attr = m.attr_at(col, row);
      // An attribute seen first takes the next key; past the last key they all share it.
      key_of.emplace(attr, kKeys[std::min(key_of.size(), kKeys.size() - 1)]);
      text += key_of[attr];
    }
    text += '\n';
  }
  text += std::string(kSeparator) + '\n';
  // Turning the map round lists the legend in key order instead of attribute order.
  std::map<char, uint8_t> legend;
  for (const auto& [attr, key] : key_of) legend.emplace(key, attr);
  for (const auto& [key, attr] : legend) text += std::string(1, key) + ' ' + hex(attr) + '\n';
  return text;
}

::testing::AssertionResult golden_screen_matches(const platform::MemoryMachine& m,
                                                 const std::filesystem::path& path) {
  const char* update = std::getenv("KESTRO_UPDATE_SCREENS");
  // Any value other than "1" leaves the file alone and compares.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << golden_text(m);
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  Golden golden;
  if (!read_golden(path, golden)) {
    return ::testing::AssertionFailure()
           << "no golden screen of 25 rows and their attributes in " << path
           << " (KESTRO_UPDATE_SCREENS=1 writes it)";
  }
  // Attributes are checked only once the text matches, so a failure reports one kind of difference
  // at a time.
  const ::testing::AssertionResult text = whole_screen_shows(m, golden.text);
  if (!text) return ::testing::AssertionFailure() << path.filename() << ": " << text.message();
  const ::testing::AssertionResult attrs = screen_attrs(m, 1, 1, golden.attrs, golden.legend);
  if (!attrs) return ::testing::AssertionFailure() << path.filename() << ": " << attrs.message();
  return ::testing::AssertionSuccess();
}

std::filesystem::path golden_screen_path(const std::string& name) {
  // Two parents up from this source file is the tests directory, so golden files are read and
  // updated in the source tree.
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "screens" /
         (name + ".screen");
}

}  // namespace kestro::testing
