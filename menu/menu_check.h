// The menu checker: reads a menu definition file through the loader and the choice runner, as
// the listener of their walk, and tells its author, line by line, what they drop, cut or read
// otherwise than it was probably meant, and where a choice leads nowhere. It only reads the
// file, and the files its choices lead to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::menu {

// An error ends the session or stops a choice; a warning tells of a reading the author may not
// have meant.
enum class CheckSeverity : uint8_t { warning, error };

struct CheckReport {
  int line;  // counted from 1
  CheckSeverity severity;
  std::string message;
};

enum class CheckOutcome : uint8_t { clean, reported, unreadable };

// Checks the file at path (a DOS path, as the menu's own name is); the reports come ordered by
// line, each said once. Relative names that the choices lead to are taken beside the file.
CheckOutcome check_menu_file(const char* path, std::vector<CheckReport>& reports);

// A choice of the menu as the checker follows the runner through it: every field left empty, a
// pick list with its first item, a password typed right.
struct FollowedChoice {
  int page;
  int choice;
  int line;        // the choice line whose title the menu shows
  int body_line;   // the line where the runner finds the title; 0 when it does not
  std::string batch;  // what kt.bat gets
  bool chains;     // the body ends in a chain line
  bool refused;    // a batch line holds a NUL: the runner runs nothing
};

// Every choice the menu shows, page by page; false when the file cannot be read.
bool follow_menu_choices(const char* path, std::vector<FollowedChoice>& choices);

}  // namespace kestro::menu
