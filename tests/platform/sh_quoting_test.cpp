// The quoting lexer of shell text on its own: text up to an answer (written %1 here) gives the
// kind of quoting the answer stands in, what the author's text left pending just before it, and
// whether the answer goes on with a word the author began.
#include "platform/batch/sh_quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace kestro::testing {
namespace {

using platform::Quoting;
using platform::ShQuoting;

// Words begin and end as the lexer says; nothing else is read of them.
class WordsOnly : public ShQuoting::Events {
 public:
  ShQuoting quoting{*this};
  bool in_word_ = false;

  void word_begins() override { in_word_ = true; }
  void word_text(char) override {}
  void word_quoted() override {}
  void word_value(char) override {}
  void expansion() override {}
  void word_ends() override { in_word_ = false; }
  void line_ends() override { in_word_ = false; }
  bool in_word() const override { return in_word_; }
  bool takes_character(char) override { return false; }
  void operator_begins(char c) override {
    in_word_ = false;
    quoting.start_operator(c, false);
  }
  void operator_ends(const std::string&) override {}
  void backquotes_begin() override {}
  void substitution_begins() override {}
  void retake(char c) override { quoting.take(c); }
  bool diverted() const override { return false; }
  void variables_evaluated() override {}
  void lose() override {}
};

enum class Before { nothing, backslash, dollar, name };
enum class Start { code, body, quoted_body };

struct QuotingCase {
  const char* text;  // read up to the answer, which ends it
  Start start;
  Quoting quoting;
  Before before;  // what the author's text left pending
  bool joined;    // the answer goes on with a word the author began
};

TEST(ShQuoting, EachAnswerStandsInTheQuotingAroundIt) {
  const QuotingCase cases[] = {
      {"echo %1", Start::code, Quoting::word, Before::nothing, false},
      {"echo a%1", Start::code, Quoting::word, Before::nothing, true},
      {"echo 'a'\"%1", Start::code, Quoting::dquote, Before::nothing, true},
      {"x=1; echo %1", Start::code, Quoting::word, Before::nothing, false},
      {"echo '%1", Start::code, Quoting::single, Before::nothing, true},
      {"echo \"%1", Start::code, Quoting::dquote, Before::nothing, true},
      {"echo \"\\%1", Start::code, Quoting::dquote, Before::backslash, true},
      {"echo ${x:-%1", Start::code, Quoting::word, Before::nothing, true},
      {"echo \"${x:-%1", Start::code, Quoting::dquote_param, Before::nothing, true},
      {"echo \"${x#%1", Start::code, Quoting::word, Before::nothing, true},
      {"echo ${x/%1", Start::code, Quoting::param_operand, Before::nothing, true},
      {"echo ${x:%1", Start::code, Quoting::number, Before::nothing, true},
      {"echo $((%1", Start::code, Quoting::number, Before::nothing, true},
      {"echo \"$(( a[%1", Start::code, Quoting::number, Before::nothing, true},
      {"echo $[%1", Start::code, Quoting::number, Before::nothing, true},
      {"echo $'%1", Start::code, Quoting::unknown, Before::nothing, true},
      {"echo \\%1", Start::code, Quoting::word, Before::backslash, false},
      {"echo $%1", Start::code, Quoting::word, Before::dollar, true},
      {"echo $x%1", Start::code, Quoting::word, Before::name, true},
      {"echo \"$x%1", Start::code, Quoting::dquote, Before::name, true},
      {"%1", Start::body, Quoting::heredoc, Before::nothing, false},
      {"$%1", Start::body, Quoting::heredoc, Before::dollar, false},
      {"\"${x:-%1", Start::body, Quoting::dquote_param, Before::nothing, false},
      {"$x %1", Start::quoted_body, Quoting::literal, Before::nothing, false},
  };
  for (const QuotingCase& c : cases) {
    SCOPED_TRACE(c.text);
    WordsOnly words;
    if (c.start != Start::code) {
      ShQuoting::FrameState body{ShQuoting::Frame::body};
      body.quoted = c.start == Start::quoted_body;
      words.quoting.push(body);
    }
    const std::string text = c.text;
    for (size_t i = 0; i < text.find("%1"); ++i) words.quoting.take(text[i]);
    EXPECT_EQ(words.quoting.quoting(), c.quoting);
    EXPECT_EQ(words.in_word_, c.joined);
    const ShQuoting::Pending pending = words.quoting.take_pending();
    Before before = words.quoting.take_name() ? Before::name : Before::nothing;
    if (pending == ShQuoting::Pending::backslash) before = Before::backslash;
    if (pending == ShQuoting::Pending::dollar) before = Before::dollar;
    EXPECT_EQ(before, c.before);
  }
}

// A comment runs to the line end, and an operator waits for the character that may lengthen it.
TEST(ShQuoting, CommentsAndOperatorsWaitForTheirEnd) {
  WordsOnly words;
  for (char c : std::string("echo a # 'not a quote")) words.quoting.take(c);
  EXPECT_TRUE(words.quoting.comment());
  EXPECT_EQ(words.quoting.quoting(), Quoting::word);
  words.quoting.take('\n');
  EXPECT_FALSE(words.quoting.comment());
  words.quoting.take('<');
  EXPECT_TRUE(words.quoting.operator_open());
  words.quoting.finish();
  EXPECT_FALSE(words.quoting.operator_open());
}

}  // namespace
}  // namespace kestro::testing
