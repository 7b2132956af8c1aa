// What the loader and the choice runner pass on their way through the menu file, told to a
// listener as they pass it; a place is where the piece read begins in menu_file. The menu
// checker is such a listener: it reads the menu through the loader and the runner themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "menu/menu_state.h"

namespace kestro::menu {

// The texts the loader cuts to what the model keeps.
enum class CutText : uint8_t { page_title, choice_title, description };

class MenuWalkListener {
 public:
  virtual ~MenuWalkListener() = default;

  // True when nobody is at the keyboard: the prompts take the first item of each pick list and
  // leave each field empty, a password counts as typed right, nothing is drawn and kt.bat is
  // neither made nor emptied, so that such a walk can never launch anything.
  virtual bool stands_in_for_user() const { return false; }

  // The loader. A colour line: its number (from 1) and the value it gives its slots.
  virtual void colour_line(long /*at*/, int /*number*/, uint8_t /*value*/, const char* /*line*/) {}
  // The colour section ends at a page line, or with the file when it has none (at is then -1).
  virtual void colour_section_end(long /*at*/) {}
  // A page line taking page slot slot; a page slot given up, its page having no choice line; the
  // tenth page line, where the loading stops.
  virtual void page_line(long /*at*/, int /*slot*/) {}
  virtual void page_dropped(int /*slot*/) {}
  virtual void pages_cut(long /*at*/) {}
  // A choice line and the slot whose title it sets.
  virtual void choice_slot(long /*at*/, int /*page*/, int /*choice*/) {}
  virtual void description_line(long /*at*/) {}
  virtual void schedule_line(long /*at*/, const char* /*line*/) {}
  virtual void text_cut(long /*at*/, CutText /*what*/) {}

  // The runner. The line where the chosen title is found; each line of the body read (also by
  // the prompts and the password check); the line that ends the body (kind: its first character).
  virtual void title_found(long /*at*/) {}
  virtual void body_line(long /*at*/, const char* /*piece*/) {}
  virtual void body_end(long /*at*/, char /*kind*/) {}
  // An item of a pick list (index from 0) as read, before it is cut; an answer given, by its
  // number (from 0), typed into a field or a pick item.
  virtual void pick_item(long /*at*/, int /*index*/, const char* /*item*/) {}
  virtual void answer_given(int /*answer*/, bool /*typed*/) {}
  // A password line, its text as the file holds it (after the "%", without the line end).
  virtual void password_line(long /*at*/, std::string_view /*password*/) {}
  // A batch line taken into the batch, from its "\" up to where its reading ended; a batch line
  // that holds a NUL; a chain line.
  virtual void batch_line(long /*at*/, long /*end*/) {}
  virtual void nul_in_line(long /*at*/) {}
  virtual void chain(long /*at*/) {}
  // What kt.bat gets at the end of the walk.
  virtual void launch_text(const std::string& /*text*/) {}
};

// The listener of the walks, walk_listener, is a member of MenuState: nullptr when nobody
// listens.

// The listener, or one that hears nothing.
MenuWalkListener& walk();

// False while a listener stands in for the user.
inline bool user_present() {
  return walk_listener == nullptr || !walk_listener->stands_in_for_user();
}

}  // namespace kestro::menu
