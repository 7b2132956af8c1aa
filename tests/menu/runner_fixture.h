// A menu definition file in the test's directory, loaded as the shell loads it, and the kt.bat
// that running one of its choices leaves there.
#pragma once

#include <cstring>
#include <string>

#include "platform/pc/cp437.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "menu/prompts.h"
#include "menu/runner.h"
#include "support/machine_fixture.h"

namespace kestro::testing {

// What a choice without a description line shows, in place of the shell's banner.
inline constexpr const char* kDefaultDescription = "A choice of its own";

class RunnerTest : public MachineTest {
 protected:
  void load(const std::string& menu, const char* name = "test.mnu") {
    write_file(name, menu);
    std::strcpy(menu::menu_file_name, name);
    menu::load_menu(kDefaultDescription);
  }
  std::string kt_bat() const { return read_file("kt.bat"); }
  // An answer as the prompt screen leaves it: text in code page 437, typed into a field or
  // picked from a list (which kt.bat then gets in UTF-8).
  static void give_answer(int number, const std::string& text, bool typed) {
    std::strcpy(menu::answers[number - 1], text.c_str());
    menu::answer_typed[number - 1] = typed;
    menu::pick_answers[number - 1] = typed ? "" : platform::cp437_to_utf8(text);
  }
};

// Every colour slot 1Ah: pick items in 1Ah, the highlight in 78h stands out.
inline constexpr const char* kColours = "1A\n";

}  // namespace kestro::testing

