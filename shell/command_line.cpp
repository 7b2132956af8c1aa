/*
 * Turns the arguments into a CommandLine, then carries out the options that need no screen and
 * gives their exit code. Parsing prints nothing: a mistake comes back as the action wrong with its
 * text, which run_option later writes to standard error. Results go to standard output and
 * complaints to standard error, so the two can be redirected apart.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/dos/read_failure.h"
#include "platform/pc/cp437.h"
#include "platform/password_hash.h"
#include "platform/password_input.h"

namespace kestro::shell {

namespace {

#ifndef KESTRO_VERSION
#error "the build defines KESTRO_VERSION from the project's version"
#endif

// The password field of a choice takes 80 characters.
constexpr size_t kPasswordMax = 80;

// Starts from a fresh CommandLine, so files and options gathered before the mistake are dropped
// and cannot be acted on.
CommandLine wrong(std::string error) {
  CommandLine line;
  line.action = CommandAction::wrong;
  line.error = std::move(error);
  return line;
}

// Flushing at once keeps reports and errors in the order they were made when both streams go to
// the same place.
void write_out(const std::string& text, std::FILE* stream) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

}  // namespace

void report_error(const Variant& v, const std::string& text) {
  write_out(std::string(v.program_name) + ": " + text + "\n", stderr);
}

// The reason is looked up from the file name, apart from the read that failed. When it comes back
// empty, the text ends after the name, without a colon.
std::string cannot_read_text(const std::string& file) {
  const std::string reason = platform::read_failure_text(platform::read_failure(file.c_str()));
  return "cannot read " + file + (reason.empty() ? "" : ": " + reason);
}

namespace {

// Goes on to the next file after a failure, so one unreadable file does not hide the reports on
// the others. The exit code is the worst seen: 1 replaces only 0, while 2 replaces either and then
// stays. Files that are reported, unreadable and reported again take the code through 1, 2 and 2.
int check_files(const CommandLine& line, const Variant& v) {
  std::vector<std::string> files = line.menu_files;
  if (files.empty()) files.emplace_back(kDefaultMenuFile);
  int code = 0;
  for (const std::string& file : files) {
    std::vector<menu::CheckReport> reports;
    const menu::CheckOutcome outcome = menu::check_menu_file(file.c_str(), reports);
    if (outcome == menu::CheckOutcome::unreadable) {
      report_error(v, cannot_read_text(file));
      code = 2;
      continue;
    }
    write_out(check_report_text(file, reports), stdout);
    if (outcome == menu::CheckOutcome::reported && code == 0) code = 1;
  }
  return code;
}

// Standard output gets the hash or nothing at all: each failure goes to standard error and returns
// 1, so a script can capture the output directly.
int hash_password(const Variant& v) {
  std::string password;
  std::string again;
  // Captures by reference, so that it wipes the two passwords themselves and not copies. Every
  // failing exit has to go through it, or typed text would stay in memory.
  auto fail = [&](const std::string& why) {
    platform::wipe_text(password);
    platform::wipe_text(again);
    report_error(v, why);
    return 1;
  };
  if (!platform::read_password_line("Password: ", password)) return fail("no password given");
  // Only a terminal is asked twice. Other input supplies a single line, so there the second string
  // stays empty and is not compared.
  if (platform::input_is_terminal()) {
    if (!platform::read_password_line("Password again: ", again)) {
      return fail("no password given");
    }
    if (again != password) return fail("the two passwords differ");
  }
  // Tested before hashing, so that no hash is printed for a password the menu's field could never
  // be given.
  const std::string refusal = password_refusal(password);
  if (!refusal.empty()) return fail(refusal);
  std::string hash;
  if (!platform::make_yescrypt_hash(password, hash)) {
    return fail("this system's crypt cannot make a yescrypt hash");
  }
  platform::wipe_text(password);
  platform::wipe_text(again);
  write_out(hash + "\n", stdout);
  return 0;
}

}  // namespace

// Reads from left to right and returns at the first help, version or wrong option, so whatever
// follows it is not examined. Files may stand on either side of an option: "a.mnu --check b.mnu"
// checks both. Rules that depend on the whole line therefore wait until the loop has ended.
CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The empty test precedes arg[0], which may be read only when there is a character. An empty
    // argument thus counts as a file name.
    if (options_ended || arg.empty() || arg[0] != '-') {
      line.menu_files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      return CommandLine{CommandAction::help, {}, {}, {}};
    } else if (arg == "-V" || arg == "--version") {
      return CommandLine{CommandAction::version, {}, {}, {}};
    } else if (arg == "--check" || arg.substr(0, 8) == "--check=") {
      if (line.action == CommandAction::hash_password) {
        return wrong("--check and --hash-password cannot go together");
      }
      line.action = CommandAction::check;
      // "--check" is 7 characters, so a longer argument has the "=" too, and one of exactly 8 has
      // nothing after it. "--check=a.mnu" adds "a.mnu", from offset 8.
      if (arg.size() > 7) {
        if (arg.size() == 8) return wrong("--check= needs a menu file after the \"=\"");
        line.menu_files.emplace_back(arg.substr(8));
      }
    } else if (const int taken = take_render_argument(arg, i + 1 < argc ? argv[i + 1] : nullptr,
                                                      line.render, line.error);
               taken >= 0) {
      if (!line.error.empty()) return wrong(line.error);
      // Skips a value that stood in the following argument, as the 2 in "--page 2", which would
      // otherwise be read as a menu file.
      i += taken;
    } else if (arg == "--hash-password") {
      if (line.action == CommandAction::check) {
        return wrong("--check and --hash-password cannot go together");
      }
      line.action = CommandAction::hash_password;
    } else {
      return wrong("unknown option '" + std::string(arg) + "'");
    }
  }
  if (line.action == CommandAction::hash_password && !line.menu_files.empty()) {
    return wrong("--hash-password takes no menu file");
  }
  // The action is still the one set by the other options here, so the second argument tells
  // whether --render was combined with one of them. Setting the action to render before this call
  // would make every render request look like a conflict.
  const std::string conflict = render_conflict(
      line.render, line.action != CommandAction::show_menu, line.menu_files.size());
  if (!conflict.empty()) return wrong(conflict);
  if (line.render.asked) line.action = CommandAction::render;
  return line;
}

// The name has to stay next to the first literal: "Usage: " + me makes a std::string, and the
// later sums build on it. Two literals, or a literal and kDefaultMenuFile, cannot be added by
// themselves.
std::string usage_text(const Variant& v) {
  const std::string me = v.program_name;
  std::string text =
      "Usage: " + me + " [MENU-FILE]\n"
      "       " + me + " --check [MENU-FILE...]\n"
      "       " + me + " --hash-password\n"
      "       " + me + " --render [help|info|blackout] [--page N|all]\n"
      "              [--format text|ansi|svg] [--time TIME] [MENU-FILE]\n"
      "Shows the menu of MENU-FILE (" + kDefaultMenuFile + " when none is named) on an\n"
      "80 x 25 text screen and runs its choices.\n"
      "\n"
      "Options:\n"
      "  --check          read each menu file as the menu does and report what it\n"
      "                   drops, cuts or reads otherwise than written and where a\n"
      "                   choice leads nowhere, a line each: FILE:LINE: error: or\n"
      "                   warning: and the message; exit 0 when nothing is found,\n"
      "                   1 when something is, 2 when a file cannot be read\n"
      "  --hash-password  read a password (without echo on a terminal, else one line\n"
      "                   of standard input) and print a yescrypt hash of it, to put\n"
      "                   after the % of a password line\n"
      "  --render         draw the menu's page (or the help, information or blackout\n"
      "                   screen) as the program shows it, on standard output, with\n"
      "                   no terminal; exit codes as --check\n"
      "  --page N|all     the page to draw, from 1 (default 1; all: each in turn)\n"
      "  --format F       text (UTF-8 lines), ansi (with colours) or svg (a picture)\n"
      "  --time TIME      the clock's time, as 1994-03-07 09:15:00 (the default) or now\n"
      "  -h, --help       show this help and exit\n"
      "  -V, --version    show the version and exit\n"
      "  --               end of the options: a MENU-FILE may start with -\n"
      "\n"
      "Environment:\n"
      "  KESTRO_DRIVES    host directories of DOS drives: C=/,D=/media/data (C: is /)\n"
      "  KESTRO_MOUSE     0: no mouse; 1: the mouse in GNU screen too\n"
      "  KESTRO_BLINK     0: attribute bit 7 is a bright background, not blink\n"
      "  NO_COLOR         monochrome\n"
      "  KESTRO_SYSLOG    0: nothing goes to the system log\n"
      "  ESCDELAY         how long (ms) a lone Esc waits for a key's sequence\n"
      "  TERM             the terminal; unset or dumb: no screen to draw on\n"
      "\n"
      "Files, in the current directory:\n"
      "  kestro.mnu       the menu definition file when none is named\n"
      "  kestro.mcf       settings: blackout minutes, drives, labels, Num Lock\n"
      "  kestro.bmf       the blackout screen's message, three lines\n"
      "  kt.bat           written when a choice runs; the shell then runs it\n"
      "  qlx.gw, qlxqlx.cw, qlxqlx.gw, qlxqlx.dw\n"
      "                   short-lived copies while the menu is edited\n";
  // Appended here because it continues the list of files, which the exit status section then
  // closes.
  if (v.backs_up_on_delete) {
    text += "  kestro.mn        the menu file before a choice was deleted (its name cut\n"
            "                   before the last u)\n";
  }
  text +=
      "\n"
      "Exit status: 0 after Esc or a choice handed to the shell; 1 when the menu\n"
      "file cannot be read or there is no screen (said on standard error, with the\n"
      "reason); 2 for a wrong option.\n"
      "See " + me + "(1) and kestro.mnu(5).\n";
  return text;
}

// KESTRO_VERSION must be a string literal, since it is joined to its neighbours at compile time.
std::string version_line(const Variant& v) {
  return std::string(v.program_name) + " " KESTRO_VERSION "\n";
}

// Gives an empty string for no reports, so a file without findings prints nothing.
std::string check_report_text(const std::string& file,
                              const std::vector<menu::CheckReport>& reports) {
  std::string text;
  for (const menu::CheckReport& r : reports) {
    const char* severity = r.severity == menu::CheckSeverity::error ? "error" : "warning";
    text += file + ":" + std::to_string(r.line) + ": " + severity + ": " + r.message + "\n";
  }
  return text;
}

// Counts characters, not bytes: an é is two bytes in UTF-8 but adds one to the count. The loop
// header advances only the count; next_utf8 moves i past the bytes it has read. The first obstacle
// found decides the answer.
std::string password_refusal(const std::string& password) {
  if (password.empty()) return "no password given";
  size_t characters = 0;
  for (size_t i = 0; i < password.size(); ++characters) {
    const int32_t code = platform::next_utf8(password, i);
    if (code < 0) return "the password is not UTF-8 text";
    // What the keyboard can type into a field: printable ASCII, and the code page's characters
    // from 80h up.
    const bool typable =
        code < 0x80 ? code >= 0x20 && code < 0x7F
                    : platform::unicode_to_cp437(static_cast<char32_t>(code)) >= 0x80;
    // A tab (09h) and DEL (7Fh) are refused here, while é passes because the code page has it at
    // 82h.
    if (!typable) return "the password holds a character the menu's password field cannot take";
  }
  // Exactly 80 characters pass; 81 are refused.
  if (characters > kPasswordMax) {
    return "the password is longer than the 80 characters the menu's password field takes";
  }
  return "";
}

// For show_menu and render it does nothing and returns 0, the same value as a successful help or
// version, so a caller must look at the action to know whether the work is done.
int run_option(const CommandLine& line, const Variant& v) {
  switch (line.action) {
    case CommandAction::help:
      write_out(usage_text(v), stdout);
      return 0;
    case CommandAction::version:
      write_out(version_line(v), stdout);
      return 0;
    case CommandAction::check:
      return check_files(line, v);
    case CommandAction::hash_password:
      return hash_password(v);
    case CommandAction::wrong:
      write_out(std::string(v.program_name) + ": " + line.error + "\nTry '" + v.program_name +
                    " --help' for more information.\n",
                stderr);
      return 2;
    case CommandAction::show_menu:
    case CommandAction::render:
      break;
  }
  return 0;
}

}  // namespace kestro::shell
