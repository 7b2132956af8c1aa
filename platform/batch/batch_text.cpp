#include "platform/batch/batch_text.h"

#include <algorithm>
#include <optional>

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

bool acceptable(const std::string& answer, const AnswerReading& r) {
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
  for (AnswerReading& r : reading.answers) {
    if (reading.expansion_reaches_code || reading.defines_aliases) r.plain_only = true;
    // Held in a variable, an answer may reach that evaluation: only text without a subscript
    // or an expansion is sure to stay data there.
    if (reading.arithmetic_reads_variables && !r.number_only) r.plain_only = true;
    for (int word : reading.code_words_with_expansions) {
      if (std::find(r.code_words.begin(), r.code_words.end(), word) == r.code_words.end()) {
        r.plain_only = true;
      }
    }
  }
  std::vector<std::string> written(answers.size());
  for (size_t a = 0; a < answers.size(); ++a) {
    const AnswerReading& r = reading.answers[a];
    if (!acceptable(*answers[a], r)) return false;
    std::optional<std::string> text = written_down_to(*answers[a], r, 0);
    if (!text) return false;
    written[a] = *text;
  }
  // With its answers in, a line of a here-document must not end the document early.
  for (const HeredocLine& line : reading.heredoc_lines) {
    std::string text;
    for (const LinePart& part : line.parts) {
      if (part.answer < 0) {
        text += part.text;
        continue;
      }
      std::optional<std::string> answer =
          written_down_to(*answers[part.answer], reading.answers[part.answer], part.place);
      if (!answer) return false;
      text += *answer;
    }
    if (line.strip_tabs) text.erase(0, text.find_first_not_of('\t'));
    if (text == line.delimiter || (line.nested && text.rfind(line.delimiter, 0) == 0)) return false;
  }
  out.clear();
  size_t next = 0;
  for (const Piece& piece : pieces_) out += piece.answer ? written[next++] : piece.text;
  return true;
}

}  // namespace kestro::platform
