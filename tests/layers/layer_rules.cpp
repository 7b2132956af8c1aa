/*
 * Turns the layers' text into Layer records and holds the includes of source files against them.
 * check_tree collects the files under the layers' paths, reads them and hands each text to
 * check_file, which looks up the file's own layer once and the layer of the included path at each
 * include. Lines are read as plain text with no preprocessing, so an include in a branch that is
 * not compiled counts too. The Layer pointers passed around point into the caller's vector, which
 * must not change while they are in use.
 */
#include "layers/layer_rules.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace kestro::layers {

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The folder's closing "/" takes part in the comparison, so "lib/" holds "lib/a.h" but not
// "library/a.h".
bool holds(const std::string& layer_path, const std::string& path) {
  if (layer_path.ends_with('/')) return path.starts_with(layer_path);
  return path == layer_path;
}

// Layers are compared by address, so both must be elements of the same vector. The uses are not
// followed further: if entry uses top and top uses base, entry still may not include base.
bool may_use(const Layer& from, const Layer& to) {
  return &from == &to || std::find(from.uses.begin(), from.uses.end(), to.name) != from.uses.end();
}

// The path that an #include line names, and whether it stands in quotes; false for any other line.
bool included_path(const std::string& line, std::string& path, bool& quoted) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return false;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
  at = line.find_first_not_of(" \t", at + 7);
  // An include that names a macro ends here, and so does #include_next: neither has a quote or
  // bracket next.
  if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return false;
  quoted = line[at] == '"';
  const size_t end = line.find(quoted ? '"' : '>', at + 1);
  if (end == std::string::npos) return false;
  path = line.substr(at + 1, end - at - 1);
  return true;
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::vector<Layer> parse_layers(const std::string& text) {
  std::vector<Layer> layers;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    Layer layer{w[0], {}, {}};
    bool after_colon = false;
    for (size_t i = 1; i < w.size(); ++i) {
      // The colon counts only as a word of its own: "top app/ : base" gives the path "app/" and
      // the use "base".
      if (w[i] == ":") {
        after_colon = true;
      } else {
        (after_colon ? layer.uses : layer.paths).push_back(w[i]);
      }
    }
    layers.push_back(std::move(layer));
  }
  return layers;
}

const Layer* layer_of(const std::vector<Layer>& layers, const std::string& path) {
  const Layer* best = nullptr;
  size_t best_length = 0;
  for (const Layer& layer : layers) {
    for (const std::string& p : layer.paths) {
      // The longest path wins in whatever order the layers stand: for "app/main.cpp" the path of
      // that name (12 characters) beats "app/" (4). Between equal paths the first one stays.
      if (holds(p, path) && p.size() > best_length) {
        best = &layer;
        best_length = p.size();
      }
    }
  }
  return best;
}

std::vector<Violation> check_file(const std::vector<Layer>& layers, const std::string& path,
                                  const std::string& text) {
  std::vector<Violation> out;
  const Layer* own = layer_of(layers, path);
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string included;
    bool quoted = false;
    if (!included_path(line, included, quoted)) continue;
    const Layer* target = layer_of(layers, included);
    if (target == nullptr) {
      if (quoted) {
        out.push_back({path, number,
                       "includes \"" + included +
                           "\", which lies in no layer (name it from the source root)"});
      }
      continue;
    }
    if (own == nullptr) {
      out.push_back({path, number, "lies in no layer"});
    } else if (!may_use(*own, *target)) {
      out.push_back({path, number,
                     "includes \"" + included + "\": " + own->name + " may not include " +
                         target->name});
    }
  }
  return out;
}

TreeCheck check_tree(const std::vector<Layer>& layers, const std::filesystem::path& root) {
  // A set, since a file can be reached twice, through its folder and through a path of its own,
  // and must be counted once.
  std::set<std::string> files;
  for (const Layer& layer : layers) {
    for (const std::string& p : layer.paths) {
      const std::filesystem::path start = root / p;
      if (!p.ends_with('/')) {
        if (std::filesystem::is_regular_file(start)) files.insert(p);
        continue;
      }
      // With an error code, a layer's folder that does not exist is passed over instead of
      // throwing.
      std::error_code error;
      if (!std::filesystem::is_directory(start, error)) continue;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(start, error)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        // layer_of compares plain text, so the path is brought back to the form the layers use:
        // from the root, with "/".
        files.insert(entry.path().lexically_relative(root).generic_string());
      }
    }
  }
  TreeCheck check;
  for (const std::string& file : files) {
    ++check.files;
    for (Violation& v : check_file(layers, file, read_text(root / file))) {
      check.violations.push_back(std::move(v));
    }
  }
  return check;
}

}  // namespace kestro::layers
