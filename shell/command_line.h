// The command line of both programs: the menu file to show, or an option that does its work
// without a screen (help, the version, checking menu files, hashing a password), so that it runs
// with or without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu/menu_check.h"
#include "shell/render_request.h"
#include "shell/variant.h"

namespace kestro::shell {

enum class CommandAction : uint8_t { show_menu, help, version, check, hash_password, render, wrong };

struct CommandLine {
  CommandAction action = CommandAction::show_menu;
  // The menu files named, in order; the menu shows the first, --check reads them all.
  std::vector<std::string> menu_files;
  std::string error;  // what is wrong with the command line, for CommandAction::wrong
  RenderRequest render;  // for CommandAction::render
};

// Options stand before "--" (which ends them) and may come before or after the menu file; the
// first of --help, --version or a wrong option decides.
CommandLine parse_command_line(int argc, const char* const* argv);

// The menu file that the menu shows when none is named, as the shell opens it.
inline constexpr const char* kDefaultMenuFile = "kestro.mnu";

std::string usage_text(const Variant& v);
std::string version_line(const Variant& v);
// What --check prints for one file: "FILE:LINE: message", a line each.
std::string check_report_text(const std::string& file,
                              const std::vector<menu::CheckReport>& reports);
// Empty when --hash-password may hash the typed text (UTF-8, as a terminal sends it); else why
// it may not: the menu's password field could never be given it.
std::string password_refusal(const std::string& password);
// "cannot read FILE: the system's reason", for an option that cannot read its menu file.
std::string cannot_read_text(const std::string& file);
// A line for standard error under the program's name.
void report_error(const Variant& v, const std::string& text);

// Does the work of an option that draws no screen (all but --render, which the programs draw
// on a screen in memory), on standard output and standard error, and
// gives the program's exit code.
int run_option(const CommandLine& line, const Variant& v);

}  // namespace kestro::shell
