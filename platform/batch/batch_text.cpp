#include "platform/batch/batch_text.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/batch/sh_reader.h"

namespace kestro::platform {

namespace {

// The answer as the shell that holds it at places[from] reads it: written in for each shell
// from the innermost out.
std::optional<std::string> written_down_to(const std::string& answer, const AnswerReading& r,
                                           size_t from) {
  std::string text = answer;
  for (size_t i = r.places.size(); i-- > from;) {
    std::optional<std::string> written = written_for(text, r.places[i]);
    if (!written) return std::nullopt;
    text = *written;
  }
  return text;
}

// A character set in which the second byte of a character may be a backslash, a backquote or
// another byte the shells read on its own (GBK, GB18030, Big5, Shift-JIS): bash, reading by
// characters, may take the byte before a backslash written in as a character's first byte.
bool backslash_in_characters(std::string_view locale) {
  std::string lower;
  for (char c : locale) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  for (const char* set : {"gbk", "gb18030", "gb2312", "big5", "sjis", "shift_jis", "shift-jis",
                          "cp936", "cp950", "cp932", "euc-tw"}) {
    if (lower.find(set) != std::string::npos) return true;
  }
  return false;
}

// A locale the batch sets (LANG=..., LC_ALL=...): one of those character sets, or one that
// cannot be known.
bool sets_such_a_locale(const std::string& batch_text) {
  for (const char* variable : {"LC_ALL=", "LC_CTYPE=", "LANG="}) {
    for (size_t at = batch_text.find(variable); at != std::string::npos;
         at = batch_text.find(variable, at + 1)) {
      const size_t start = at + std::char_traits<char>::length(variable);
      const size_t end = batch_text.find_first_of(" \t\n;&|<>()", start);
      const std::string value = batch_text.substr(start, end == std::string::npos ? end : end - start);
      if (value.find_first_of("$`\\") != std::string::npos || backslash_in_characters(value)) {
        return true;
      }
    }
  }
  return false;
}

// The locale that kt.bat's shell reads its text in, or one the batch may choose.
bool characters_uncertain(const std::string& batch_text) {
  if (sets_such_a_locale(batch_text)) return true;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    return backslash_in_characters(value);
  }
  return false;
}

bool ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The readings that hold for every answer, once the whole text is read.
void apply_whole_reading(Reading& reading, bool uncertain_characters) {
  for (int a : reading.fed_answers) {
    // A function the text defines may hand what it reads to a shell.
    if (reading.names_commands) reading.answers[a].plain_only = true;
    // read, or an assignment, may give it to a variable whose value is evaluated.
    if (reading.integer_variables) reading.answers[a].number_only = true;
  }
  if (reading.integer_variables) reading.arithmetic_reads_variables = true;
  if ((reading.writes_files && reading.script_runs > 0) ||
      (reading.script_run_writes && reading.script_runs > 1)) {
    reading.expansion_reaches_code = true;
  }
  if (reading.fed_unknown && reading.names_commands) reading.expansion_reaches_code = true;
  for (AnswerReading& r : reading.answers) {
    if (uncertain_characters) r.plain_ascii = true;
    if (reading.expansion_reaches_code || reading.defines_aliases || reading.lost_track) {
      r.plain_only = true;
    }
    // Held in a variable, an answer may reach that evaluation: only text without a subscript
    // or an expansion is sure to stay data there.
    if (reading.arithmetic_reads_variables && !r.number_only) r.plain_only = true;
    for (int word : reading.code_words_with_expansions) {
      if (std::find(r.code_words.begin(), r.code_words.end(), word) == r.code_words.end()) {
        r.plain_only = true;
      }
    }
  }
}

// The text of a line of a here-document with its answers in.
std::optional<std::string> line_text(const HeredocLine& line, const Reading& reading,
                                     const std::vector<const std::string*>& answers) {
  std::string text;
  for (const LinePart& part : line.parts) {
    if (part.answer < 0) {
      text += part.text;
      continue;
    }
    std::optional<std::string> answer =
        written_down_to(*answers[part.answer], reading.answers[part.answer], part.place);
    if (!answer) return std::nullopt;
    text += *answer;
  }
  return text;
}

bool ends_document(std::string text, const HeredocLine& line) {
  if (line.strip_tabs) text.erase(0, text.find_first_not_of('\t'));
  return text == line.delimiter || (line.nested && text.rfind(line.delimiter, 0) == 0);
}

// With their answers in, the lines of a here-document must not end it early: each line as it
// stands, and the lines a backslash joins as bash joins them.
bool documents_hold(const Reading& reading, const std::vector<const std::string*>& answers) {
  std::string joined;
  for (const HeredocLine& line : reading.heredoc_lines) {
    std::optional<std::string> text = line_text(line, reading, answers);
    if (!text) return false;
    if (!line.follows) joined.clear();
    joined += *text;
    if (ends_document(*text, line) || ends_document(joined, line)) return false;
    if (line.continued && !joined.empty()) joined.pop_back();
  }
  return true;
}

bool acceptable(const std::string& answer, const AnswerReading& r) {
  if (r.plain_ascii && !(plain_text(answer) && ascii(answer))) return false;
  if (r.refused) return false;
  if (r.plain_only && !plain_text(answer)) return false;
  if (r.number_only && !arithmetic_number(answer)) return false;
  if (r.no_option_start && !answer.empty() && (answer[0] == '-' || answer[0] == '+')) return false;
  return true;
}

}  // namespace

void BatchText::add_text(std::string_view text) {
  if (text.empty()) return;
  if (pieces_.empty() || pieces_.back().answer) pieces_.push_back(Piece{});
  pieces_.back().text += text;
}

void BatchText::add_answer(std::string_view answer) { pieces_.push_back(Piece{std::string(answer), true}); }

bool BatchText::render(std::string& out) const {
  Reading reading;
  std::vector<const std::string*> answers;
  for (const Piece& piece : pieces_) {
    if (piece.answer) answers.push_back(&piece.text);
  }
  reading.answers.resize(answers.size());
  {
    ShReader reader(reading, ShReader::Origin::script);
    int next = 0;
    for (const Piece& piece : pieces_) {
      if (piece.answer) {
        reader.put_answer(next++);
      } else {
        for (char c : piece.text) reader.put(c);
      }
    }
    reader.finish();
  }
  // What an expansion puts into a command text may come from any answer that does not stand in
  // that text itself.
  std::string authors_text;
  for (const Piece& piece : pieces_) {
    if (!piece.answer) authors_text += piece.text;
  }
  apply_whole_reading(reading, characters_uncertain(authors_text));
  std::vector<std::string> written(answers.size());
  for (size_t a = 0; a < answers.size(); ++a) {
    const AnswerReading& r = reading.answers[a];
    if (!acceptable(*answers[a], r)) return false;
    std::optional<std::string> text = written_down_to(*answers[a], r, 0);
    if (!text) return false;
    written[a] = *text;
  }
  if (!documents_hold(reading, answers)) return false;
  out.clear();
  size_t next = 0;
  for (const Piece& piece : pieces_) out += piece.answer ? written[next++] : piece.text;
  return true;
}

}  // namespace kestro::platform
