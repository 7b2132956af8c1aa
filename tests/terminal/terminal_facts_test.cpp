// The terminal facts handed on through the environment: a value names the terminal it was learnt
// on, and anything else than exactly that form for this terminal is ignored.
#include "platform/terminal/terminal_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace kestro::platform::terminal {
namespace {

// Matches the tty, session and term fields of the text form, in that order; both larger tests
// change one part at a time against it.
const TerminalPlace kHere{34817, 4242, "xterm-256color"};

// Runs all four flag pairs through writer and reader. A refused text gives an empty optional,
// which never equals the facts, so a failed read also fails the comparison.
TEST(TerminalFacts, EveryFactComesBackOnTheTerminalItNames) {
  for (const bool kitty : {false, true}) {
    for (const bool sync : {false, true}) {
      const TerminalFacts facts{kitty, sync};
      const std::string text = terminal_facts_text(facts, kHere);
      SCOPED_TRACE(text);
      EXPECT_EQ(terminal_facts_for(text, kHere), facts);
    }
  }
  // Pins the literal form, because the round trip alone would still pass if writer and reader
  // changed together.
  EXPECT_EQ(terminal_facts_text({true, false}, kHere),
            "kitty=1 sync=0 tty=34817 session=4242 term=xterm-256color");
}

TEST(TerminalFacts, AnotherTerminalOrAMalformedValueIsIgnored) {
  const std::string good = "kitty=1 sync=1 tty=34817 session=4242 term=xterm-256color";
  struct Case {
    const char* name;
    std::string text;
    TerminalPlace here;
  };
  // Each case departs from an accepted text in one respect. Cutting the last character leaves a
  // well-formed value whose term is xterm-256colo, so only the comparison with the place can
  // refuse it. Index 7 is the blank after kitty=1, and the four-argument replace puts a real NUL
  // there without ending the string.
  const Case cases[] = {
      {"another terminal device", good, {34818, 4242, "xterm-256color"}},
      {"another session", good, {34817, 4243, "xterm-256color"}},
      {"another TERM", good, {34817, 4242, "screen-256color"}},
      {"a TERM that only starts the same", good, {34817, 4242, "xterm"}},
      {"empty", "", kHere},
      {"a flag of 2", "kitty=2 sync=1 tty=34817 session=4242 term=xterm-256color", kHere},
      {"a flag missing", "kitty=1 tty=34817 session=4242 term=xterm-256color", kHere},
      {"fields in another order", "sync=1 kitty=1 tty=34817 session=4242 term=xterm-256color",
       kHere},
      {"two blanks", "kitty=1  sync=1 tty=34817 session=4242 term=xterm-256color", kHere},
      {"a blank at the end", good + " ", kHere},
      {"a leading zero", "kitty=1 sync=1 tty=034817 session=4242 term=xterm-256color", kHere},
      {"a sign", "kitty=1 sync=1 tty=+34817 session=4242 term=xterm-256color", kHere},
      {"cut short", good.substr(0, good.size() - 1), kHere},
      {"something after it", good + ";rm -rf /", kHere},
      {"a NUL for a blank", std::string(good).replace(7, 1, 1, '\0'), kHere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(terminal_facts_for(c.text, c.here).has_value());
  }
}

// A TERM the value could not carry whole is neither written nor matched.
TEST(TerminalFacts, ATermWithABlankOrControlCharacterIsNotCarried) {
  for (const char* term : {"xterm 256color", "xterm\t", "xterm\x1b[c", ""}) {
    SCOPED_TRACE(term);
    const TerminalPlace here{34817, 4242, term};
    EXPECT_EQ(terminal_facts_text({true, true}, here), "");
    // Built by hand because the writer gives nothing here. The term in the text equals the place's
    // own, so a plain comparison would accept it; the reader has to refuse the term itself.
    const std::string text = "kitty=1 sync=1 tty=34817 session=4242 term=" + std::string(term);
    EXPECT_FALSE(terminal_facts_for(text, here).has_value());
  }
}

}  // namespace
}  // namespace kestro::platform::terminal
