// The editors' scenarios as data: a folder under scenarios/ per case, holding the menu file
// before (before.mnu), the keys and the setting of the case (case), and the menu file after
// (after.mnu; none: the file is left as it was). Each runs the program from its start with the
// keys, as a user at the keyboard would, for each program the case names.
//
// The case file, a line each ("#" lines are comments):
//   programs: kestro kestro2        which programs run it (both when not given)
//   drives: 2                       the settings file's count of drives to search (1 when not given)
//   tree: C:WP51/wp.exe D:GAMES/    files and directories of the drives (a name ending in "/" is
//                                   a directory, one ending in "~" a file its user may not run);
//                                   C: and D: are directories of their own
//   keys: PgDn Alt-D "y"            keys by name (Enter, Esc, Del, PgDn... as the PC keyboard
//                                   names them, Alt-x) and "text" typed a character at a time
//   kestro backup: before           the backup kestro keeps, as before.mnu (none when not given)
//   screen: Unable to locate        a text that the screen shows when the keys have run out
//   read only                       the menu file may not be written
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/pc/pc_keyboard.h"
#include "shell/shell.h"
#include "shell/variant.h"
#include "support/machine_fixture.h"

namespace kestro::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kScenarios = fs::path(__FILE__).parent_path() / "scenarios";

std::string contents_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The case file's lines as name and value; a line without a colon is a name alone.
std::map<std::string, std::string> read_case(const std::string& folder) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(contents_of(kScenarios / folder / "case"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      fields[line] = "";
      continue;
    }
    const size_t value = line.find_first_not_of(' ', colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// A key by its name: Alt with a character, or a key of the PC keyboard's table.
bool named_key(const std::string& name, uint16_t& word) {
  if (name.size() == 5 && name.rfind("Alt-", 0) == 0) {
    word = platform::alt_key(name[4]);
    return true;
  }
  for (const platform::SpecialKey& k : platform::kSpecialKeys) {
    if (k.name == name) {
      word = k.alone;
      return true;
    }
  }
  return false;
}

struct Scenario {
  std::string folder;
  const shell::Variant* program;
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.folder << " in " << s.program->program_name; }

std::vector<Scenario> all_scenarios() {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kScenarios)) {
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  }
  std::sort(folders.begin(), folders.end());
  std::vector<Scenario> out;
  for (const std::string& folder : folders) {
    const auto fields = read_case(folder);
    const auto programs = fields.find("programs");
    const std::vector<std::string> named =
        programs == fields.end() ? std::vector<std::string>{"kestro", "kestro2"}
                                 : words(programs->second);
    for (const shell::Variant* v : {&shell::kestro_variant, &shell::kestro2_variant}) {
      if (std::find(named.begin(), named.end(), v->program_name) != named.end()) {
        out.push_back({folder, v});
      }
    }
  }
  return out;
}

class EditorScenario : public MachineTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  EditorScenario() : fields_(read_case(GetParam().folder)) { use_variant(*GetParam().program); }

  std::string field(const std::string& name) const {
    const auto f = fields_.find(name);
    return f == fields_.end() ? "" : f->second;
  }
  bool has(const std::string& name) const { return fields_.count(name) != 0; }

  // C: and D: each a directory of their own beside the menu file, which stays in the working
  // directory; the files of the tree are made in them.
  void make_drives() {
    platform::DriveTable drives = platform::drive_table();
    for (char letter : {'C', 'D'}) {
      const fs::path root = path(std::string("drive-") + letter);
      fs::create_directories(root);
      drives.drive_root[letter - 'A'] = root.string();
    }
    platform::set_drive_table(drives);
    for (const std::string& item : words(field("tree"))) {
      ASSERT_TRUE(item.size() > 2 && item[1] == ':') << item;
      const fs::path made = path(std::string("drive-") + item[0]) / item.substr(2);
      if (item.back() == '/') {
        fs::create_directories(made);
      } else {
        // A program the user may run; one marked with a closing "~" only a file to read.
        const bool runs = made.string().back() != '~';
        const fs::path file = runs ? made : fs::path(made.string().substr(0, made.string().size() - 1));
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
        if (runs) fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
      }
    }
  }

  void script_keys() {
    const std::string text = field("keys");
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ' ') {
        ++i;
      } else if (text[i] == '"') {
        const size_t close = text.find('"', i + 1);
        ASSERT_NE(close, std::string::npos) << text;
        m().keys(text.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const size_t end = std::min(text.find(' ', i), text.size());
        const std::string name = text.substr(i, end - i);
        uint16_t word = 0;
        ASSERT_TRUE(named_key(name, word)) << "no key " << name;
        m().key(word);
        i = end;
      }
    }
  }

  void run_program() {
    std::string name = GetParam().program->program_name;
    char* argv[] = {name.data(), nullptr};
    try {
      shell::shell_main(1, argv);
    } catch (const platform::ScriptEnd&) {
    } catch (const platform::ProgramExit& e) {
      ADD_FAILURE() << "the program ended with " << int(e.code);
    }
  }

  std::map<std::string, std::string> fields_;
};

TEST_P(EditorScenario, LeavesTheMenuFileExpected) {
  const fs::path folder = kScenarios / GetParam().folder;
  const std::string before = contents_of(folder / "before.mnu");
  const std::string after = fs::exists(folder / "after.mnu") ? contents_of(folder / "after.mnu") : before;
  write_file("kestro.mnu", before);
  const std::string drives = has("drives") ? field("drives") : "01";
  write_file("kestro.mcf", "05\n" + std::string(drives.size() < 2 ? "0" : "") + drives + "\n00\n02\n");
  if (has("read only")) fs::permissions(path("kestro.mnu"), fs::perms::owner_read | fs::perms::group_read);
  make_drives();
  script_keys();
  run_program();

  EXPECT_EQ(read_file("kestro.mnu"), after);
  const bool backup_expected =
      GetParam().program->backs_up_on_delete && field("kestro backup") == "before";
  EXPECT_EQ(file_exists("kestro.mn"), backup_expected);
  if (backup_expected) {
    EXPECT_EQ(read_file("kestro.mn"), before);
  }
  if (has("screen")) {
    EXPECT_NE(m().screen_text().find(field("screen")), std::string::npos) << m().screen_text();
  }
  // Nothing but the files of the case is left in the directory: no temporary file.
  for (const auto& entry : fs::directory_iterator(dir())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "kestro.mnu" || name == "kestro.mcf" || name == "kestro.mn" ||
                name.rfind("drive-", 0) == 0)
        << "left behind: " << name;
  }
}

std::string scenario_name(const ::testing::TestParamInfo<Scenario>& info) {
  return info.param.folder + "_" + info.param.program->program_name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EditorScenario, ::testing::ValuesIn(all_scenarios()),
                         scenario_name);

}  // namespace
}  // namespace kestro::testing
