// The idle screen and its dialogs called as the shell's slots call them: a loaded menu, a screen
// that stands in for the menu they cover, the shell's screen buffer and idle start of their own,
// and the blackout minutes as the dialog hands them on.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "blackout/blackout_context.h"
#include "platform/pc/machine.h"
#include "toolkit/video.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "shell/variant.h"
#include "support/machine_fixture.h"
#include "support/standard_colours.h"

namespace kestro::testing {

// Slot 1 17h, slot 2 1Fh, slot 5 1Ah; one page of two unscheduled choices.
inline const std::string kBlackoutMenu =
    kStandardColours + "~Page one\n:One\n\\echo one\n:Two\n\\echo "
    "two\n!\n";

class BlackoutTest : public MachineTest {
 protected:
  BlackoutTest() {
    saved_minutes = &saved_;
    load_menu_file(kBlackoutMenu);
    fill_pattern();
  }
  ~BlackoutTest() override { saved_minutes = nullptr; }

  void load_menu_file(const std::string& menu) {
    menu::close_menu_file();
    write_file("menu.mnu", menu);
    std::strcpy(menu::menu_file_name, "menu.mnu");
    menu::load_menu("A choice of its own");
  }

  // Neighbouring cells differ in character and attribute, so that a cell put back wrong shows.
  void fill_pattern() {
    uint8_t* cells = m().video_memory(0xB800);
    for (int i = 0; i < platform::kCells; ++i) {
      cells[i * 2] = static_cast<uint8_t>('A' + i % 23);
      cells[i * 2 + 1] = static_cast<uint8_t>(0x11 + i % 5);
    }
  }

  std::vector<uint8_t> screen() const {
    const uint8_t* page = machine_->page(0);
    return {page, page + platform::kPageBytes};
  }

  blackout::BlackoutContext context(bool restarts_idle = true) {
    return {buffer_, &idle_start_, record_minutes, restarts_idle};
  }

  int32_t calendar() { return static_cast<int32_t>(m().clock().calendar_seconds); }

  uint8_t buffer_[platform::kPageBytes] = {};
  int32_t idle_start_ = 0;
  std::vector<std::string> saved_;  // each text the minutes dialog handed on

 private:
  static inline std::vector<std::string>* saved_minutes = nullptr;
  static void record_minutes(const char* text) { saved_minutes->push_back(text); }
};

// A dialog for either program, with the cursor hidden as the shell keeps it while the menu is up.
class BlackoutDialogTest : public BlackoutTest,
                           public ::testing::WithParamInterface<const shell::Variant*> {
 protected:
  BlackoutDialogTest() {
    use_variant(*GetParam());
    toolkit::cursor_off();
  }
};

// The row the screen makes of a text centred in 80 columns: the extra blank of an odd fill goes
// in front.
inline std::string centred_row(const std::string& text) {
  const size_t fill = 80 - text.size();
  return std::string(fill - fill / 2, ' ') + text + std::string(fill / 2, ' ');
}

// A glyph n times, for the lines of a box.
inline std::string repeated(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

}  // namespace kestro::testing
