// Every change an editor makes to the menu file, with each of the file services' system calls
// made to fail in turn (a full disk, a refused permission, a disk error) or the program ended
// right there: the menu file is afterwards the old one or the new one, byte for byte, kestro's
// backup is a whole copy of the old file or not there, and nothing temporary is left beside them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/memory/faulty_file_system.h"
#include "editor/add_choice.h"
#include "editor/add_page.h"
#include "editor/delete_choice.h"
#include "editor/edit_context.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

namespace fs = std::filesystem;
using platform::memory::Fault;

const std::string kOld = "1F\n~Main\n:Alpha\n\\echo a\n:Beta\n\\echo b\n!\n";
uint8_t save_buffer[4000];

struct Edit {
  const char* name;
  bool backup;                // kestro's delete: the backup may stand beside the menu file
  std::string keys;           // what the user types
  std::function<void()> run;  // with the menu loaded and the keys scripted
  std::string new_contents;
};

editor::EditContext context(bool backup) {
  return editor::EditContext{0, 0, 0, 1, 1, "banner", save_buffer, "kestro", backup, false, false};
}

class EditorFaults : public MachineTest {
 protected:
  bool in_place_ = false;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  // A fresh directory with the old menu loaded, the add-a-choice tree beside it and the keys the
  // edit takes scripted (and a few more for any message a fault brings up).
  void prepare(const std::string& keys) {
    reset_globals();
    use_machine(false);
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    write_file("kestro.mnu", kOld);
    for (const char* d : {"WP51", "MENU", "DOS"}) fs::create_directories(path(d));
    for (const char* f : {"WP51/wp.exe", "MENU/kestro", "DOS/sh"}) {
      std::ofstream(path(f)) << "MZ";
      fs::permissions(path(f), fs::perms::owner_exec, fs::perm_options::add);
    }
    // Another name of the menu file: the edit overwrites it in place.
    if (in_place_) link(path("kestro.mnu").c_str(), path("other.mnu").c_str());
    menu::set_menu_file_name("kestro.mnu");
    menu::load_menu("banner");
    m().keys(keys + "   ");
  }

  static void run_edit(const Edit& edit) {
    try {
      edit.run();
    } catch (const platform::ScriptEnd&) {
      // A fault that made a search fail asks for more than was typed: the edit ends there.
    }
  }

  // How many calls of the file services the edit makes when nothing fails, after checking that
  // it then leaves the new file.
  int calls_of(const Edit& edit) {
    prepare(edit.keys);
    platform::memory::inject_fault(0, Fault::none);
    run_edit(edit);
    const int calls = platform::memory::file_calls();
    platform::memory::remove_fault();
    EXPECT_EQ(read_file("kestro.mnu"), edit.new_contents) << edit.name;
    return calls;
  }

  void expect_old_or_new(const Edit& edit) {
    const std::string now = read_file("kestro.mnu");
    EXPECT_TRUE(now == kOld || now == edit.new_contents) << "the menu file holds: " << now;
    std::vector<std::string> only_menu = {"DOS", "MENU", "WP51", "kestro.mnu"};
    std::vector<std::string> with_backup = {"DOS", "MENU", "WP51", "kestro.mn", "kestro.mnu"};
    if (in_place_) {
      EXPECT_EQ(read_file("other.mnu"), now);
      only_menu.push_back("other.mnu");
      with_backup.push_back("other.mnu");
    }
    std::vector<std::string> found = names();
    if (edit.backup && found == with_backup) {
      EXPECT_EQ(read_file("kestro.mn"), kOld);
    } else {
      EXPECT_EQ(found, only_menu);
    }
  }
};

const std::vector<Edit> kEdits = {
    {"delete a choice with kestro's backup", true, "y",
     [] { editor::delete_choice(context(true)); }, "1F\n~Main\n:Beta\n\\echo b\n!\n"},
    {"delete a choice", false, "y", [] { editor::delete_choice(context(false)); },
     "1F\n~Main\n:Beta\n\\echo b\n!\n"},
    {"add a page", false, "New\r", [] { editor::add_page(context(false)); },
     "1F\n~Main\n:Alpha\n\\echo a\n:Beta\n\\echo b\n~New\n:Exit to DOS\n\\echo off\n\\cls\n"
     "\\cd\\\n\\echo Your now in DOS\n\\echo \b\n!\n"},
    {"add a choice", false, "Word\rwp.exe\rmenu.bat\r", [] { editor::add_choice(context(false)); },
     "1F\n~Main\n:Word\n\\echo off\n\\cls\n\\path=C:\\;C:\\MENU;C:\\DOS\n\\C:\n\\cd\\WP51\n"
     "\\./wp.exe\n\\menu.bat\n:Alpha\n\\echo a\n:Beta\n\\echo b\n!\n"},
};

void on_end(int) {
  platform::remove_temporary_files();
  _exit(1);
}

TEST_F(EditorFaults, EveryCallFailingLeavesTheOldOrTheNewMenuFileAndNothingElse) {
  for (const Edit& edit : kEdits) {
    const int calls = calls_of(edit);
    for (int at = 1; at <= calls; ++at) {
      for (Fault fault : {Fault::no_space, Fault::permission, Fault::io_error}) {
        SCOPED_TRACE(std::string(edit.name) + ", call " + std::to_string(at) + " of " +
                     std::to_string(calls) + " fails as " + std::to_string(static_cast<int>(fault)));
        prepare(edit.keys);
        platform::memory::inject_fault(at, fault);
        run_edit(edit);
        platform::memory::remove_fault();
        expect_old_or_new(edit);
      }
    }
  }
}

TEST_F(EditorFaults, ProgramEndedAtAnyCallLeavesTheOldOrTheNewMenuFileAndNothingElse) {
  for (const Edit& edit : kEdits) {
    const int calls = calls_of(edit);
    for (int at = 1; at <= calls; ++at) {
      SCOPED_TRACE(std::string(edit.name) + ", ended at call " + std::to_string(at));
      prepare(edit.keys);
      const pid_t child = fork();
      if (child == 0) {
        // As the terminal's handler does when the user's session ends.
        signal(SIGTERM, on_end);
        platform::memory::inject_fault(at, Fault::end_program);
        run_edit(edit);
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      expect_old_or_new(edit);
    }
  }
}

// Killed at any call, by rename and in place (another name of the file), and then started
// again: the menu file is the old or the new one, and the start has cleared every hidden file.
TEST_F(EditorFaults, KilledAtAnyCallLeavesTheOldOrTheNewMenuFileOnceStartedAgain) {
  int points = 0;
  for (bool in_place : {false, true}) {
    in_place_ = in_place;
    for (const Edit& edit : kEdits) {
      const int calls = calls_of(edit);
      for (int at = 1; at <= calls; ++at, ++points) {
        SCOPED_TRACE(std::string(edit.name) + (in_place ? " in place" : "") + ", killed at call " +
                     std::to_string(at) + " of " + std::to_string(calls));
        prepare(edit.keys);
        const pid_t child = fork();
        if (child == 0) {
          platform::memory::inject_fault(at, Fault::kill);
          run_edit(edit);
          _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The next start, a program of its own, loads the menu.
        const pid_t start = fork();
        if (start == 0) {
          menu::load_menu("banner");
          _exit(0);
        }
        waitpid(start, &status, 0);
        expect_old_or_new(edit);
      }
    }
  }
  EXPECT_GT(points, 100);
}

}  // namespace
}  // namespace kestro::testing
