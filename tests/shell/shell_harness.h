// Runs the shell on the memory machine until its script ends or the program exits, with a menu
// file and a settings file in the test's directory, for either program.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/hooks.h"
#include "shell/shell.h"
#include "shell/variant.h"
#include "support/machine_fixture.h"

namespace kestro::testing {

// Letters, five minutes, Num Lock left alone.
inline constexpr const char* kQuietSettings = "05\n01\n00\n02\n";

class ShellTest : public MachineTest, public ::testing::WithParamInterface<const shell::Variant*> {
 protected:
  ShellTest() { use_variant(*GetParam()); }

  bool is_kestro() const { return GetParam()->detects_adapter; }

  void menu(const std::string& contents, const std::string& name = "menu.mnu") {
    write_file(name, contents);
    menu_name_ = name;
  }
  void settings_file(const std::string& contents) { write_file("kestro.mcf", contents); }

  // The exit code, or nothing when the script ran out first.
  std::optional<int> run() {
    std::vector<std::string> args = {GetParam()->program_name};
    if (!menu_name_.empty()) args.push_back(menu_name_);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    try {
      shell::shell_main(static_cast<int>(argv.size()), argv.data());
    } catch (const platform::ScriptEnd&) {
      return std::nullopt;
    } catch (const platform::ProgramExit& e) {
      return e.code;
    }
    return std::nullopt;
  }

  std::string menu_name_;
};

inline std::string variant_name(const ::testing::TestParamInfo<const shell::Variant*>& info) {
  return info.param->program_name;
}

#define KESTRO_BOTH_PROGRAMS(suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(Programs, suite,                                                 \
                           ::testing::Values(&shell::kestro_variant, &shell::kestro2_variant), \
                           ::kestro::testing::variant_name)

}  // namespace kestro::testing
