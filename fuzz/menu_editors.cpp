// Any menu file, a few moves, then one of the three editors of the menu file at the keyboard:
// deleting a choice keeps every other line byte for byte, adding a page or a choice keeps
// every line there was, and no temporary file is left.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "platform/pc/pc_keyboard.h"
#include "fuzz_support.h"

namespace {

using kestro::platform::PcKey;
namespace keys = kestro::platform::keys;

const PcKey kMoves[] = {keys::kDown, keys::kUp, keys::kPgDn, keys::kPgUp, keys::kHome, keys::kEnd};

// What a title may be typed from: letters, the characters the file gives a meaning to, quotes,
// a percent sign, and code page 437 letters beyond ASCII.
const char kTitleCharacters[] = "aZ9 ~:?@!\\[]%'\"\x81\x82\x94\xE1";

enum class Editor { delete_choice, add_page, add_choice };

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file's lines as reading it gives them: without their line ends, LF or CR LF, and ended at
// a Ctrl-Z, after which come the lines of the rest as they stand.
std::vector<std::string> lines_of(const std::string& file) {
  const size_t end_mark = std::min(file.find('\x1A'), file.size());
  const std::string text = file.substr(0, end_mark);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool ended = end != std::string::npos;
    if (!ended) end = text.size();
    std::string line = text.substr(start, end - start);
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  lines.push_back(file.substr(end_mark));
  return lines;
}

// Whether every line of part stands in whole, in its order, among the lines of whole.
bool kept_in(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t next = 0;
  for (const std::string& line : whole) {
    if (next < part.size() && line == part[next]) ++next;
  }
  return next == part.size();
}

[[noreturn]] void wrong(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void make_tree(const std::string& root) {
  for (const char* folder : {"/WP51", "/MENU", "/DOS"}) std::filesystem::create_directory(root + folder);
  // Programs their user may run, which is what the add-a-choice search takes.
  for (const char* program : {"/WP51/wp.exe", "/MENU/kestro", "/MENU/kestro2", "/DOS/sh"}) {
    kestro::fuzzing::write_file(root + program, "");
    std::filesystem::permissions(root + program, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // data[0]: the editor and the program; data[1]: how many moves and title characters; then
  // the moves, the title, and the menu file.
  if (size < 2) return 0;
  const auto editor = static_cast<Editor>((data[0] & 3) % 3);
  const size_t moves = data[1] & 7;
  const size_t title = (data[1] >> 3) & 15;
  if (size < 2 + moves + title) return 0;
  const uint8_t* move_bytes = data + 2;
  const uint8_t* title_bytes = move_bytes + moves;
  const std::string before(reinterpret_cast<const char*>(title_bytes + title),
                           size - 2 - moves - title);

  kestro::platform::MemoryMachine machine((data[0] & 4) != 0);
  const kestro::platform::MachineBinding binding(machine);
  kestro::fuzzing::prepare_program((data[0] & 8) != 0);
  const std::string folder = kestro::fuzzing::scratch_folder();
  make_tree(folder);
  kestro::fuzzing::write_file(folder + "/fuzz.mnu", before);

  for (size_t i = 0; i < moves; ++i) machine.key(kMoves[move_bytes[i] % (sizeof kMoves / sizeof kMoves[0])]);
  std::string typed;
  for (size_t i = 0; i < title; ++i) {
    typed += kTitleCharacters[title_bytes[i] % (sizeof kTitleCharacters - 1)];
  }
  switch (editor) {
    case Editor::delete_choice: machine.key(keys::kAltD).keys("y"); break;
    case Editor::add_page: machine.key(keys::kAltP).keys(typed).key(keys::kEnter); break;
    case Editor::add_choice:
      machine.key(keys::kAltA).keys(typed).key(keys::kEnter).keys("WP.EXE").key(keys::kEnter);
      machine.keys("MENU.BAT").key(keys::kEnter);
      break;
  }
  kestro::fuzzing::run_program("fuzz.mnu");

  const std::vector<std::string> old_lines = lines_of(before);
  const std::vector<std::string> new_lines = lines_of(contents_of(folder + "/fuzz.mnu"));
  if (editor == Editor::delete_choice) {
    if (!kept_in(new_lines, old_lines)) wrong("the delete changed a line it kept");
  } else if (!kept_in(old_lines, new_lines)) {
    wrong("an added page or choice lost or changed a line of the file");
  }
  for (const std::string& name : kestro::fuzzing::scratch_files()) {
    if (name != "fuzz.mnu" && name != "fuzz.mn" && name != "kestro.mcf" && name != "kt.bat" &&
        name != "WP51" && name != "MENU" && name != "DOS") {
      std::fprintf(stderr, "left behind: %s\n", name.c_str());
      std::abort();
    }
  }
  return 0;
}
