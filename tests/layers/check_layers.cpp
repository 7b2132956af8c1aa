// The include check of the test command: reads the layers the build wrote and every #include of
// the product's sources, and fails, naming the file and the line, on an include against the
// layers' directions.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "layers/layer_rules.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE-DIR LAYERS-FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2]);
  std::ostringstream rules;
  rules << in.rdbuf();
  const auto layers = kestro::layers::parse_layers(rules.str());
  const kestro::layers::TreeCheck check = kestro::layers::check_tree(layers, argv[1]);
  for (const auto& v : check.violations) {
    std::fprintf(stderr, "%s:%d: %s\n", v.file.c_str(), v.line, v.message.c_str());
  }
  if (check.files == 0) {
    std::fprintf(stderr, "no source file found under %s for the layers in %s\n", argv[1], argv[2]);
    return 1;
  }
  std::printf("%d files, %zu includes against the layers\n", check.files, check.violations.size());
  return check.violations.empty() ? 0 : 1;
}
