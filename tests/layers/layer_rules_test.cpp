/*
 * Tests the include check from two sides. The build's own layers, read from the file that
 * KESTRO_LAYERS_FILE names, are tried with one include at a time through check_file, which needs
 * only names and text, so no source file is opened. The directory walk of check_tree is tried on
 * small trees that the LayerTree fixture writes into a temporary folder, with layers spelled out
 * in the test. There the violations are joined into one text, so that a single comparison covers
 * their number, order and wording.
 */
#include "layers/layer_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestro::layers {
namespace {

// A file that cannot be opened gives an empty text and so no layers, which the test has to rule
// out before it goes on.
std::vector<Layer> build_layers() {
  std::ifstream in(KESTRO_LAYERS_FILE);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_layers(text.str());
}

// One line for each violation, in the form in which the command prints them: file, line number,
// message.
std::string text_of(const std::vector<Violation>& violations) {
  std::string out;
  for (const Violation& v : violations) {
    out += v.file + ":" + std::to_string(v.line) + ": " + v.message + "\n";
  }
  return out;
}

// The directions of the build's own layers, one include at a time.
TEST(Layers, WhoMayIncludeWhom) {
  const std::vector<Layer> layers = build_layers();
  ASSERT_FALSE(layers.empty());
  struct Case {
    const char* file;
    const char* included;
    bool allowed;
  } const cases[] = {
      {"platform/pc/machine.cpp", "platform/pc/pc_keyboard.h", true},
      {"platform/pc/machine.cpp", "toolkit/video.h", false},
      {"platform/dos/dos_files.cpp", "platform/memory/memory_machine.h", false},
      {"platform/terminal/key_decoder.h", "shell/shell.h", false},
      {"platform/memory/memory_machine.h", "platform/pc/machine.h", true},
      {"platform/memory/memory_machine.h", "platform/terminal/key_decoder.h", false},
      {"toolkit/video.cpp", "platform/pc/machine.h", true},
      {"toolkit/input.h", "menu/menu_model.h", false},
      {"menu/runner.cpp", "toolkit/field_editor.h", true},
      {"menu/runner.cpp", "platform/dos/dos_files.h", true},
      {"menu/runner.cpp", "shell/variant.h", false},
      {"menu/loader.cpp", "blackout/blackout.h", false},
      {"blackout/blackout.cpp", "menu/menu_model.h", true},
      {"blackout/blackout.cpp", "editor/add_choice.h", false},
      {"editor/add_choice.cpp", "blackout/blackout.h", false},
      {"editor/add_choice.cpp", "shell/settings.h", false},
      {"shell/shell.cpp", "blackout/blackout.h", true},
      {"shell/shell.cpp", "editor/add_choice.h", true},
      {"shell/shell.cpp", "platform/pc/machine.h", true},
      {"shell/shell.cpp", "platform/terminal/terminal_machine.h", false},
      {"shell/shell.cpp", "platform/memory/memory_machine.h", false},
      {"shell/program_entry.h", "platform/terminal/terminal_machine.h", true},
      {"shell/main_kestro.cpp", "shell/program_entry.h", true},
      {"shell/main_kestro.cpp", "platform/memory/memory_machine.h", false},
  };
  // Each text holds a single include, so an empty result means that this very include is allowed.
  for (const Case& c : cases) {
    const std::string text = std::string("#include \"") + c.included + "\"\n";
    EXPECT_EQ(check_file(layers, c.file, text).empty(), c.allowed) << c.file << " -> " << c.included;
  }
}

// Each test gets a fixture object of its own, and with it a fresh folder that goes away at the
// end.
class LayerTree : public ::testing::Test {
 protected:
  LayerTree() {
    // mkdtemp writes the folder's real name over the six X's in place, so it needs a string it can
    // change, and root_ is set only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestro-layers-XXXXXX").string();
    // A constructor cannot use the ASSERT macros. Going on with an empty root_ would make write()
    // put its files into the current directory.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~LayerTree() override {
    // With an error code, remove_all reports a failure without throwing, which must not happen in
    // a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::filesystem::path root_;
};

TEST_F(LayerTree, PlantedWrongIncludeIsNamedByFileAndLine) {
  const std::vector<Layer> layers = parse_layers(
      "# a small product\n"
      "base lib/ :\n"
      "top app/ : base\n");
  write("lib/a.h", "#pragma once\n#include <cstdint>\n");
  write("lib/a.cpp", "#include \"lib/a.h\"\n\n  #  include \"app/b.h\"  // the planted one\n");
  write("app/b.h", "#include \"lib/a.h\"\n");
  // The second line begins with "/" and not "#", so it is no include; otherwise "nowhere.h" would
  // be reported as lying in no layer.
  write("app/b.cpp", "#include \"app/b.h\"\n// #include \"nowhere.h\"\n");
  write("app/notes.txt", "#include \"app/b.h\"\n");
  const TreeCheck check = check_tree(layers, root_);
  // The two files in lib/ and the two .h and .cpp files in app/; notes.txt is left out for its
  // extension.
  EXPECT_EQ(check.files, 4);
  EXPECT_EQ(text_of(check.violations), "lib/a.cpp:3: includes \"app/b.h\": base may not include top\n");
}

TEST_F(LayerTree, IncludesThatStepRoundTheCheck) {
  // app/main.cpp lies under top's folder as well, but its own longer path gives it to entry.
  const std::vector<Layer> layers =
      parse_layers("base lib/ :\ntop app/ : base\nentry app/main.cpp : top\n");
  write("lib/c.cpp",
        "#include <app/b.h>\n"         // a product header in angle brackets still counts
        "#include \"b.h\"\n"           // a name that is not from the root lies in no layer
        "#include <vector>\n");        // the system's headers are not the product's
  // lib/c.h is never written: an include is judged by its name alone, whether or not the file
  // exists.
  write("app/main.cpp", "#include \"lib/c.h\"\n");  // entry uses top only
  write("app/x.cpp", "#include \"app/main.cpp\"\n");  // top may not reach up into entry
  const TreeCheck check = check_tree(layers, root_);
  // Files come in name order, not in the order they were written, and the violations of one file
  // by line.
  EXPECT_EQ(text_of(check.violations),
            "app/main.cpp:1: includes \"lib/c.h\": entry may not include base\n"
            "app/x.cpp:1: includes \"app/main.cpp\": top may not include entry\n"
            "lib/c.cpp:1: includes \"app/b.h\": base may not include top\n"
            "lib/c.cpp:2: includes \"b.h\", which lies in no layer (name it from the source root)\n");
}

}  // namespace
}  // namespace kestro::layers
