// The layers of the product's code and the directions in which their files may include each
// other, as the build writes them, and the check of every #include against them.
//
// A layer holds the files under its paths: a path ending in "/" is a folder, any other a single
// file; a file belongs to the layer of the longest path that holds it. A file may include its own
// layer's files and those of the layers its layer uses, nothing else.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestro::layers {

struct Layer {
  std::string name;
  std::vector<std::string> paths;
  std::vector<std::string> uses;
};

// One layer a line: its name, its paths, ":" and the names of the layers it uses. Empty lines
// and lines from "#" on are passed over.
std::vector<Layer> parse_layers(const std::string& text);

// The layer that holds a path (relative to the source root, with "/"), or nullptr.
const Layer* layer_of(const std::vector<Layer>& layers, const std::string& path);

struct Violation {
  std::string file;  // relative to the source root
  int line;          // from 1
  std::string message;
};

// The includes in a file's text that run against the layers. A quoted include names a file from
// the source root; one that lies in no layer is reported too, so that no include can step round
// the check. An include in angle brackets counts only when it names a layer's file.
std::vector<Violation> check_file(const std::vector<Layer>& layers, const std::string& path,
                                  const std::string& text);

struct TreeCheck {
  int files = 0;  // the .h and .cpp files read
  std::vector<Violation> violations;
};

// Every .h and .cpp file under the layers' paths, in name order.
TreeCheck check_tree(const std::vector<Layer>& layers, const std::filesystem::path& root);

}  // namespace kestro::layers
