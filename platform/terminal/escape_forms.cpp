/*
 * Finds short terminal output by building rival byte strings and keeping the one with the fewest
 * bytes. For a pen, the codes that differ compete with a reset followed by what the target needs.
 * For the cursor, the absolute position, which works from an unknown place, competes with a
 * vertical step followed by a horizontal one. Nothing is remembered between calls, so the caller
 * must pass the true starting state.
 */
#include "platform/terminal/escape_forms.h"

namespace kestro::platform::terminal {

namespace {

void add_code(std::string& params, int code) {
  if (!params.empty()) params += ';';
  append_number(params, code);
}

// The codes that turn the attributes and colours of from into those of to, one by one.
std::string differences(const Pen& from, const Pen& to) {
  std::string params;
  if (to.bold != from.bold) add_code(params, to.bold ? 1 : 22);
  if (to.underline != from.underline) add_code(params, to.underline ? 4 : 24);
  if (to.blink != from.blink) add_code(params, to.blink ? 5 : 25);
  if (to.reverse != from.reverse) add_code(params, to.reverse ? 7 : 27);
  if (to.fg != from.fg) add_code(params, to.fg);
  if (to.bg != from.bg) add_code(params, to.bg);
  return params;
}

// A negative n leaves the parameter out, so the terminal applies its default.
std::string csi(char final_byte, int n = -1) {
  std::string out = "\x1b[";
  if (n >= 0) append_number(out, n);
  out += final_byte;
  return out;
}

// A count of 1 is the default and goes unsaid.
std::string relative(char final_byte, int n) { return csi(final_byte, n == 1 ? -1 : n); }

std::string repeated(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Terminal positions count from 1 and missing ones mean 1: (0,0) gives a bare H, (4,0) gives 5H,
// (0,7) gives 1;8H.
std::string absolute(int row, int column) {
  std::string out = "\x1b[";
  if (row > 0 || column > 0) append_number(out, row + 1);
  if (column > 0) {
    out += ';';
    append_number(out, column + 1);
  }
  out += 'H';
  return out;
}

void keep_shorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// Ways along the row: none when it is there; a carriage return; forward, back, to the column.
std::string horizontal(const MoveForms& forms, int column, int to_column) {
  if (column == to_column) return {};
  std::string best = "\r" + (to_column > 0 ? relative('C', to_column) : std::string());
  if (column >= 0 && to_column > column) keep_shorter(best, relative('C', to_column - column));
  if (column >= 0 && to_column < column) {
    // Three backspaces take 3 bytes against 4 for a counted move; from four on the counted move is
    // no longer.
    const int back = column - to_column;
    keep_shorter(best, back <= 3 ? repeated('\b', back) : relative('D', back));
  }
  if (forms.column_form) keep_shorter(best, csi('G', to_column + 1));
  return best;
}

std::string vertical(const MoveForms& forms, int row, int to_row) {
  if (row == to_row) return {};
  // The 16 dashes are only a bound longer than any real move. A known row replaces them below, and
  // cursor_move does not call here with an unknown row unless row_form is set.
  std::string best = forms.row_form ? csi('d', to_row + 1) : std::string(16, '-');
  if (row >= 0 && to_row > row) {
    const int down = to_row - row;
    keep_shorter(best, down <= 3 ? repeated('\n', down) : relative('B', down));
  }
  if (row >= 0 && to_row < row) keep_shorter(best, relative('A', row - to_row));
  return best;
}

}  // namespace

// Needs n of 0 or more. Digits come out last first and are then reversed; the do loop makes 0
// print as one digit.
void append_number(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

std::string pen_change(const Pen& from, const Pen& to) {
  if (from == to) return {};
  std::string params = differences(from, to);
  std::string reset = "0";
  const std::string fresh = differences(Pen{}, to);
  if (!fresh.empty()) reset += ";" + fresh;
  // From bold, underlined, colour 31 to the default pen, 22;24;39 loses to 0; dropping bold alone
  // keeps 22 against 0;31.
  if (reset.size() < params.size()) params = reset;
  return "\x1b[" + params + "m";
}

std::string cursor_move(const MoveForms& forms, int row, int column, int to_row, int to_column) {
  if (row == to_row && column == to_column && row >= 0 && column >= 0) return {};
  std::string best = absolute(to_row, to_column);
  const bool row_reachable = row >= 0 || forms.row_form;
  if (row_reachable) {
    // A line feed keeps the column: the column is known after it only if it was before.
    const std::string down = vertical(forms, row, to_row);
    // From (5,10) to (6,0), a line feed and a carriage return take 2 bytes where the absolute move
    // takes 4.
    if (down.size() < best.size()) keep_shorter(best, down + horizontal(forms, column, to_column));
  }
  return best;
}

}  // namespace kestro::platform::terminal
