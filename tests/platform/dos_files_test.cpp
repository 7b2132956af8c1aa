/*
 * Runs the DOS-style file calls against real files in a test directory: text-mode reads and
 * writes, seeking, opening, deleting, renaming, searching, and the mapping of DOS paths to host
 * paths. Most tests put bytes on disk with the fixture's write_file, act through the dos_ calls,
 * and then check the bytes, mode or directory entries on the host side. Errors arrive as a return
 * value from some calls and through dos_last_error after a failed dos_fopen, so that code is read
 * before the next file call. The drive table outlives a single call, and the mapping tests install
 * their own table before using it.
 */
#include "platform/dos/dos_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using namespace platform;

class DosFiles : public MachineTest {
 protected:
  // Every piece that dos_fgets gives for the file, read with the given limit.
  std::vector<std::string> pieces(const std::string& name, int size) {
    std::vector<std::string> out;
    DosFile* f = dos_fopen(name.c_str(), "r");
    EXPECT_NE(f, nullptr) << name;
    // ASSERT_NE needs a function that returns void, so a failed open is reported by EXPECT_NE and
    // left by hand here.
    if (f == nullptr) return out;
    // Filled with '#' and not zeros, so a terminator that dos_fgets did not write is not hidden by
    // the buffer's first contents.
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
    while (dos_fgets(buffer.data(), size, f) != nullptr) out.emplace_back(buffer.data());
    dos_fclose(f);
    return out;
  }

  // ASSERT_NE leaves only this helper, so a calling test goes on after a failed open. The result
  // of the close is checked because that is when the new contents take the file's name.
  void write_dos(const char* name, const char* text) {
    DosFile* f = dos_fopen(name, "w");
    ASSERT_NE(f, nullptr) << name << " error " << dos_last_error();
    EXPECT_EQ(dos_fputs(text, f), 0);
    EXPECT_EQ(dos_fclose(f), 0);
  }

  // Uses lstat, so a symbolic link is reported as a link and not as the file it leads to; the
  // S_ISREG check on kt.bat depends on that.
  mode_t mode_of(const std::string& name) {
    struct stat st{};
    EXPECT_EQ(lstat(path(name).c_str(), &st), 0);
    return st.st_mode;
  }

  // Every entry that find-first and find-next report, as name and attribute.
  static std::vector<std::pair<std::string, int>> listing(const char* pattern, uint8_t mask,
                                                           int& status) {
    std::vector<std::pair<std::string, int>> out;
    FindRecord r;
    // When the loop ends, status holds the code that stopped it. This lets a caller tell a
    // directory without matches (kNoMoreFiles) from a path that does not exist (kPathNotFound),
    // though both give an empty list.
    for (status = dos_find_first(pattern, mask, r); status == 0; status = dos_find_next(r)) {
      out.emplace_back(r.name, r.attribute);
    }
    return out;
  }
};

TEST_F(DosFiles, LineReadsBehaveLikeFgetsInTextMode) {
  struct Case {
    const char* what;
    std::string contents;
    int size;
    std::vector<std::string> expected;
  };
  // The limit counts the terminator, as in fgets: 4 leaves room for three characters, so
  // "abcdefg\n" comes as "abc", "def", "g\n". With limit 3, "ab\r\n" gives "ab" and then "\n",
  // because the CR must still be dropped when the pair falls after a full piece.
  const std::vector<Case> cases = {
      {"LF line ends", "one\ntwo\n", 80, {"one\n", "two\n"}},
      {"CR LF reads as LF", "one\r\ntwo\r\n", 80, {"one\n", "two\n"}},
      {"last line without an end", "one\r\ntwo", 80, {"one\n", "two"}},
      {"over-long line comes in pieces", "abcdefg\nhi\n", 4, {"abc", "def", "g\n", "hi\n"}},
      {"CR LF split by the limit", "ab\r\ncd\r\n", 3, {"ab", "\n", "cd", "\n"}},
      {"newline exactly at the limit", "abc\n", 4, {"abc", "\n"}},
      {"Ctrl-Z ends the file", "one\ntw\x1Ao\nthree\n", 80, {"one\n", "tw"}},
      {"Ctrl-Z at a line start", "one\n\x1A\r\nmore\n", 80, {"one\n"}},
      {"a lone CR is a character", "a\rb\n", 80, {"a\rb\n"}},
      {"a CR at the very end stays", "ab\r", 80, {"ab\r"}},
      {"empty file", "", 80, {}},
      {"limit 1 gives empty pieces", "", 1, {}},
  };
  for (const Case& c : cases) {
    write_file("t.txt", c.contents);
    // pieces() reads until it gets null, which limit 1 does not give, so this case makes a single
    // call and leaves its expected list unused.
    if (c.size == 1) {
      // fgets with room for the terminator only reads nothing and gives an empty string.
      DosFile* f = dos_fopen("t.txt", "r");
      ASSERT_NE(f, nullptr);
      char b[2] = {'x', 'y'};
      EXPECT_EQ(dos_fgets(b, 1, f), b) << c.what;
      EXPECT_EQ(b[0], '\0') << c.what;
      dos_fclose(f);
      continue;
    }
    EXPECT_EQ(pieces("t.txt", c.size), c.expected) << c.what;
  }
}

TEST_F(DosFiles, ReadAtTheEndKeepsTheBufferAndReportsTheEnd) {
  write_file("t.txt", "only\r\n\x1Ahidden\n");
  DosFile* f = dos_fopen("t.txt", "r");
  ASSERT_NE(f, nullptr);
  char b[20];
  ASSERT_NE(dos_fgets(b, sizeof b, f), nullptr);
  // The next byte is already the Ctrl-Z, but the end is reported only once a read has run into it.
  EXPECT_FALSE(dos_feof(f));
  EXPECT_EQ(dos_fgets(b, sizeof b, f), nullptr);
  // The read that returned null must leave the earlier line in the buffer, so b still holds
  // "only\n".
  EXPECT_STREQ(b, "only\n");
  EXPECT_TRUE(dos_feof(f));
  EXPECT_EQ(dos_fgetc(f), -1);
  dos_fclose(f);
}

TEST_F(DosFiles, TellAndSeekReturnToALine) {
  // "first" takes 5 bytes and its CR LF 2 more, so the second line starts at offset 7 although the
  // reader was given only 6 characters.
  write_file("t.txt", "first\r\nsecond\r\nthird\r\n");
  DosFile* f = dos_fopen("t.txt", "r");
  ASSERT_NE(f, nullptr);
  char b[20];
  dos_fgets(b, sizeof b, f);
  const long second = dos_ftell(f);
  EXPECT_EQ(second, 7);  // a byte position on disk, CR included
  dos_fgets(b, sizeof b, f);
  dos_fgets(b, sizeof b, f);
  EXPECT_STREQ(b, "third\n");
  // The origin 0 counts from the start of the file, so a value from dos_ftell can be passed back
  // as it is.
  ASSERT_EQ(dos_fseek(f, second, 0), 0);
  dos_fgets(b, sizeof b, f);
  EXPECT_STREQ(b, "second\n");
  dos_rewind(f);
  dos_fgets(b, sizeof b, f);
  EXPECT_STREQ(b, "first\n");
  dos_fclose(f);
}

TEST_F(DosFiles, ReadWriteModeChangesTheFileInPlace) {
  write_file("s.mcf", "05\nCD\nA\n");
  DosFile* f = dos_fopen("s.mcf", "r+");
  ASSERT_NE(f, nullptr);
  char b[10];
  dos_fgets(b, sizeof b, f);
  // A C update stream needs a positioning call between a read and a write, and this seek to the
  // current place is that call. After "05\n" the position is 3, so "EF" covers bytes 3 and 4,
  // which held "CD", and the rest stays.
  dos_fseek(f, dos_ftell(f), 0);
  dos_fputs("EF", f);
  EXPECT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(read_file("s.mcf"), "05\nEF\nA\n");
}

TEST_F(DosFiles, WriteModeWritesLfAndReplacesTheFileOnlyAtClose) {
  write_file("kt.bat", "old contents\r\n");
  DosFile* f = dos_fopen("kt.bat", "w");
  ASSERT_NE(f, nullptr);
  dos_fputs("echo off\n", f);
  dos_fputc('x', f);
  dos_fputc('\n', f);
  // Read while the DosFile is still open: until the close, the name must go on showing the old
  // contents.
  EXPECT_EQ(read_file("kt.bat"), "old contents\r\n");
  EXPECT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(read_file("kt.bat"), "echo off\nx\n");
  // Nothing of the rewrite stays behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(DosFiles, RewriteKilledBeforeCloseLeavesTheOldFile) {
  write_file("menu.mnu", "the old menu\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit or the signal, so it never returns into the test framework and
  // runs its teardown a second time on the shared directory. Code 3 means that the open failed.
  if (child == 0) {
    DosFile* f = dos_fopen("menu.mnu", "w");
    if (f == nullptr) _exit(3);
    const std::string line(1000, 'n');
    for (int i = 0; i < 200; ++i) {  // far more than a stdio buffer, so some of it reaches disk
      dos_fputs(line.c_str(), f);
      dos_fputc('\n', f);
    }
    // SIGKILL cannot be caught, so no destructor, flush or exit handler gets to tidy up or finish
    // the rewrite. Code 4 is reached only if the signal was not raised.
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
  EXPECT_EQ(read_file("menu.mnu"), "the old menu\n");
}

TEST_F(DosFiles, WriteModeRefusesAFileThatMayNotBeWritten) {
  write_file("ro.mnu", "keep me\n");
  chmod(path("ro.mnu").c_str(), 0444);
  EXPECT_EQ(dos_fopen("ro.mnu", "w"), nullptr);
  EXPECT_EQ(dos_last_error(), kAccessDenied);
  EXPECT_EQ(dos_fopen("ro.mnu", "r+"), nullptr);
  EXPECT_EQ(dos_last_error(), kAccessDenied);
  // On a POSIX host, removing or renaming depends on the directory's permissions and not on the
  // file's, so these two refusals have to come from a check of the file itself.
  EXPECT_EQ(dos_remove("ro.mnu"), kAccessDenied);
  EXPECT_EQ(dos_rename("ro.mnu", "other.mnu"), kAccessDenied);
  EXPECT_EQ(read_file("ro.mnu"), "keep me\n");
  DosFile* f = dos_fopen("ro.mnu", "r");
  ASSERT_NE(f, nullptr);
  dos_fclose(f);
  std::filesystem::create_directory(path("adir"));
  EXPECT_EQ(dos_fopen("adir", "w"), nullptr);
  EXPECT_EQ(dos_last_error(), kAccessDenied);
}

TEST_F(DosFiles, WriteModeReplacesASymbolicLinkAtKtBatInsteadOfFollowingIt) {
  write_file("target", "not yours\n");
  std::filesystem::create_symlink(path("target"), path("kt.bat"));
  DosFile* f = dos_fopen("kt.bat", "w", FileRole::launch);
  ASSERT_NE(f, nullptr);
  dos_fputs("cls\n", f);
  EXPECT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(read_file("target"), "not yours\n");
  // True only when the link itself has gone, since mode_of does not follow links. If the write had
  // gone through the link, the text would be in target and this would still be a link.
  EXPECT_TRUE(S_ISREG(mode_of("kt.bat")));
  EXPECT_EQ(read_file("kt.bat"), "cls\n");
}

TEST_F(DosFiles, RewriteOfTheLongestNameWorks) {
  // 255 bytes is the longest name that common Linux file systems take, so a temporary name made by
  // adding to this one could not be created.
  const std::string name(255, 'k');
  write_file(name, "old\n");
  write_dos(name.c_str(), "new\n");
  EXPECT_EQ(read_file(name), "new\n");
}

TEST_F(DosFiles, RewriteKeepsPermissionBitsAndNewFilesFollowTheUmask) {
  write_file("kestro.mcf", "05\n");
  chmod(path("kestro.mcf").c_str(), 0640);
  write_dos("kestro.mcf", "10\n");
  EXPECT_EQ(mode_of("kestro.mcf") & 07777, 0640u);
  // The umask belongs to the whole process, so the old one is put back right after the write. A
  // new file gets 0666 without the bits of 027, which is 0640; the file above has 0640 because it
  // had it before.
  const mode_t mask = umask(027);
  write_dos("new.bmf", "hello\n");
  umask(mask);
  EXPECT_EQ(mode_of("new.bmf") & 07777, 0640u);
}

TEST_F(DosFiles, OpenFailuresGiveDosErrorCodes) {
  write_file("here.txt", "x\n");
  std::filesystem::create_directory(path("dir"));
  struct Case {
    const char* path;
    int expected;
  };
  // A missing last component gives kFileNotFound, while a fault in anything before it gives
  // kPathNotFound. A directory exists but cannot be opened as a file, hence kAccessDenied.
  // dos_test_open returns the code itself, and dos_fopen must agree with it.
  const Case cases[] = {
      {"here.txt", 0},
      {"C:\\here.txt", 0},
      {"\\here.txt", 0},
      {"missing.txt", kFileNotFound},
      {"C:\\nodir\\here.txt", kPathNotFound},
      {"here.txt\\below", kPathNotFound},  // a file where a directory should be
      {"dir", kAccessDenied},
      {"Q:\\here.txt", kPathNotFound},     // a drive that is not mapped
      {"C:\\..\\here.txt", kPathNotFound}, // the root of a drive has no parent
      {"", kFileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_test_open(c.path), c.expected) << c.path;
    DosFile* f = dos_fopen(c.path, "r");
    EXPECT_EQ(f != nullptr, c.expected == 0) << c.path;
    if (f != nullptr) {
      dos_fclose(f);
    } else {
      EXPECT_EQ(dos_last_error(), c.expected) << c.path;
    }
  }
  // Opening for writing creates the file but not the directories on the way to it.
  EXPECT_EQ(dos_fopen("C:\\nodir\\new.txt", "w"), nullptr);
  EXPECT_EQ(dos_last_error(), kPathNotFound);
}

TEST_F(DosFiles, DeleteAndRename) {
  write_file("a.mnu", "a\n");
  write_file("b.mnu", "b\n");
  // The host's own rename would replace b.mnu silently, so an existing target has to be noticed
  // before it is called.
  EXPECT_EQ(dos_rename("a.mnu", "b.mnu"), kAccessDenied);  // never over an existing name
  EXPECT_EQ(read_file("b.mnu"), "b\n");
  EXPECT_EQ(dos_remove("b.mnu"), 0);
  EXPECT_FALSE(file_exists("b.mnu"));
  EXPECT_EQ(dos_rename("a.mnu", "C:\\b.mnu"), 0);
  EXPECT_EQ(read_file("b.mnu"), "a\n");
  EXPECT_FALSE(file_exists("a.mnu"));
  EXPECT_EQ(dos_remove("a.mnu"), kFileNotFound);
  EXPECT_EQ(dos_remove("nodir\\a.mnu"), kPathNotFound);
  EXPECT_EQ(dos_rename("a.mnu", "c.mnu"), kFileNotFound);
  std::filesystem::create_directory(path("dir"));
  EXPECT_EQ(dos_remove("dir"), kAccessDenied);
}

TEST_F(DosFiles, FindListsSortedEntriesWithTheirAttributes) {
  const auto d = path("d");
  std::filesystem::create_directories(d / "sub");
  std::filesystem::create_directories(d / ".hdir");
  std::filesystem::create_directories(d / "empty");
  write_file("d/b.txt", "");
  write_file("d/A.TXT", "");
  write_file("d/.profile", "");
  write_file("d/readme", "");
  // A link to a directory is expected with attribute 0, like a plain file, so it is listed even
  // when the mask does not ask for directories.
  std::filesystem::create_directory_symlink(d / "sub", d / "link");
  using Listing = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* pattern;
    uint8_t mask;
    int status;
    Listing expected;
  };
  // The mask adds kinds to the plain files and does not select only those kinds. A leading dot
  // makes an entry hidden, so .hdir carries 0x10 + 0x02 = 0x12 and appears only when both bits are
  // asked for. Names sort by byte, with "A.TXT" before "b.txt", while patterns ignore case. "*.*"
  // also matches a name without a dot, such as readme.
  const std::vector<Case> cases = {
      {"C:\\d\\*.*", kAttrDirectory, kNoMoreFiles,
       {{".", 0x10}, {"..", 0x10}, {"A.TXT", 0}, {"b.txt", 0}, {"empty", 0x10}, {"link", 0},
        {"readme", 0}, {"sub", 0x10}}},
      {"C:\\d\\*.*", kAttrDirectory | kAttrHidden, kNoMoreFiles,
       {{".", 0x10}, {"..", 0x10}, {".hdir", 0x12}, {".profile", 0x02}, {"A.TXT", 0},
        {"b.txt", 0}, {"empty", 0x10}, {"link", 0}, {"readme", 0}, {"sub", 0x10}}},
      {"C:\\d\\*.*", 0, kNoMoreFiles, {{"A.TXT", 0}, {"b.txt", 0}, {"link", 0}, {"readme", 0}}},
      {"d\\*.txt", 0, kNoMoreFiles, {{"A.TXT", 0}, {"b.txt", 0}}},
      {"\\d\\READ*.*", 0, kNoMoreFiles, {{"readme", 0}}},
      {"C:\\d\\?.txt", 0, kNoMoreFiles, {{"A.TXT", 0}, {"b.txt", 0}}},
      {"C:\\d\\empty\\*.*", 0, kNoMoreFiles, {}},
      {"C:\\d\\empty\\*.*", kAttrDirectory, kNoMoreFiles, {{".", 0x10}, {"..", 0x10}}},
      {"C:\\*.*", kAttrDirectory, kNoMoreFiles, {{"d", 0x10}}},  // the root has no . or ..
      {"C:\\nowhere\\*.*", kAttrDirectory, kPathNotFound, {}},
      {"C:\\d\\readme\\*.*", kAttrDirectory, kPathNotFound, {}},
      {"Q:\\*.*", kAttrDirectory, kPathNotFound, {}},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(listing(c.pattern, c.mask, status), c.expected) << c.pattern << " mask " << int(c.mask);
    EXPECT_EQ(status, c.status) << c.pattern;
  }
}

TEST_F(DosFiles, FindDoesNotReportAMountedFileSystemAsADirectory) {
  struct stat root{};
  struct stat proc{};
  // Different device numbers show that /proc is a mount of its own; without one there is nothing
  // to test.
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "/proc is not a separate file system here";
  }
  DriveTable t = drive_table();
  // Index 3 is drive D, as the roots count from A at 0.
  t.drive_root[3] = "/";
  set_drive_table(t);
  int status = -1;
  const auto entries = listing("D:\\*.*", kAttrDirectory, status);
  // Without this flag the test would pass when proc was missing from the listing, as the loop
  // would then check nothing.
  bool seen = false;
  for (const auto& [name, attribute] : entries) {
    if (name == "proc") {
      seen = true;
      EXPECT_EQ(attribute, 0);
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(DosFiles, EndingASearchEarlyAndStartingAnotherIsClean) {
  std::filesystem::create_directories(path("x/y"));
  FindRecord r;
  ASSERT_EQ(dos_find_first("C:\\x\\*.*", kAttrDirectory, r), 0);
  ASSERT_EQ(dos_find_first("C:\\*.*", kAttrDirectory, r), 0);  // the first search is let go
  EXPECT_STREQ(r.name, "x");
  // The root has no "." or "..", and x is its only entry, so the second call already ends the
  // search.
  EXPECT_EQ(dos_find_next(r), kNoMoreFiles);
  // Reaching the end also lets go of the search, so no dos_find_close is needed after
  // kNoMoreFiles.
  EXPECT_EQ(r.search, nullptr);
  ASSERT_EQ(dos_find_first("C:\\x\\*.*", kAttrDirectory, r), 0);
  dos_find_close(r);
  // A closed record answers like a finished one, so a further call on it is harmless.
  EXPECT_EQ(dos_find_next(r), kNoMoreFiles);
}

class DriveTableTest : public MachineTest {};

TEST_F(DriveTableTest, DosPathsMapToHostPaths) {
  DriveTable t;
  t.drive_root[2] = "/";
  // The slash at the end must not be doubled when the rest of the path is joined on.
  t.drive_root[3] = "/media/data/";
  t.working_directory = "/home/u";
  set_drive_table(t);
  struct Case {
    const char* dos;
    bool mapped;
    const char* host;
  };
  // "." and empty components drop out and ".." takes back the one before it, so d:\a\..\b becomes
  // /media/data/b. A ".." above the drive's root fails. A leading backslash without a letter means
  // the current drive, and a bare name is joined to working_directory. "D:x" counts from the root
  // of D.
  const Case cases[] = {
      {"C:\\DOS\\UTIL\\*.*", true, "/DOS/UTIL/*.*"},
      {"c:\\autoexec.bat", true, "/autoexec.bat"},
      {"C:", true, "/"},
      {"C:\\", true, "/"},
      {"\\bin\\sh", true, "/bin/sh"},
      {"D:\\music\\a.txt", true, "/media/data/music/a.txt"},
      {"D:x", true, "/media/data/x"},
      {"d:\\a\\..\\b", true, "/media/data/b"},
      {"D:\\.\\a\\\\b", true, "/media/data/a/b"},
      {"D:\\..", false, ""},
      {"kestro.mcf", true, "/home/u/kestro.mcf"},
      {"sub\\kt.bat", true, "/home/u/sub/kt.bat"},
      {"E:\\x", false, ""},
      {"1:\\x", false, ""},
  };
  for (const Case& c : cases) {
    std::string host = "unchanged";
    EXPECT_EQ(map_dos_path(c.dos, host), c.mapped) << c.dos;
    // When the mapping fails, the content of host is left unchecked, so callers should go by the
    // result alone.
    if (c.mapped) {
      EXPECT_EQ(host, c.host) << c.dos;
    }
  }
}

TEST_F(DriveTableTest, EnvironmentMapsDrivesAndCDefaultsToTheRoot) {
  // Kept to be put back at the end, because the loop replaces the table that later tests in this
  // process would see.
  const DriveTable saved = drive_table();
  struct Case {
    const char* value;  // nullptr: unset
    std::vector<std::pair<int, std::string>> roots;
  };
  // In the last value the space before "e" is skipped and the small letter accepted. An entry
  // without "=", a relative root and an empty root are passed over, so F (5) and G (6) stay
  // unmapped while C and E still take effect.
  const std::vector<Case> cases = {
      {nullptr, {{2, "/"}, {3, ""}}},
      {"D=/media/data", {{2, "/"}, {3, "/media/data"}}},
      {"C=/srv/dos, e=/tmp,bogus,F=relative,G=", {{2, "/srv/dos"}, {4, "/tmp"}, {5, ""}, {6, ""}}},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("KESTRO_DRIVES");
    } else {
      setenv("KESTRO_DRIVES", c.value, 1);
    }
    // The variable is read during this call, so it has to be set or unset first.
    configure_drives_from_environment();
    for (const auto& [drive, root] : c.roots) {
      EXPECT_EQ(drive_table().drive_root[drive], root) << (c.value ? c.value : "unset") << " drive " << drive;
    }
    EXPECT_EQ(drive_table().current_drive, 2);
  }
  unsetenv("KESTRO_DRIVES");
  set_drive_table(saved);
}

}  // namespace
}  // namespace kestro::testing
