/*
 * Checks how arguments become an action, a list of menu files or an error, and the texts made for
 * help, version, check reports and refused passwords. The parser cases sit in one table that a
 * single test runs through parse(). The help test also reads README.md from the source tree, so
 * that an environment variable listed there but absent from the help text makes it fail; the
 * sources must therefore be in place when the tests run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/variant.h"

namespace kestro::shell {
namespace {

// Puts the program name in front, since an argument vector begins with it. The list is taken by
// value, so the insertion leaves the case table unchanged.
CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kestro");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// One command line and the whole result expected from it. The error is compared for accepted lines
// too, where it must be empty.
struct ParseCase {
  std::vector<const char*> args;
  CommandAction action;
  std::vector<std::string> menu_files;
  std::string error;
};

// The order of arguments matters here. Help, version or an unknown option decides as soon as it is
// met, so "--help --bogus" is help while "--bogus --help" is an error, and a menu file named
// before "--help" is dropped. After the first "--" the rest are file names, even a second "--".
// "--check" may stand between files or carry one after "=", but an empty name there is an error.
const ParseCase kParseCases[] = {
    {{}, CommandAction::show_menu, {}, ""},
    {{"menu.mnu"}, CommandAction::show_menu, {"menu.mnu"}, ""},
    {{"menu.mnu", "later.mnu"}, CommandAction::show_menu, {"menu.mnu", "later.mnu"}, ""},
    {{"C:\\MENUS\\MAIN.MNU"}, CommandAction::show_menu, {"C:\\MENUS\\MAIN.MNU"}, ""},
    {{"-h"}, CommandAction::help, {}, ""},
    {{"--help"}, CommandAction::help, {}, ""},
    {{"menu.mnu", "--help"}, CommandAction::help, {}, ""},
    {{"-V"}, CommandAction::version, {}, ""},
    {{"--version"}, CommandAction::version, {}, ""},
    {{"--version", "--help"}, CommandAction::version, {}, ""},
    {{"--help", "--bogus"}, CommandAction::help, {}, ""},
    {{"--bogus", "--help"}, CommandAction::wrong, {}, "unknown option '--bogus'"},
    {{"-x"}, CommandAction::wrong, {}, "unknown option '-x'"},
    {{"-"}, CommandAction::wrong, {}, "unknown option '-'"},
    {{"-hV"}, CommandAction::wrong, {}, "unknown option '-hV'"},
    {{"--helpme"}, CommandAction::wrong, {}, "unknown option '--helpme'"},
    {{"--version=2"}, CommandAction::wrong, {}, "unknown option '--version=2'"},
    {{"-menu.mnu"}, CommandAction::wrong, {}, "unknown option '-menu.mnu'"},
    {{"--", "-menu.mnu"}, CommandAction::show_menu, {"-menu.mnu"}, ""},
    {{"--", "--help"}, CommandAction::show_menu, {"--help"}, ""},
    {{"--", "--", "x"}, CommandAction::show_menu, {"--", "x"}, ""},
    {{"--check", "a.mnu"}, CommandAction::check, {"a.mnu"}, ""},
    {{"a.mnu", "--check", "b.mnu"}, CommandAction::check, {"a.mnu", "b.mnu"}, ""},
    {{"--check=a.mnu"}, CommandAction::check, {"a.mnu"}, ""},
    {{"--check"}, CommandAction::check, {}, ""},
    {{"--check", "--", "-a.mnu"}, CommandAction::check, {"-a.mnu"}, ""},
    {{"--check="}, CommandAction::wrong, {}, "--check= needs a menu file after the \"=\""},
    {{"--checks"}, CommandAction::wrong, {}, "unknown option '--checks'"},
    {{"--hash-password"}, CommandAction::hash_password, {}, ""},
    {{"--hash-password", "menu.mnu"}, CommandAction::wrong, {},
     "--hash-password takes no menu file"},
    {{"--check", "--hash-password"}, CommandAction::wrong, {},
     "--check and --hash-password cannot go together"},
    {{"--hash-password", "--check"}, CommandAction::wrong, {},
     "--check and --hash-password cannot go together"},
};

TEST(CommandLineTest, ParsesEveryOptionAndTheMenuFiles) {
  for (const ParseCase& c : kParseCases) {
    // The joined arguments label a failure, as the cases have no names of their own.
    std::string name;
    for (const char* a : c.args) name += std::string(a) + " ";
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.action) << name;
    EXPECT_EQ(line.menu_files, c.menu_files) << name;
    EXPECT_EQ(line.error, c.error) << name;
  }
}

std::string readme() {
  // Going up three times from this source file drops the file name, "shell" and "tests", which
  // leaves the root of the source tree.
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                    "README.md";
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The environment variables of README's list under "Running it": "- `NAME..." lines.
std::vector<std::string> readme_environment() {
  const std::string text = readme();
  const size_t start = text.find("## Running it");
  // The section ends at the next heading of the same level; a "###" heading does not match,
  // because a blank must follow the second "#". If no heading follows, end is npos and substr()
  // runs to the end of the text. If "Running it" itself is not found, substr() throws
  // std::out_of_range.
  const size_t end = text.find("\n## ", start + 1);
  std::vector<std::string> names;
  std::istringstream lines(text.substr(start, end - start));
  // The name stops at the first character that is not a capital or an underscore, so an item that
  // goes on with "=value" still yields the bare name.
  const std::regex item("^- `([A-Z_]+)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, item)) names.push_back(m[1]);
  }
  return names;
}

TEST(CommandLineTest, HelpNamesTheOptionsTheEnvironmentAndTheFiles) {
  const std::string help = usage_text(kestro_variant);
  EXPECT_EQ(help.substr(0, help.find('\n')), "Usage: kestro [MENU-FILE]");
  const std::vector<std::string> environment = readme_environment();
  // With an empty list the loop below would pass without having compared a name.
  ASSERT_FALSE(environment.empty());
  for (const std::string& name : environment) EXPECT_NE(help.find(name), std::string::npos) << name;
  // The blanks inside some words are part of the check: "--  " cannot be met by "--check", nor
  // "kestro.mn " by "kestro.mnu".
  for (const char* word : {"--check", "--hash-password", "-h, --help", "-V, --version", "--  ",
                           "kestro.mnu", "kestro.mcf", "kestro.bmf", "kt.bat", "qlxqlx.dw",
                           "kestro.mn ", "Exit status"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  std::istringstream lines(help);
  // Keeps the help within the width of an 80-column screen.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(CommandLineTest, EachProgramNamesItselfAndKestro2KeepsNoBackup) {
  const std::string help = usage_text(kestro2_variant);
  EXPECT_EQ(help.substr(0, help.find('\n')), "Usage: kestro2 [MENU-FILE]");
  EXPECT_EQ(help.find("kestro.mn "), std::string::npos);
  // regex_match() must cover the whole text, so the closing newline is required and nothing may
  // follow it.
  EXPECT_TRUE(std::regex_match(version_line(kestro_variant),
                               std::regex("kestro [0-9]+\\.[0-9]+\\.[0-9]+\n")));
  // substr(7) cuts off "kestro " and leaves the number and the newline, so both programs must
  // report the same version.
  EXPECT_EQ(version_line(kestro2_variant), "kestro2 " + version_line(kestro_variant).substr(7));
}

TEST(CommandLineTest, CheckReportsReadAsFileLineSeverityMessage) {
  EXPECT_EQ(check_report_text("menus/a.mnu", {{3, menu::CheckSeverity::warning, "first"},
                                              {12, menu::CheckSeverity::error, "second"}}),
            "menus/a.mnu:3: warning: first\nmenus/a.mnu:12: error: second\n");
  EXPECT_EQ(check_report_text("a.mnu", {}), "");
}

// An empty refusal means the password is accepted. The lengths 80 and 81 lie on either side of the
// limit. Malformed UTF-8, such as a lone E9 byte, has a different message from well-formed text
// whose character the field cannot take, such as a tab or the euro sign.
TEST(CommandLineTest, HashesOnlyPasswordsThePasswordFieldCanTake) {
  const struct {
    std::string password;
    std::string refusal;
  } cases[] = {
      {"secret", ""},
      {"two words and 123 !$%", ""},
      {std::string(80, 'x'), ""},
      {"caf\xc3\xa9 \xc2\xbd", ""},  // é and ½ are in the code page
      {"", "no password given"},
      {std::string(81, 'x'),
       "the password is longer than the 80 characters the menu's password field takes"},
      {std::string(40, 'x') + std::string(20, '\x7e') + "\xc3\xa9", ""},
      {"caf\xe9", "the password is not UTF-8 text"},
      {"\xc0\xa9", "the password is not UTF-8 text"},  // an overlong form
      {"tab\there", "the password holds a character the menu's password field cannot take"},
      {"del\x7f", "the password holds a character the menu's password field cannot take"},
      {"euro \xe2\x82\xac", "the password holds a character the menu's password field cannot take"},
      {"face \xe2\x98\xba", "the password holds a character the menu's password field cannot take"},
  };
  for (const auto& c : cases) EXPECT_EQ(password_refusal(c.password), c.refusal) << c.password;
}

}  // namespace
}  // namespace kestro::shell
