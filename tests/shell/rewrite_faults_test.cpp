// Every rewrite of a file, with each of its system calls made to fail in turn (a full disk, a
// refused permission, a disk error) or the program ended right there: the file is afterwards
// the old one or the new one, byte for byte, nothing temporary is left beside it, and the user
// is told where the system tells them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blackout/message_file.h"
#include "platform/dos/dos_files.h"
#include "platform/memory/faulty_file_system.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "menu/runner.h"
#include "shell/settings.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

using platform::memory::Fault;

struct Rewrite {
  const char* name;
  const char* file;
  std::function<void()> prepare;              // writes the old files
  std::function<bool()> run;                  // true when the rewrite says it succeeded
  std::vector<std::string> outcomes;          // the file's contents allowed afterwards
  std::string new_contents;                   // the one a success leaves
  std::vector<std::string> names;             // every name the directory may hold afterwards
};

const std::string kSettings = "05\n01\n00\n01\n";
const std::string kToggled = "05\n01\n90\n01\n";
const std::string kMinutes = "07\n01\n00\n01\n";
const std::string kOldBatch = "echo previous\n";
const std::string kNewBatch = "echo run\n";
const std::string kOldMessage = "old message\n\n\n";
const std::string kNewMessage = "new\n\n\n";

class RewriteFaults : public MachineTest {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  void clear_directory() {
    for (const auto& e : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(e.path());
  }
  void load_menu_file() {
    write_file("test.mnu", "~M\n:A\n\\echo run\n!\n");
    menu::set_menu_file_name("test.mnu");
    menu::load_menu("banner");
  }

  void fresh(const Rewrite& rewrite) {
    reset_globals();
    use_machine(false);
    rewrite.prepare();
  }
  // How many calls of the file services the rewrite makes when nothing fails.
  int calls_of(const Rewrite& rewrite) {
    fresh(rewrite);
    platform::memory::inject_fault(0, Fault::none);
    rewrite.run();
    const int calls = platform::memory::file_calls();
    platform::memory::remove_fault();
    return calls;
  }

  std::vector<Rewrite> rewrites() {
    auto settings_file = [this] {
      clear_directory();
      write_file(shell::kSettingsFile, kSettings);
      m().keys(" ");  // for a message, if there is one
    };
    auto toggle = [] {
      shell::settings.label_style = 0;
      shell::toggle_label_style();
      return true;
    };
    return {
        {"the label toggle", shell::kSettingsFile, settings_file, toggle, {kSettings, kToggled},
         kToggled, {shell::kSettingsFile}},
        {"the blackout minutes", shell::kSettingsFile, settings_file,
         [] {
           shell::save_blackout_minutes("7");
           return true;
         },
         {kSettings, kMinutes}, kMinutes, {shell::kSettingsFile}},
        // Another name for the file: it is overwritten in place.
        {"the label toggle in place", shell::kSettingsFile,
         [this] {
           clear_directory();
           write_file(shell::kSettingsFile, kSettings);
           link(path(shell::kSettingsFile).c_str(), path("shared.mcf").c_str());
           m().keys(" ");
         },
         toggle, {kSettings, kToggled}, kToggled, {shell::kSettingsFile, "shared.mcf"}},
        {"kt.bat", "kt.bat",
         [this] {
           clear_directory();
           write_file("kt.bat", kOldBatch);
           load_menu_file();
           m().keys(" ");  // for a message, if there is one
         },
         [] { return menu::run_choice(0, 0) == 0; }, {kOldBatch, "", kNewBatch}, kNewBatch,
         {"kt.bat", "test.mnu"}},
        // Another name for kt.bat: it is overwritten in place, as in a kiosk's directory that
        // the user may not write.
        {"kt.bat in place", "kt.bat",
         [this] {
           clear_directory();
           write_file("kt.bat", kOldBatch);
           link(path("kt.bat").c_str(), path("kt.link").c_str());
           load_menu_file();
           m().keys(" ");
         },
         [] { return menu::run_choice(0, 0) == 0; }, {kOldBatch, "", kNewBatch}, kNewBatch,
         {"kt.bat", "kt.link", "test.mnu"}},
        {"the blackout minutes in place", shell::kSettingsFile,
         [this] {
           clear_directory();
           write_file(shell::kSettingsFile, kSettings);
           link(path(shell::kSettingsFile).c_str(), path("shared.mcf").c_str());
         },
         [] {
           shell::save_blackout_minutes("7");
           return true;
         },
         {kSettings, kMinutes}, kMinutes, {shell::kSettingsFile, "shared.mcf"}},
        {"the blackout message in place", blackout::kMessageFile,
         [this] {
           clear_directory();
           write_file(blackout::kMessageFile, kOldMessage);
           link(path(blackout::kMessageFile).c_str(), path("shared.bmf").c_str());
         },
         [] { return blackout::write_blackout_message({"new", "", ""}); },
         {kOldMessage, kNewMessage}, kNewMessage, {blackout::kMessageFile, "shared.bmf"}},
        {"the blackout message", blackout::kMessageFile,
         [this] {
           clear_directory();
           write_file(blackout::kMessageFile, kOldMessage);
         },
         [] { return blackout::write_blackout_message({"new", "", ""}); },
         {kOldMessage, kNewMessage}, kNewMessage, {blackout::kMessageFile}},
    };
  }
};

bool allowed(const std::vector<std::string>& outcomes, const std::string& contents) {
  return std::find(outcomes.begin(), outcomes.end(), contents) != outcomes.end();
}

void on_end(int) {
  platform::remove_temporary_files();
  _exit(1);
}

TEST_F(RewriteFaults, EveryCallFailingLeavesTheOldOrTheNewFileAndNothingElse) {
  for (const Rewrite& rewrite : rewrites()) {
    // How many calls the rewrite makes when nothing fails.
    reset_globals();
    use_machine(false);
    rewrite.prepare();
    platform::memory::inject_fault(0, Fault::none);
    ASSERT_TRUE(rewrite.run()) << rewrite.name;
    const int calls = platform::memory::file_calls();
    platform::memory::remove_fault();
    ASSERT_EQ(read_file(rewrite.file), rewrite.new_contents) << rewrite.name;
    for (int at = 1; at <= calls; ++at) {
      for (Fault fault : {Fault::no_space, Fault::permission, Fault::io_error}) {
        SCOPED_TRACE(std::string(rewrite.name) + ", call " + std::to_string(at) + " of " +
                     std::to_string(calls) + " fails as " + std::to_string(static_cast<int>(fault)));
        reset_globals();
        use_machine(false);
        rewrite.prepare();
        platform::memory::inject_fault(at, fault);
        const bool succeeded = rewrite.run();
        platform::memory::remove_fault();
        const std::string now = read_file(rewrite.file);
        EXPECT_TRUE(allowed(rewrite.outcomes, now)) << "the file holds: " << now;
        EXPECT_EQ(names(), rewrite.names);
        if (rewrite.file == std::string("kt.bat")) {
          // Either the whole batch is there to run, or nothing runs and the user is told why.
          if (succeeded) {
            EXPECT_EQ(now, kNewBatch);
          } else {
            EXPECT_EQ(m().row_text(12).substr(0, 18), "Kestro: Unable to ");
          }
        }
      }
    }
  }
}

TEST_F(RewriteFaults, ProgramEndedAtAnyCallLeavesTheOldOrTheNewFileAndNothingElse) {
  for (const Rewrite& rewrite : rewrites()) {
    const int calls = calls_of(rewrite);
    for (int at = 1; at <= calls; ++at) {
      SCOPED_TRACE(std::string(rewrite.name) + ", ended at call " + std::to_string(at));
      fresh(rewrite);
      const pid_t child = fork();
      if (child == 0) {
        // As the terminal's handler does when the user's session ends.
        signal(SIGTERM, on_end);
        platform::memory::inject_fault(at, Fault::end_program);
        rewrite.run();
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(allowed(rewrite.outcomes, read_file(rewrite.file))) << read_file(rewrite.file);
      EXPECT_EQ(names(), rewrite.names);
    }
  }
}

// Killed at any call, then started again (whose first read of the file clears up): the file is
// the old or the new one and no hidden file is left. The rewrites in place keep a journal.
TEST_F(RewriteFaults, KilledAtAnyCallLeavesTheOldOrTheNewFileOnceStartedAgain) {
  int points = 0;
  for (const Rewrite& rewrite : rewrites()) {
    if (rewrite.file == std::string("kt.bat")) continue;  // made anew at every run
    const int calls = calls_of(rewrite);
    for (int at = 1; at <= calls; ++at, ++points) {
      SCOPED_TRACE(std::string(rewrite.name) + ", killed at call " + std::to_string(at));
      fresh(rewrite);
      const pid_t child = fork();
      if (child == 0) {
        platform::memory::inject_fault(at, Fault::kill);
        rewrite.run();
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      const pid_t start = fork();
      if (start == 0) {
        platform::DosFile* file = platform::dos_fopen(rewrite.file, "r");
        if (file != nullptr) platform::dos_fclose(file);
        _exit(0);
      }
      waitpid(start, &status, 0);
      EXPECT_TRUE(allowed(rewrite.outcomes, read_file(rewrite.file))) << read_file(rewrite.file);
      EXPECT_EQ(names(), rewrite.names);
    }
  }
  EXPECT_GT(points, 20);
}

}  // namespace
}  // namespace kestro::testing
