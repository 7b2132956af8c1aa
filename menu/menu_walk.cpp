/*
 * Falls back to a do-nothing listener, so callers of walk need no null test.
 */
#include "menu/menu_walk.h"

namespace kestro::menu {

MenuWalkListener& walk() {
  static MenuWalkListener nobody;
  return walk_listener != nullptr ? *walk_listener : nobody;
}

}  // namespace kestro::menu
