// The reader of POSIX shell text on its own: batch text with an answer in it (written %1 here)
// gives, for each shell that reads the answer, the kind of place it stands in, or says that only
// plain text, a number or nothing may go there.
#include "platform/batch/sh_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sh_read_text.h"

namespace kestro::testing {
namespace {

using platform::Quoting;
using platform::Reading;
using platform::ShReader;

// What the reading lets in; where it lets anything in, the place's own quoting still decides.
enum class Takes { anything, plain, number, nothing };

struct PlaceCase {
  const char* text;
  std::vector<Quoting> places;  // kt.bat's shell first, then each shell the answer is handed to
  Takes takes;
};

Takes takes(const Reading& reading) {
  const platform::AnswerReading& r = reading.answers[0];
  if (r.refused) return Takes::nothing;
  bool arithmetic = r.number_only;
  for (const platform::TextPlace& p : r.places) arithmetic |= p.quoting == Quoting::number;
  if (arithmetic) return Takes::number;
  const bool written_script = (reading.writes_files && reading.script_runs > 0) ||
                              (reading.script_run_writes && reading.script_runs > 1);
  if (r.plain_only || reading.expansion_reaches_code || reading.lost_track ||
      reading.arithmetic_reads_variables ||
      reading.integer_variables || !reading.code_words_with_expansions.empty() || written_script) {
    return Takes::plain;
  }
  return Takes::anything;
}

const PlaceCase kPlaces[] = {
    {"echo %1", {Quoting::word}, Takes::anything},
    {"echo '%1'", {Quoting::single}, Takes::anything},
    {"echo \"%1\"", {Quoting::dquote}, Takes::anything},
    {"echo ${x:-%1}", {Quoting::word}, Takes::anything},
    {"echo \"${x:-%1}\"", {Quoting::dquote_param}, Takes::anything},
    {"echo ${x/%1/y}", {Quoting::param_operand}, Takes::plain},
    {"echo $((%1))", {Quoting::number}, Takes::number},
    {"cat <<EOF\n%1\nEOF\n", {Quoting::heredoc}, Takes::anything},
    {"cat <<'EOF'\n%1\nEOF\n", {Quoting::literal}, Takes::anything},
    {"cat <<%1\nEOF\n", {Quoting::word}, Takes::nothing},
    {"echo \"`echo %1`\"", {Quoting::backquote, Quoting::word}, Takes::anything},
    {"sh -c 'echo %1'", {Quoting::single, Quoting::word}, Takes::anything},
    {"su -lc \"echo %1\" root", {Quoting::dquote, Quoting::word}, Takes::anything},
    {"runuser -u u -- bash -lc 'echo %1'", {Quoting::single, Quoting::word}, Takes::anything},
    {"sg g 'echo \"%1\"'", {Quoting::single, Quoting::dquote}, Takes::anything},
    {"eval echo %1", {Quoting::word, Quoting::word}, Takes::anything},
    {"echo %1 | sh", {Quoting::word}, Takes::plain},
    {"echo %1 | (sh)", {Quoting::word}, Takes::plain},
    {"{ echo %1; } | sh", {Quoting::word}, Takes::plain},
    {"echo %1 | (cat)", {Quoting::word}, Takes::anything},
    {"x=%1; sh -c \"$x\"", {Quoting::word}, Takes::plain},
    {"cmd=(sh -c 'cat %1'); \"${cmd[@]}\"", {Quoting::single}, Takes::plain},
    {"declare -i n; n=%1", {Quoting::word}, Takes::plain},
    {"echo %1 > f; sh f", {Quoting::word}, Takes::plain},
    {"sh report.sh %1 > out.txt", {Quoting::word}, Takes::anything},
    // Where the reading loses track, an answer met before takes plain text as well.
    {"eval eval eval eval eval eval declare -i n=1; n+=%1", {Quoting::word}, Takes::plain},
    {"x=%1; cat <<\"$y\"\n$y\nsh -c \"$x\"\n", {Quoting::word}, Takes::plain},
    {"a=(x b=(y\nsh -c x.%1\n", {Quoting::unknown}, Takes::plain},
    // sh has no [[: an operator or a line end inside one ends the command there, for sh alone.
    {"[[ x |[[ y\neval %1", {Quoting::unknown}, Takes::plain},
    {"[[ x ; eval %1", {Quoting::unknown}, Takes::plain},
    {"[[ -n x\n]] && eval %1", {Quoting::unknown}, Takes::plain},
    {"echo x | [[ -n y\neval %1", {Quoting::unknown}, Takes::plain},
    {"[[ x > y ]] && eval %1", {Quoting::word, Quoting::word}, Takes::anything},
};

TEST(ShReader, EachAnswerGetsThePlacesOfTheShellsThatReadIt) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(c.text);
    const Reading reading = read_text_with_answer(c.text);
    std::vector<Quoting> places;
    for (const platform::TextPlace& p : reading.answers[0].places) places.push_back(p.quoting);
    if (takes(reading) != Takes::nothing) {
      EXPECT_EQ(places, c.places);
    }
    EXPECT_EQ(takes(reading), c.takes);
  }
}

struct LineCase {
  const char* text;    // what has been read
  bool between;        // a line that starts now starts a command of its own
  bool outside;        // and no compound command is open
};

// Where the text stands between commands, as the batch's translation and its way back need it.
TEST(ShReader, KnowsWhereALineStartsACommandOfItsOwn) {
  const LineCase cases[] = {
      {"echo a\n", true, true},
      {"echo 'a\n", false, false},
      {"cat <<EOF\nx\n", false, false},
      {"cat <<EOF\nx\nEOF\n", true, true},
      {"echo a |\n", false, false},
      {"echo a \\\n", false, false},
      {"if true; then\n", true, false},
      {"if true; then\necho a; fi\n", true, true},
      {"while read l; do\n", true, false},
      {"( cd /tmp\n", true, false},
      {"f() { echo a; }\n", true, true},
      {"case a in\n", true, false},
      {"a=(x\n", false, false},  // the elements go on
      {"a=(x\ny)\n", true, true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    Reading reading;
    ShReader reader(reading, ShReader::Origin::script);
    for (const char* p = c.text; *p != '\0'; ++p) reader.put(*p);
    EXPECT_EQ(reader.between_commands(), c.between);
    EXPECT_EQ(reader.between_commands() && reader.outside_compounds(), c.outside);
  }
}

}  // namespace
}  // namespace kestro::testing
