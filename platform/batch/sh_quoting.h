// The quoting of one shell's text, character by character: the frame each character stands in
// (code, quotes, a parameter expansion, arithmetic, $'...', a here-document's body), what a
// pending backslash or "$" does to the next one, $name, comments and operator characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/batch/sh_text.h"

namespace kestro::platform {

class ShQuoting {
 public:
  enum class Frame : uint8_t { code, single, dquote, param, arith, ansi, body };
  enum class ParamPart : uint8_t { name, after_name, word, pattern, number, unknown };
  struct FrameState {
    Frame kind;
    int depth = 0;            // open parentheses or brackets of arithmetic and indexes
    ParamPart part = ParamPart::name;
    bool quoted = false;      // a parameter expansion inside double quotes or a here-document
    bool bracket = false;     // an index a[...] or arithmetic in $[...]
    bool name_seen = false;   // a parameter's name has begun
  };
  enum class Pending : uint8_t { none, backslash, dollar, dollar_paren };

  // What the characters make beyond their quoting, which the reader of words, commands and
  // substitutions knows.
  class Events {
   public:
    virtual void word_begins() = 0;
    virtual void word_text(char c) = 0;   // the word as written
    virtual void word_quoted() = 0;
    virtual void word_value(char c) = 0;  // a character of what the word stands for
    virtual void expansion() = 0;          // a part of the word nobody knows before the run
    virtual void word_ends() = 0;
    virtual void line_ends() = 0;
    virtual bool in_word() const = 0;
    // The words take the character themselves: an array's elements, name=(, name[.
    virtual bool takes_character(char c) = 0;
    virtual void operator_begins(char c) = 0;
    virtual void operator_ends(const std::string& op) = 0;
    virtual void backquotes_begin() = 0;
    virtual void substitution_begins() = 0;
    // The character goes to the reader again: a substitution may have begun or the reading ended.
    virtual void retake(char c) = 0;
    virtual bool diverted() const = 0;
    virtual void variables_evaluated() = 0;  // bash evaluates a variable's value here
    virtual void lose() = 0;

   protected:
    virtual ~Events() = default;
  };

  explicit ShQuoting(Events& events);

  void take(char c);
  // The text ends: a "$" still pending is one of the word, an operator still open ends.
  void finish();

  // The quoting an answer that came now would stand in.
  Quoting quoting() const;

  Frame top() const { return frames_.back().kind; }
  const FrameState& frame() const { return frames_.back(); }
  size_t depth() const { return frames_.size(); }
  bool at_bottom() const { return frames_.size() == 1; }
  bool in_number() const;
  // Only quotes stand around the word's own text: a character here is part of its value.
  bool value_transparent() const;
  void push(const FrameState& frame) { frames_.push_back(frame); }
  void push_subscript();
  void pop() { frames_.pop_back(); }

  Pending pending() const { return pending_; }
  // What was pending before a typed answer, which takes its place; and the rest of $name.
  Pending take_pending();
  bool take_name();
  bool comment() const { return comment_; }
  bool line_continued() const { return line_continued_; }
  void clear_line_continued() { line_continued_ = false; }
  bool operator_open() const { return !operator_.empty(); }
  void start_operator(char c, bool at_command_start);
  void finish_operator();

 private:
  void take_code(char c);
  void take_single(char c);
  void take_dquote(char c);
  void take_param(char c);
  bool take_param_name(FrameState& f, char c);
  void take_arith(char c);
  void take_ansi(char c);
  void take_body(char c);
  bool resolve_pending(char c);
  void open_dollar(char c);

  Events& events_;
  std::vector<FrameState> frames_;
  Pending pending_ = Pending::none;
  bool in_name_ = false;  // the rest of a $name being read
  bool comment_ = false;
  bool line_continued_ = false;  // the last character read ended a line that a backslash continues
  std::string operator_;
  bool operator_start_ = false;  // the operator began at the start of a command: "((" may follow
};

}  // namespace kestro::platform
