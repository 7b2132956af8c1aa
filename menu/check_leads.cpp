/*
 * Works out from the text of a choice's batch lines where they lead, without running them.
 * command_words cuts a line into simple commands; judge_last_line and changes_directory skip the
 * words that may stand before a program and judge the word that follows. menu_neighbour turns a
 * name into a path, and the two file checks ask the file system about a path. probe_answers stands
 * apart: it builds the whole batch again with trial answers and lets BatchText decide which ones
 * pass. No state is kept between calls.
 */
#include "menu/check_leads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/batch/batch_text.h"
#include "platform/dos/dos_files.h"
#include "platform/host_text.h"

namespace kestro::menu {

namespace {

bool batch_file_name(const std::string& w) {
  // Something must stand before the extension: "a.BAT" counts, ".bat" alone does not.
  return w.size() > 4 && platform::lowered(w.substr(w.size() - 4)) == ".bat";
}

// Variable assignments, exec and command go before the program a command starts.
bool before_program(const std::string& w) {
  // An assignment has a name before its equals sign and no slash in that name: "A=/x" is one,
  // "./a=b" is a program. With no slash at all, find gives npos, which is greater than any
  // position.
  const size_t eq = w.find('=');
  return (eq != std::string::npos && eq > 0 && w.find('/') > eq) || w == "exec" ||
         w == "command";
}

// The first word after the options, from word i on; empty when there is none.
std::string first_operand(const std::vector<std::string>& words, size_t i) {
  for (; i < words.size(); ++i) {
    // After "--" the next word counts even if it starts with a dash. Options are not known to take
    // values, so "-o x y" gives x.
    if (words[i] == "--") return i + 1 < words.size() ? words[i + 1] : "";
    if (words[i].empty() || words[i][0] != '-') return words[i];
  }
  return "";
}

// A name the shell expands may be anything: the checker cannot tell what it names.
bool expanded(const std::string& word) { return word.find_first_of("$`*?[~") != std::string::npos; }

}  // namespace

// The result holds at least one command, and commands may be empty: "a && b" gives {a}, {}, {b}.
// Callers must allow for a command without words. For example, cd "My Dir";ls gives {cd, My Dir}
// and {ls}.
std::vector<std::vector<std::string>> command_words(std::string_view line) {
  std::vector<std::vector<std::string>> commands(1);
  std::string word;
  // Kept apart from the text of the word, so that a pair of quotes with nothing between them still
  // makes an empty word.
  bool in_word = false;
  auto end_word = [&] {
    if (in_word) commands.back().push_back(word);
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'' || c == '"') {
      const size_t close = line.find(c, i + 1);
      // Everything up to the matching quote is taken literally, backslashes included; without a
      // closing quote the rest of the line belongs to the word.
      const size_t stop = close == std::string_view::npos ? line.size() : close;
      word += line.substr(i + 1, stop - i - 1);
      in_word = true;
      i = stop;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      end_word();
    } else if (c != '\0' && std::strchr(";&|()\n", c) != nullptr) {
      // strchr also finds the terminating zero of its list, so the test above rules out a zero
      // byte first; such a byte becomes part of a word.
      end_word();
      commands.emplace_back();
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();
  return commands;
}

LastLine judge_last_line(std::string_view line) {
  // The first command that settles the matter wins, and others are passed over. In "echo hi; A=1
  // exec kestro -x Games.MNU" echo decides nothing, A=1 and exec are skipped, and the result is
  // menu with games.mnu.
  for (const auto& words : command_words(line)) {
    size_t i = 0;
    while (i < words.size() && before_program(words[i])) ++i;
    if (i == words.size()) continue;
    const std::string& program = words[i];
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole word is the name.
    const std::string name = program.substr(program.rfind('/') + 1);
    if (name == "exit") return {LastLine::leaves, ""};
    if (name == "kestro" || name == "kestro2") {
      std::string file = first_operand(words, i + 1);
      if (file.empty()) file = "kestro.mnu";
      // The quotes are gone by now, so a quoted dollar sign also makes the file unknown.
      return {LastLine::menu, expanded(file) ? "" : platform::lowered(file)};
    }
    if (batch_file_name(program)) return {LastLine::batch_file, expanded(program) ? "" : program};
    if (name == "sh" || name == "bash" || name == "dash") {
      const std::string script = first_operand(words, i + 1);
      if (batch_file_name(script)) {
        return {LastLine::batch_file, expanded(script) ? "" : script};
      }
    }
  }
  return {};
}

bool changes_directory(std::string_view line) {
  for (const auto& words : command_words(line)) {
    size_t i = 0;
    while (i < words.size() && before_program(words[i])) ++i;
    // Any command of the line counts, even one in parentheses, which command_words treats as mere
    // separators.
    if (i < words.size() && (words[i] == "cd" || words[i] == "pushd" || words[i] == "popd")) {
      return true;
    }
  }
  return false;
}

std::string menu_neighbour(const std::string& menu_path, const std::string& name,
                           bool lower_case) {
  const std::string file = lower_case ? platform::lowered(name) : name;
  const bool absolute =
      !file.empty() && (file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':'));
  // A drive letter is enough to count as absolute, as in "C:X.MNU". Otherwise "menus/main.mnu" and
  // "sub.mnu" give "menus/sub.mnu".
  if (absolute) return file;
  const size_t slash = menu_path.find_last_of("/\\");
  return slash == std::string::npos ? file : menu_path.substr(0, slash + 1) + file;
}

bool file_readable(const std::string& dos_path) {
  platform::DosFile* file = platform::dos_fopen(dos_path.c_str(), "r");
  if (file == nullptr) return false;
  platform::dos_fclose(file);
  return true;
}

bool file_changeable(const std::string& dos_path) {
  std::string host;
  struct stat file_status {};
  if (!platform::map_dos_path(dos_path, host) || ::stat(host.c_str(), &file_status) != 0) {
    return false;
  }
  std::string directory = std::filesystem::path(host).parent_path().string();
  // A bare file name has no parent path; its directory is the current one.
  if (directory.empty()) directory = ".";
  struct stat directory_status {};
  const bool directory_known = ::stat(directory.c_str(), &directory_status) == 0;
  // In a sticky directory only a file's owner may replace it.
  const bool directory_open = directory_known && (directory_status.st_mode & S_ISVTX) == 0;
  const mode_t others = S_IWGRP | S_IWOTH;
  if ((file_status.st_mode & others) != 0) return true;
  // Write permission on the directory is enough to replace a file that is itself read-only: mode
  // 0644 in a 0777 directory gives true.
  if (directory_open && (directory_status.st_mode & others) != 0) return true;
  // access grants root writing whatever the mode bits say, so for root only the bits tested above
  // decide.
  if (::geteuid() == 0) return false;
  return ::access(host.c_str(), W_OK) == 0 ||
         (directory_open && ::access(directory.c_str(), W_OK) == 0);
}

// Places are counted by occurrence, not by answer: a typed %1 that stands twice in the batch is
// probed twice.
std::vector<std::pair<AnswerPlace, PlaceTakes>> probe_answers(
    const std::vector<std::pair<int, std::string>>& lines, const bool typed[9],
    const std::string picks[9]) {
  // The batch in pieces: text, or the place of a typed answer (its index in places).
  struct Piece {
    std::string text;
    int place = -1;
  };
  std::vector<Piece> pieces;
  std::vector<AnswerPlace> places;
  for (const auto& [line, text] : lines) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%' || i + 1 == text.size()) {
        plain += text[i];
        continue;
      }
      const char next = text[++i];
      // Both characters stay as text and are used up, so "%%1" is not read as an answer.
      if (next < '1' || next > '9') {
        plain += '%';
        plain += next;
        continue;
      }
      const int n = next - '1';
      if (!typed[n]) {
        plain += picks[n];
        continue;
      }
      // The text before the place goes in first to keep the batch in order. For "copy %1 %2" with
      // only answer 1 typed and "b" picked, the pieces are "copy ", place 0 and " b".
      pieces.push_back({plain});
      plain.clear();
      pieces.push_back({"", static_cast<int>(places.size())});
      places.push_back({line, n});
    }
    pieces.push_back({plain});
  }
  auto renders = [&](size_t probed, const char* answer) {
    platform::BatchText batch;
    for (const Piece& p : pieces) {
      if (p.place < 0) {
        batch.add_text(p.text);
      } else {
        // The other places get a plain digit, so that only the answer under test varies.
        batch.add_answer(static_cast<size_t>(p.place) == probed ? answer : "1");
      }
    }
    std::string out;
    return batch.render(out);
  };
  std::vector<std::pair<AnswerPlace, PlaceTakes>> found;
  for (size_t k = 0; k < places.size(); ++k) {
    PlaceTakes takes = PlaceTakes::none;
    // The trials go from the most demanding answer to the least, and the first one accepted names
    // the class: a space, then letters only, then a digit.
    if (renders(k, "a b")) {
      takes = PlaceTakes::any;
    } else if (renders(k, "ab")) {
      takes = PlaceTakes::plain;
    } else if (renders(k, "1")) {
      takes = PlaceTakes::numbers;
    }
    found.push_back({places[k], takes});
  }
  return found;
}

}  // namespace kestro::menu
