// What start-up learnt by asking the terminal, handed on to the menu that kt.bat starts again
// on the same terminal, so that it draws without asking again.
//
// The facts travel as one environment variable of kt.bat's shell, which names the terminal they
// were learnt on: its device, the session that holds it and TERM. The environment is outside
// input: a value that is not exactly of this form, or names another terminal, is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestro::platform::terminal {

inline constexpr const char* kTerminalFactsVariable = "KESTRO_TERMINAL";

struct TerminalFacts {
  bool kitty_keyboard = false;
  bool synchronized_output = false;
  bool operator==(const TerminalFacts&) const = default;
};

// The terminal the program runs on.
struct TerminalPlace {
  unsigned long long device = 0;  // the terminal device's number
  long long session = 0;          // the session whose controlling terminal it is
  std::string term;               // TERM
};

// The place of the terminal open on fd, for the TERM given.
TerminalPlace terminal_place(int fd, const std::string& term);

// The variable's value; empty when TERM cannot be carried in it (a blank or a control character).
std::string terminal_facts_text(const TerminalFacts& facts, const TerminalPlace& place);
// The facts of a value that names this place, or nothing.
std::optional<TerminalFacts> terminal_facts_for(std::string_view text, const TerminalPlace& here);

}  // namespace kestro::platform::terminal
