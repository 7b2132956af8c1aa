// Where a choice of the menu leads, for the menu checker: the commands of a batch line as sh
// splits them into words, what its last line hands over to, the files it names as the menu would
// open them, and where a typed answer goes in only when plain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestro::menu {

// The words of each simple command of a line, quotes and backslashes taken away.
std::vector<std::vector<std::string>> command_words(std::string_view line);

// What the last batch line of a choice does when kt.bat has run it.
struct LastLine {
  enum Kind { nothing, menu, batch_file, leaves } kind = nothing;
  std::string file;  // the menu file the menu starts with, or the batch file; empty: unknown
};
LastLine judge_last_line(std::string_view line);

// Whether a line changes the working directory, so that the names after it are not the
// checked menu's neighbours.
bool changes_directory(std::string_view line);

// The name as the menu opens it: lower-cased as each load does, beside the checked menu file
// when it is relative.
std::string menu_neighbour(const std::string& menu_path, const std::string& name,
                           bool lower_case);
bool file_readable(const std::string& dos_path);

// Whether the user of the menu may change its file: others than its owner may write it or its
// directory, or the one checking (not root) may.
bool file_changeable(const std::string& dos_path);

// A batch of lines with %1 to %9 in them as the runner reads them, for probing: typed[n] says
// whether answer n is typed into a field, picks[n] is the item taken otherwise.
struct AnswerPlace {
  int line;    // the batch line it stands in
  int answer;  // 0 to 8
};
enum class PlaceTakes { any, plain, numbers, none };
// For each place of a typed answer in the batch, what it lets in.
std::vector<std::pair<AnswerPlace, PlaceTakes>> probe_answers(
    const std::vector<std::pair<int, std::string>>& lines, const bool typed[9],
    const std::string picks[9]);

}  // namespace kestro::menu
