/*
 * Builds small directory trees on disk, maps them as drives and checks what scan_tree leaves in
 * its table, in tree_count and in tk_status. Entries are numbered from 1, and a link of 0 means
 * there is no such entry or that the parent is the root. tree_path is then given indexes into a
 * scanned table and must rebuild full paths from the links alone. test_file is checked against the
 * same tree and has to leave tk_status as it was.
 */
#include "toolkit/tree_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/video.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using namespace toolkit;
namespace fs = std::filesystem;

const std::string kLongName(200, 'n');

class TreeSearch : public MachineTest {
 protected:
  // Drive C: (the temporary directory):
  //   BIN, DOS\UTIL\DEEP, DOS\XTRA, zeta\<long name>, .git\objects (hidden)
  //   link -> DOS, readme.txt, DOS\UTIL\tool.exe
  void make_tree() {
    // The parents DOS and DOS/UTIL come into being along the way. The hidden .git holds a
    // subdirectory, so a scan that entered it would find one entry too many.
    for (const char* d : {"BIN", "DOS/UTIL/DEEP", "DOS/XTRA", ".git/objects"}) {
      fs::create_directories(path(d));
    }
    // A 200-character name shows that names are stored whole.
    fs::create_directories(path("zeta") / kLongName);
    // The link must not appear among the scanned entries, though test_file opens files through it.
    fs::create_directory_symlink(path("DOS"), path("link"));
    write_file("readme.txt", "x\n");
    write_file("DOS/UTIL/tool.exe", "MZ");
  }

  // Maps a further drive to a fresh directory below the temporary one.
  fs::path map_drive(char letter, const std::string& name) {
    const fs::path d = path(name);
    fs::create_directories(d);
    // Starting from the current table keeps the drives mapped earlier. The letter must be a
    // capital: 'E' gives index 4, while scan_tree counts drives from 1 and knows it as 5.
    platform::DriveTable t = platform::drive_table();
    t.drive_root[letter - 'A'] = d.string();
    set_drive_table(t);
    return d;
  }

  // Entry 0 is not a directory, so 256 records allow a max of up to 255. The full-table test also
  // reads one record past its largest max, number 200.
  std::vector<TreeEntry> table_ = std::vector<TreeEntry>(256);
  std::unique_ptr<TreeWorkArea> work_ = std::make_unique<TreeWorkArea>();

  uint16_t scan(uint16_t max, uint8_t drive) {
    // A value the scan does not produce, so a status left unset is noticed.
    tk_status = 99;
    return scan_tree(table_.data(), *work_, max, drive);
  }

  std::string path_of(uint16_t index) {
    char dst[kTreePathSize];
    // With the buffer filled, an empty path has to be written by tree_path and cannot be there by
    // luck.
    std::memset(dst, 'x', sizeof dst);
    tree_path(dst, index, table_.data());
    return dst;
  }
};

TEST_F(TreeSearch, ReadsTheTreeBreadthFirstWithItsLinks) {
  make_tree();
  struct Row {
    std::string name;
    uint16_t parent, first_child, prev, next;
  };
  // Row i describes entry i + 1. UTIL is entry 4: its parent is 2 (DOS), its first child 7 (DEEP)
  // and its next sibling 5 (XTRA).
  const std::vector<Row> expected = {
      {"BIN", 0, 0, 0, 2},     {"DOS", 0, 4, 1, 3}, {"zeta", 0, 6, 2, 0}, {"UTIL", 2, 7, 0, 5},
      {"XTRA", 2, 0, 4, 0},    {kLongName, 3, 0, 0, 0}, {"DEEP", 4, 0, 0, 0},
  };
  // Drive 0 must give the same tree as drive 3, which is C:.
  for (uint8_t drive : {uint8_t{0}, uint8_t{3}}) {
    EXPECT_EQ(scan(199, drive), expected.size()) << "drive " << int(drive);
    EXPECT_EQ(tk_status, 0);
    EXPECT_EQ(tree_count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const TreeEntry& e = table_[i + 1];
      const Row& r = expected[i];
      EXPECT_EQ(e.name, r.name) << "entry " << i + 1;
      EXPECT_EQ(e.parent, r.parent) << r.name;
      EXPECT_EQ(e.first_child, r.first_child) << r.name;
      EXPECT_EQ(e.prev_sibling, r.prev) << r.name;
      EXPECT_EQ(e.next_sibling, r.next) << r.name;
    }
  }
}

TEST_F(TreeSearch, TreePathRebuildsPathsFromTheLinks) {
  make_tree();
  ASSERT_EQ(scan(199, 3), 7);
  struct Case {
    uint16_t index;
    std::string path;
    uint8_t status;
  };
  // Entry 7 is followed up through parents 4 and 2 to the root, giving DOS, UTIL, DEEP. Index 0
  // and indexes past the count of 7 give an empty path and status 1.
  const Case cases[] = {
      {1, "\\BIN", 0},        {4, "\\DOS\\UTIL", 0}, {7, "\\DOS\\UTIL\\DEEP", 0},
      {6, "\\zeta\\" + kLongName, 0}, {0, "", 1},    {8, "", 1},
      {65535, "", 1},
  };
  for (const Case& c : cases) {
    tk_status = 99;
    EXPECT_EQ(path_of(c.index), c.path) << c.index;
    EXPECT_EQ(tk_status, c.status) << c.index;
  }
  // A rebuilt path with a file name leads to the real file.
  EXPECT_EQ(test_file(("C:" + path_of(4) + "\\tool.exe").c_str()), 0);
  // Opening a directory as a file is denied; a wrong path would give a not-found code instead.
  EXPECT_EQ(test_file(("C:" + path_of(6)).c_str()), platform::kAccessDenied);
}

TEST_F(TreeSearch, DrivesWithoutDirectoriesGiveStatusOne) {
  const fs::path files_only = map_drive('E', "e-drive");
  std::ofstream(files_only / "a.txt") << "a";
  std::ofstream(files_only / "b.exe") << "b";
  fs::create_directories(files_only / ".hidden");
  // The link leads to the directory that holds this drive, so following it would come round to the
  // drive again.
  fs::create_directory_symlink(path("."), files_only / "loop");
  make_tree();
  struct Case {
    const char* what;
    uint16_t max;
    uint8_t drive;
  };
  // With max 0 the drive does have directories, yet the status is 1 and not the 2 of a full table.
  const Case cases[] = {
      {"files, a hidden directory and a link only", 199, 5},
      {"a drive that is not mapped", 199, 4},
      {"drive letter beyond Z", 199, 30},
      {"max 0", 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan(c.max, c.drive), 0) << c.what;
    EXPECT_EQ(tk_status, 1) << c.what;
    EXPECT_EQ(tree_count, 0) << c.what;
    EXPECT_EQ(path_of(1), "") << c.what;
  }
}

TEST_F(TreeSearch, AFullTableStopsTheWalk) {
  map_drive('F', "f-drive");
  for (const char* d : {"a", "b", "c", "d"}) fs::create_directories(path("f-drive") / d / "sub");
  struct Case {
    uint16_t max;
    uint16_t count;
    uint8_t status;
  };
  // Four directories in the root, each with one below it: eight in all.
  const Case cases[] = {{3, 3, 2}, {4, 4, 2}, {5, 5, 2}, {7, 7, 2}, {8, 8, 0}, {199, 8, 0}};
  for (const Case& c : cases) {
    // Old contents in each record show which fields the scan clears and which it leaves.
    for (TreeEntry& e : table_) {
      std::memset(&e, 0xEE, sizeof e);
      std::strcpy(e.name, "old");
    }
    EXPECT_EQ(scan(c.max, 6), c.count) << "max " << c.max;
    EXPECT_EQ(tk_status, c.status) << "max " << c.max;
    EXPECT_STREQ(table_[1].name, "a");
    // With max 3 the last entry is c, which must not point to the d that found no room.
    EXPECT_EQ(table_[c.count].next_sibling, 0) << "max " << c.max;
    // Records past the count are cleared up to max, but keep their names; beyond max nothing.
    for (uint16_t e = c.count + 1; e <= c.max; ++e) {
      EXPECT_EQ(table_[e].parent | table_[e].first_child | table_[e].prev_sibling | table_[e].next_sibling, 0);
      EXPECT_STREQ(table_[e].name, "old");
    }
    EXPECT_EQ(table_[c.max + 1].parent, 0xEEEE) << "max " << c.max;
  }
  ASSERT_EQ(scan(4, 6), 4);
  EXPECT_EQ(table_[1].first_child, 0);  // its child did not fit
  EXPECT_EQ(table_[3].next_sibling, 4);
}

TEST_F(TreeSearch, TheLargestTableIsUsable) {
  make_tree();
  // One record more than the maximum, since entry 0 comes on top of entries 1 to max.
  std::vector<TreeEntry> big(static_cast<size_t>(kTreeMaxEntries) + 1);
  EXPECT_EQ(scan_tree(big.data(), *work_, kTreeMaxEntries, 3), 7);
  EXPECT_EQ(tk_status, 0);
  EXPECT_EQ(big[kTreeMaxEntries].parent, 0);
}

// The callbacks capture nothing and so record here; the vector is cleared before each scan.
std::vector<uint16_t> progress_seen;

TEST_F(TreeSearch, ProgressIsToldOfEachDirectoryRead) {
  make_tree();
  progress_seen.clear();
  // The root gives 3 entries, BIN adds none, DOS adds two (5), zeta one (6) and UTIL one (7); the
  // last three directories add nothing.
  EXPECT_EQ(scan_tree(table_.data(), *work_, 199, 3, [](uint16_t found) { progress_seen.push_back(found); }), 7);
  // The root and each of the seven directories, with the entries found after each.
  EXPECT_EQ(progress_seen, (std::vector<uint16_t>{3, 3, 5, 6, 7, 7, 7, 7}));
  progress_seen.clear();
  // DOS brings the fourth entry but its second child does not fit, so the walk stops before
  // reporting DOS.
  EXPECT_EQ(scan_tree(table_.data(), *work_, 4, 3, [](uint16_t found) { progress_seen.push_back(found); }), 4);
  EXPECT_EQ(tk_status, 2);
  EXPECT_EQ(progress_seen, (std::vector<uint16_t>{3, 3}));
}

TEST_F(TreeSearch, TestFile) {
  make_tree();
  struct Case {
    const char* path;
    uint8_t code;
  };
  // A missing last name gives kFileNotFound, a missing directory or drive on the way
  // kPathNotFound.
  const Case cases[] = {
      {"C:\\readme.txt", 0},
      {"\\DOS\\UTIL\\tool.exe", 0},
      {"C:\\link\\UTIL\\tool.exe", 0},  // a link is followed when a file is opened
      {"C:\\DOS", platform::kAccessDenied},
      {"C:\\", platform::kAccessDenied},
      {"C:\\nothing.exe", platform::kFileNotFound},
      {"C:\\NOWHERE\\tool.exe", platform::kPathNotFound},
      {"Q:\\tool.exe", platform::kPathNotFound},
      {"", platform::kFileNotFound},
  };
  for (const Case& c : cases) {
    // The result comes back only as the return value, so this mark must survive.
    tk_status = 42;
    EXPECT_EQ(test_file(c.path), c.code) << c.path;
    EXPECT_EQ(tk_status, 42) << c.path;
  }
}

}  // namespace
}  // namespace kestro::testing
