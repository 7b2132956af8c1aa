// What the reading of a shell text finds out: for each typed answer the places it stands in and
// what may go there, the here-document lines that hold answers, and what the text as a whole does
// that makes some answers plain only.
#pragma once

#include <string>
#include <vector>

#include "platform/batch/sh_text.h"

namespace kestro::platform {

// What the reading found out about one typed answer.
struct AnswerReading {
  std::vector<TextPlace> places;  // kt.bat's shell first, then each shell it is handed to
  bool refused = false;           // nothing may go in (a here-document's delimiter, a name)
  bool plain_only = false;        // only plain text may go in
  bool number_only = false;       // read as arithmetic somewhere: only a number may go in
  bool no_option_start = false;   // the text may not start with "-" or "+"
  bool plain_ascii = false;       // only plain text of ASCII characters may go in
  std::vector<int> code_words;    // the command texts of other shells it stands in
};

// A part of a line of a here-document: text of the author's, or an answer as the shell that
// reads the document sees it (its places from place on, written in from the innermost out).
struct LinePart {
  std::string text;
  int answer = -1;
  size_t place = 0;
};

// A line of a here-document that holds an answer: with the answer in, it must not become the
// line that ends the document.
struct HeredocLine {
  std::string delimiter;
  bool strip_tabs = false;
  // The document stands inside a substitution, where bash also ends it at a line that begins
  // with the delimiter.
  bool nested = false;
  bool continued = false;  // a backslash at its end joins the next line to it
  bool follows = false;    // it is joined to the line before it
  std::vector<LinePart> parts;
};

struct Reading {
  std::vector<AnswerReading> answers;
  std::vector<HeredocLine> heredoc_lines;
  // Command texts of other shells that hold an expansion: what it expands to may carry an
  // answer from anywhere in the text.
  std::vector<int> code_words_with_expansions;
  // A shell reads text from a pipe or here-document that holds an expansion.
  bool expansion_reaches_code = false;
  // The reading lost track of a text somewhere (one nested too deep, a form the shells read
  // apart): what it did not read may define a function or an integer variable, or hand a
  // variable that holds an answer to a shell, before or after the answer stands.
  bool lost_track = false;
  // bash evaluates a variable's value where arithmetic, a subscript, an indirection or a test's
  // number names it, and runs the command substitutions in its subscripts.
  bool arithmetic_reads_variables = false;
  // The text defines a function or an alias: a name may be a command of its own.
  bool names_commands = false;
  // An alias is defined: any command name after it may stand for eval.
  bool defines_aliases = false;
  // The batch writes a file, and a shell reads a script from a file: what was written may be
  // read as code. (A run of a script that writes a file counts apart.)
  bool writes_files = false;
  bool script_run_writes = false;
  int script_runs = 0;
  // A variable is given the integer attribute: what is assigned to it is evaluated.
  bool integer_variables = false;
  // Answers that a command reads from a pipe or a here-string, or that a variable holds, and
  // whether an expansion goes there too: a function may run them, read may store them.
  std::vector<int> fed_answers;
  bool fed_unknown = false;
  int next_code_word = 0;
};

}  // namespace kestro::platform
