// The menu files under tests/fixtures/menus, read as they stand, for the loader and shell tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestro::testing {

inline std::string menu_fixture(const std::string& name) {
  const auto path =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "menus" / name;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kestro::testing
