// The tracker of commands and here-documents on its own: text up to an answer (written %1
// here) gives what the word the answer stands in is to its command, and for an argument the
// role the command gives it.
#include "platform/batch/sh_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace kestro::testing {
namespace {

using platform::ShCommands;
using platform::ShQuoting;
using platform::WordRole;
using Place = ShCommands::Place;

// The quoting and the commands of one text with no texts inside it: substitutions and command
// texts go nowhere.
class CommandsOnly : public platform::ShQuotingToCommands, public ShCommands::Events {
 public:
  platform::Reading reading;
  ShQuoting quoting{static_cast<ShQuoting::Events&>(*this)};
  ShCommands commands{reading, quoting, static_cast<ShCommands::Events&>(*this)};
  bool lost = false;

  void put(char c) {
    if (commands.in_body() && commands.body_takes(c)) return;
    quoting.take(c);
    if (c == '\n' && commands.in_body()) commands.end_body_line();
  }

  ShCommands& tracker() override { return commands; }
  const ShCommands& tracker() const override { return commands; }
  void backquotes_begin() override {}
  void substitution_begins() override {}
  void retake(char c) override { quoting.take(c); }
  bool diverted() const override { return lost; }
  void variables_evaluated() override {}
  void lose() override { lost = true; }
  void process_begins() override {}
  void command_text_begins() override {}
  void joined_text_goes_on() override {}
  void to_texts(char, bool) override {}
  void texts_unknown(bool) override {}
  void command_text_ends() override {}
  void joined_text_ends() override {}
  void unmatched_parenthesis() override { lost = true; }
  bool body_inside_substitution() const override { return false; }
  bool nested_body() const override { return false; }
};

struct RoleCase {
  const char* text;  // read up to the answer, which ends it or goes on with the word before it
  Place place;
  WordRole role;  // of an argument; data elsewhere
};

TEST(ShCommands, EachAnswerStandsInAWordOfACommand) {
  const RoleCase cases[] = {
      {"%1", Place::command_name, WordRole::data},
      {"echo a | %1", Place::command_name, WordRole::data},
      {"if %1", Place::command_name, WordRole::data},
      {"x=1 %1", Place::command_name, WordRole::data},
      {"x=%1", Place::assignment, WordRole::data},
      {"echo a %1", Place::argument, WordRole::data},
      {"sh -c %1", Place::argument, WordRole::option},
      {"sh -c x%1", Place::argument, WordRole::code},
      {"ssh host %1", Place::argument, WordRole::joined_code},
      {"read %1", Place::argument, WordRole::name},
      {"let %1", Place::argument, WordRole::number},
      {"echo >%1", Place::redirection, WordRole::data},
      {"echo 2>%1", Place::redirection, WordRole::data},
      {"cat <<<%1", Place::herestring, WordRole::data},
      {"cat <<%1", Place::delimiter, WordRole::data},
      {"cat <<-%1", Place::delimiter, WordRole::data},
      {"cat <<EOF\n%1", Place::body, WordRole::data},
      {"cat <<EOF; cat <<END\nx\nEOF\n%1", Place::body, WordRole::data},
      {"cat <<EOF\nx\nEOF\n%1", Place::command_name, WordRole::data},
      {"case %1", Place::case_word, WordRole::data},
      {"case x in %1", Place::pattern, WordRole::data},
      {"case x in a|%1", Place::pattern, WordRole::data},
      {"case x in a) %1", Place::command_name, WordRole::data},
      {"case x in a) echo;; %1", Place::pattern, WordRole::data},
      {"[[ %1", Place::test, WordRole::data},
      {"a=(%1", Place::array_element, WordRole::data},
      {"( %1", Place::command_name, WordRole::data},
      {"{ echo; } | %1", Place::command_name, WordRole::data},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.text);
    CommandsOnly reader;
    const std::string text = c.text;
    for (size_t i = 0; i < text.find("%1"); ++i) reader.put(text[i]);
    reader.quoting.finish_operator();
    ASSERT_FALSE(reader.lost);
    EXPECT_EQ(reader.commands.place(), c.place);
    WordRole role = WordRole::data;
    if (c.place == Place::argument) {
      if (!reader.commands.in_word()) reader.commands.begin_word();
      role = reader.commands.resolved_role(platform::kStartsWithAnswer);
    }
    EXPECT_EQ(role, c.role);
  }
}

// The shape of a text once read whole, and whether a line that starts now is a command.
TEST(ShCommands, KnowsTheShapeOfTheText) {
  CommandsOnly simple;
  for (char c : std::string("x=1 cmd a 'b c'")) simple.put(c);
  simple.quoting.finish();
  simple.commands.finish();
  EXPECT_TRUE(simple.commands.one_simple_command());
  EXPECT_TRUE(simple.commands.first_command_assigns());
  ASSERT_EQ(simple.commands.first_command().size(), 3U);
  EXPECT_EQ(simple.commands.first_command()[2].value, "b c");

  CommandsOnly list;
  for (char c : std::string("while read l; do\n")) list.put(c);
  EXPECT_TRUE(list.commands.between_commands());
  EXPECT_FALSE(list.commands.outside_compounds());
  for (char c : std::string("echo $l; done | cat\n")) list.put(c);
  EXPECT_TRUE(list.commands.between_commands());
  EXPECT_TRUE(list.commands.outside_compounds());
  list.commands.finish();
  EXPECT_FALSE(list.commands.one_simple_command());
}

}  // namespace
}  // namespace kestro::testing
