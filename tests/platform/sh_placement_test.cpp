// The placement of answers, through the reader it is part of: batch text with an answer in it
// (written %1 here) gives the place at kt.bat's level, what the author's text left just before
// it, whether an empty answer must still stand as '', and what the word lets in.
#include "platform/batch/sh_placement.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sh_read_text.h"

namespace kestro::testing {
namespace {

using platform::Quoting;
using platform::Reading;

// What the word lets in beyond its quoting.
enum class Lets { anything, plain, number, nothing, no_option_start };
enum class Before { nothing, backslash, dollar, name };

struct PlacementCase {
  const char* text;
  Quoting quoting;
  Before before;
  bool keep_empty;  // an empty answer stands as ''
  Lets lets;
};

Lets lets(const platform::AnswerReading& r) {
  if (r.refused) return Lets::nothing;
  if (r.number_only) return Lets::number;
  if (r.plain_only) return Lets::plain;
  if (r.no_option_start) return Lets::no_option_start;
  return Lets::anything;
}

TEST(ShPlacement, EachAnswerGetsItsPlaceAndWhatItLetsIn) {
  const PlacementCase cases[] = {
      {"echo %1", Quoting::word, Before::nothing, true, Lets::anything},
      {"echo %1x", Quoting::word, Before::nothing, false, Lets::anything},
      {"echo %1 x", Quoting::word, Before::nothing, true, Lets::anything},
      {"echo %1$x", Quoting::word, Before::nothing, true, Lets::anything},
      {"echo x%1", Quoting::word, Before::nothing, true, Lets::anything},
      {"echo '%1'", Quoting::single, Before::nothing, false, Lets::anything},
      {"echo \\%1", Quoting::word, Before::backslash, true, Lets::anything},
      {"echo $%1", Quoting::word, Before::dollar, true, Lets::anything},
      {"echo \"$x%1\"", Quoting::dquote, Before::name, false, Lets::anything},
      {"echo '\\%1'", Quoting::single, Before::nothing, false, Lets::anything},
      {"echo ${%1}", Quoting::word, Before::nothing, false, Lets::nothing},
      {"echo ${x/%1/y}", Quoting::param_operand, Before::nothing, false, Lets::plain},
      {"echo $'%1'", Quoting::unknown, Before::nothing, false, Lets::plain},
      {"cat <<%1\nEOF\n", Quoting::word, Before::nothing, true, Lets::nothing},
      {"su root %1", Quoting::word, Before::nothing, true, Lets::no_option_start},
      {"grep -e %1 f", Quoting::word, Before::nothing, true, Lets::anything},
      {"let x=%1", Quoting::word, Before::nothing, true, Lets::number},
      {"[[ 1 -eq %1 ]]", Quoting::word, Before::nothing, true, Lets::number},
      {"[[ -v %1 ]]", Quoting::word, Before::nothing, true, Lets::plain},
      {"read %1", Quoting::word, Before::nothing, true, Lets::plain},
      {"%1", Quoting::word, Before::nothing, true, Lets::anything},
      {"$(%1)", Quoting::word, Before::nothing, true, Lets::plain},
      {"echo ${x:-%1} | sh", Quoting::word, Before::nothing, false, Lets::plain},
      {"echo >&%1", Quoting::word, Before::nothing, true, Lets::plain},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading reading = read_text_with_answer(c.text);
    const platform::AnswerReading& r = reading.answers[0];
    ASSERT_FALSE(r.places.empty());
    const platform::TextPlace& p = r.places[0];
    EXPECT_EQ(p.quoting, c.quoting);
    Before before = p.after_name ? Before::name : Before::nothing;
    if (p.after_dollar) before = Before::dollar;
    if (p.after_backslash) before = Before::backslash;
    EXPECT_EQ(before, c.before);
    EXPECT_EQ(p.keep_empty, c.keep_empty);
    EXPECT_EQ(lets(r), c.lets);
  }
}

}  // namespace
}  // namespace kestro::testing
