/*
 * Checks how kestro.bmf is read into three lines of code page 437 text and written back as three
 * lines of UTF-8. Reading is tried on file contents of many shapes and on a missing file. Writing
 * is tried on a file without write permission, on a directory in the file's place, in a locked
 * directory, and with each file call failing in turn; after a refusal the old contents must be
 * whole. entries() lists the directory after a write, so that a leftover temporary file shows.
 */
#include "blackout/message_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/memory/faulty_file_system.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using blackout::read_blackout_message;
using blackout::write_blackout_message;

class MessageFileTest : public MachineTest {
 protected:
  std::vector<std::string> read_lines() {
    const blackout::BlackoutMessage message = read_blackout_message();
    return {message.line[0], message.line[1], message.line[2]};
  }
  // The iterator leaves out only "." and "..", so hidden files are listed too.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
};

TEST_F(MessageFileTest, ReadsThreeLinesOfAtMost79Characters) {
  const std::string l79(79, 'x'), l80(80, 'y');
  std::string e79;
  // Each é takes two bytes in UTF-8, so these 79 characters are 158 bytes: the limit must count
  // characters after conversion, not bytes in the file.
  for (int i = 0; i < 79; ++i) e79 += "\xc3\xa9";
  // The limit of 79 cuts a line without dropping anything: 80 characters give 79 and 1, and 200
  // give 79, 79 and 42. A line end right after the 79th character belongs to that line and adds no
  // empty one. The euro sign has no place in code page 437 and comes in as a question mark.
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
  } const cases[] = {
      {"three lines", "one\ntwo\nthree\n", {"one", "two", "three"}},
      {"empty lines kept in place", "\nmiddle\n\n", {"", "middle", ""}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two", ""}},
      {"no line end at the end", "one\ntwo", {"one", "two", ""}},
      {"the fourth line is not read", "1\n2\n3\n4\n", {"1", "2", "3"}},
      {"80 characters: the last goes on as the next line",
       l80 + "\nz\n",
       {l80.substr(0, 79), "y", "z"}},
      {"79 characters and their line end are one line", l79 + "\nz\n", {l79, "z", ""}},
      {"79 characters with CR LF", l79 + "\r\nz\r\n", {l79, "z", ""}},
      {"a long line fills all three",
       std::string(200, 'q'),
       {std::string(79, 'q'), std::string(79, 'q'), std::string(42, 'q')}},
      {"Ctrl-Z ends the file", "one\n\x1atwo\n", {"one", "", ""}},
      {"code page 437 bytes pass as they are", "caf\x82 \xcd\xcd\n", {"caf\x82 \xcd\xcd", "", ""}},
      {"UTF-8 comes in as code page 437", "caf\xc3\xa9 \xe2\x95\x90\xe2\x82\xac\n",
       {"caf\x82 \xcd?", "", ""}},
      {"79 accented characters and their line end are one line", e79 + "\nz\n",
       {std::string(79, '\x82'), "z", ""}},
      {"80 accented characters: the last goes on as the next line", e79 + "\xc3\xa9\n",
       {std::string(79, '\x82'), "\x82", ""}},
      {"empty file", "", {"", "", ""}},
  };
  for (const Case& c : cases) {
    write_file("kestro.bmf", c.file);
    EXPECT_EQ(read_lines(), c.lines) << c.name;
  }
  // Each read, whether it stopped at the third line, at Ctrl-Z or at the end, must have closed the
  // file.
  EXPECT_EQ(open_descriptors("kestro.bmf"), 0);
  // A missing file reads like an empty one, as three empty lines, and not as an error.
  std::filesystem::remove(path("kestro.bmf"));
  EXPECT_EQ(read_lines(), (std::vector<std::string>{"", "", ""})) << "no file";
}

TEST_F(MessageFileTest, WritesTheTypedMessageInUtf8) {
  EXPECT_TRUE(write_blackout_message({"Caf\x82 ferm\x82", "\xcd\xcd", ""}));
  // The é is 82h in code page 437 and C3 A9 in UTF-8, the double line CDh and E2 95 90. Reading
  // converts them back, so the message survives the round trip.
  EXPECT_EQ(read_file("kestro.bmf"), "Caf\xc3\xa9 ferm\xc3\xa9\n\xe2\x95\x90\xe2\x95\x90\n\n");
  EXPECT_EQ(read_lines(), (std::vector<std::string>{"Caf\x82 ferm\x82", "\xcd\xcd", ""}));
}

TEST_F(MessageFileTest, WritesExactlyThreeLines) {
  EXPECT_TRUE(write_blackout_message({"Gone fishing", "", ""}));
  EXPECT_EQ(read_file("kestro.bmf"), "Gone fishing\n\n\n");
  // This message takes 3 bytes where the one before took 15, so anything left of the longer file
  // would show.
  EXPECT_TRUE(write_blackout_message({"", "", ""}));
  EXPECT_EQ(read_file("kestro.bmf"), "\n\n\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"kestro.bmf"});
}

// Two lines with CR LF are a form the writer does not produce, so a file that was rewritten cannot
// pass for the old one.
constexpr const char* kOld = "The old message\r\nbyte for byte\r\n";

// A rewrite that cannot be put in place leaves the old file, and nothing beside it.
TEST_F(MessageFileTest, AFileThatMayNotBeWrittenStaysAsItIs) {
  // No write bit at all: read-only for everyone, root included, as on DOS.
  write_file("kestro.bmf", kOld);
  chmod(path("kestro.bmf").c_str(), 0444);
  EXPECT_FALSE(write_blackout_message({"new", "", ""}));
  EXPECT_EQ(read_file("kestro.bmf"), kOld);
  EXPECT_EQ(entries(), std::vector<std::string>{"kestro.bmf"});

  // Not a file at all.
  std::filesystem::remove(path("kestro.bmf"));
  // A directory now has the message file's name; the write must report failure and leave it
  // standing.
  std::filesystem::create_directory(path("kestro.bmf"));
  EXPECT_FALSE(write_blackout_message({"new", "", ""}));
  EXPECT_TRUE(std::filesystem::is_directory(path("kestro.bmf")));
  EXPECT_EQ(entries(), std::vector<std::string>{"kestro.bmf"});
}

// A full or failing disk at any step of the rewrite: when it says it failed, the old message is
// there byte for byte; when it says it worked, the new one is. Nothing is left beside it.
TEST_F(MessageFileTest, ADiskThatFailsAtAnyStepLeavesTheOldMessage) {
  write_file("kestro.bmf", kOld);
  // A trial run without a fault counts the file calls of one rewrite, which sets the range of the
  // loop below. It starts from an existing file, as each round of the loop does.
  platform::memory::inject_fault(0, platform::memory::Fault::none);
  ASSERT_TRUE(write_blackout_message({"new", "", ""}));
  const int calls = platform::memory::file_calls();
  platform::memory::remove_fault();
  for (int at = 1; at <= calls; ++at) {
    for (auto fault : {platform::memory::Fault::no_space, platform::memory::Fault::io_error}) {
      SCOPED_TRACE("call " + std::to_string(at) + " fails as " +
                   std::to_string(static_cast<int>(fault)));
      // The round before may have succeeded and left the new message, so the old one is laid down
      // afresh.
      write_file("kestro.bmf", kOld);
      platform::memory::inject_fault(at, fault);
      const bool written = write_blackout_message({"new", "", ""});
      platform::memory::remove_fault();
      EXPECT_EQ(read_file("kestro.bmf"), written ? std::string("new\n\n\n") : std::string(kOld));
      EXPECT_EQ(entries(), std::vector<std::string>{"kestro.bmf"});
    }
  }
}

// A directory the user may not write: no message file appears in it, nor anything else. The
// superuser may write every directory, so a child that has given up the privilege writes.
TEST_F(MessageFileTest, NothingAppearsInADirectoryThatMayNotBeWritten) {
  const std::filesystem::path locked = path("locked");
  std::filesystem::create_directory(locked);
  platform::DriveTable table = platform::drive_table();
  // The message file is named without a path, so moving the working directory makes the write land
  // in the locked one.
  table.working_directory = locked.string();
  platform::set_drive_table(table);
  // Search permission for others lets the child, once it is an ordinary user, pass through to the
  // locked directory.
  chmod(dir().c_str(), 0711);
  chmod(locked.c_str(), 0555);
  // Privilege given up cannot be taken back, so a child process does it and the test process keeps
  // its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: after setuid the process would no longer be allowed to change it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    // _exit ends the child without running the test program's exit handlers or flushing output
    // buffers it shares a copy of. A refused write is the good result, 0.
    _exit(write_blackout_message({"new", "", ""}) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Writable again before the ASSERT below, which may leave the test early, so that the directory
  // can be cleared away.
  chmod(locked.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written; 3: the privilege could not be given up";
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

}  // namespace
}  // namespace kestro::testing
