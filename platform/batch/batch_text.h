// kt.bat's text: the menu author's batch lines with the answers the user typed put in where
// %1 to %9 stand. Each answer goes in so that every shell that reads it, kt.bat's own and any
// shell a line hands a command text to, reads back exactly what was typed, as text; where
// that cannot be done with certainty the batch is refused, unless the answer is plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestro::platform {

class BatchText {
 public:
  // Text of the menu author's, which goes in as it stands.
  void add_text(std::string_view text);
  // An answer the user typed.
  void add_answer(std::string_view answer);
  bool empty() const { return pieces_.empty(); }

  // The text for kt.bat; false when an answer cannot go in safely.
  bool render(std::string& out) const;

 private:
  struct Piece {
    std::string text;
    bool answer = false;
  };
  std::vector<Piece> pieces_;
};

}  // namespace kestro::platform
