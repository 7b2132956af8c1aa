/*
 * Turns what is known of a terminal into one line of text and back, such as "kitty=1 sync=0
 * tty=1025 session=812 term=linux". Writer and reader both build the part from tty on with
 * place_text, so the reader compares text and parses no numbers. Only a value whose place matches
 * terminal_place's result exactly yields facts.
 */
#include "platform/terminal/terminal_facts.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro::platform::terminal {

namespace {

constexpr size_t kLongestTerm = 128;

bool carries(const std::string& term) {
  if (term.empty() || term.size() > kLongestTerm) return false;
  for (const char c : term) {
    // Bytes from 80h up fail either way: negative where char is signed, above '~' where it is not.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::string place_text(const TerminalPlace& place) {
  return " tty=" + std::to_string(place.device) + " session=" + std::to_string(place.session) +
         " term=" + place.term;
}

// One of the flags at the start: "name=0" or "name=1".
std::optional<bool> flag(std::string_view& text, std::string_view name) {
  // The 2 covers '=' and the digit, so both can be indexed below.
  if (text.size() < name.size() + 2 || text.substr(0, name.size()) != name ||
      text[name.size()] != '=') {
    return std::nullopt;
  }
  const char value = text[name.size() + 1];
  if (value != '0' && value != '1') return std::nullopt;
  // Text moves on only after a full match: "kitty=1 sync=0" leaves " sync=0".
  text.remove_prefix(name.size() + 2);
  return value == '1';
}

}  // namespace

TerminalPlace terminal_place(int fd, const std::string& term) {
  TerminalPlace place;
  // Open as /dev/tty, the descriptor's own device is that of every controlling terminal: the
  // kernel names the terminal behind it.
#ifdef TIOCGDEV
  unsigned int device = 0;
  if (ioctl(fd, TIOCGDEV, &device) == 0) place.device = device;
#endif
  struct stat st{};
  // Device 0 stands for not yet known, so fstat is the fallback when the ioctl is absent or fails.
  if (place.device == 0 && fstat(fd, &st) == 0) place.device = static_cast<unsigned long long>(st.st_rdev);
  place.session = static_cast<long long>(getsid(0));
  place.term = term;
  return place;
}

std::string terminal_facts_text(const TerminalFacts& facts, const TerminalPlace& place) {
  if (!carries(place.term)) return {};
  return std::string("kitty=") + (facts.kitty_keyboard ? '1' : '0') + " sync=" +
         (facts.synchronized_output ? '1' : '0') + place_text(place);
}

std::optional<TerminalFacts> terminal_facts_for(std::string_view text, const TerminalPlace& here) {
  if (!carries(here.term)) return std::nullopt;
  const std::optional<bool> kitty = flag(text, "kitty");
  if (!kitty || text.empty() || text[0] != ' ') return std::nullopt;
  text.remove_prefix(1);
  const std::optional<bool> sync = flag(text, "sync");
  // All that remains must match, so another session or one trailing byte rejects the value.
  if (!sync || text != place_text(here)) return std::nullopt;
  return TerminalFacts{*kitty, *sync};
}

}  // namespace kestro::platform::terminal
