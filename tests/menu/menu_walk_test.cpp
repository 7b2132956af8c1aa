// The loader and the runner tell a listener what they pass, in the order they pass it, during a
// real run with the user at the keyboard; the checker hears the same walk standing in for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_check.h"
#include "menu/menu_walk.h"
#include "platform/pc/pc_keyboard.h"
#include "toolkit/input.h"
#include "runner_fixture.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;

// Writes down what it hears, a word and the place (a byte offset) each.
class Recorder final : public menu::MenuWalkListener {
 public:
  std::string heard;
  void page_line(long at, int slot) override { note("page", at, slot); }
  void page_dropped(int slot) override { note("dropped", -1, slot); }
  void choice_slot(long at, int page, int choice) override { note("choice", at, page * 10 + choice); }
  void text_cut(long at, menu::CutText what) override { note("cut", at, static_cast<int>(what)); }
  void title_found(long at) override { note("title", at); }
  void body_line(long at, const char*) override { note("body", at); }
  void body_end(long at, char kind) override { note(std::string("end") + kind, at); }
  void pick_item(long at, int index, const char*) override { note("item", at, index); }
  void answer_given(int answer, bool typed) override { note(typed ? "typed" : "picked", -1, answer); }
  void password_line(long at, std::string_view) override { note("password", at); }
  void batch_line(long at, long end) override { note("batch", at, static_cast<int>(end)); }
  void chain(long at) override { note("chain", at); }

 private:
  void note(const std::string& what, long at, int n = -1) {
    heard += what;
    if (at >= 0) heard += "@" + std::to_string(at);
    if (n >= 0) heard += "#" + std::to_string(n);
    heard += " ";
  }
};

class MenuWalk : public RunnerTest {
 protected:
  ~MenuWalk() override { menu::walk_listener = nullptr; }
};

TEST_F(MenuWalk, LoaderTellsEachPageChoiceAndCut) {
  Recorder recorder;
  menu::walk_listener = &recorder;
  // Offsets: "1A\n" 0, "~Empty\n" 3, "~Main\n" 10, ":Run\n" 16, "?" + 71 d 21.
  load("1A\n~Empty\n~Main\n:Run\n?" + std::string(71, 'd') + "\n!\n");
  EXPECT_EQ(recorder.heard, "page@3#0 dropped#0 page@10#0 choice@16#0 cut@21#2 ");
}

TEST_F(MenuWalk, RunnerTellsWhatItPassesOnARealRun) {
  const struct {
    const char* name;
    std::string menu;
    const char* keys;  // typed while the choice runs
    const char* heard;  // from the run on
  } cases[] = {
      // "~M\n" 0, ":A\n" 3, "\\one\n" 6, "\\two\n" 11, "!\n" 16
      {"batch lines up to the end line", "~M\n:A\n\\one\n\\two\n!\n", "",
       "title@3 body@6 batch@6#11 body@11 batch@11#16 body@16 end!@16 "},
      // "~M\n" 0, ":A\n" 3, "]Q\n" 6, "[\n" 9, "[[x\n" 11, "[[y\n" 15, ">b.mnu\n" 19
      {"a field, a pick list and a chain", "~M\n:A\n]Q\n[\n[[x\n[[y\n>b.mnu\n!\n", "\r\r",
       // The line after the list is read again once an item is picked.
       "title@3 body@6 body@9 typed#0 body@11 item@11#0 body@15 item@15#1 body@19 picked#1 "
       "body@19 chain@19 "},
      // "~M\n" 0, ":A\n" 3, "%pw\n" 6, "\\run\n" 10, "junk\n" 15
      {"a password typed right, and a line that ends the body", "~M\n:A\n%pw\n\\run\njunk\n",
       "pw\r", "title@3 body@6 body@6 password@6 body@10 batch@10#15 body@15 endj@15 "},
  };
  for (const auto& c : cases) {
    reset_globals();
    use_machine(false);
    load(c.menu);
    Recorder recorder;
    menu::walk_listener = &recorder;
    m().keys(c.keys);
    menu::run_choice(0, 0);
    EXPECT_EQ(recorder.heard, c.heard) << c.name;
    menu::walk_listener = nullptr;
  }
}

// The checker stands in for the user: it draws nothing, takes no key and makes no kt.bat, and
// gives the menu's records back as they were.
TEST_F(MenuWalk, StandingInDrawsNothingAndTakesNoKey) {
  load("~Shown\n:A\n\\echo shown\n!\n");
  const std::string screen = m().screen_text();
  write_file("ask.mnu", "~M\n:A\n]Name?\n[\n]Which?\n[[x\n%$y$j9T$abc$" + std::string(43, 'A') +
                            "\n\\echo %2\n\\exec kestro ask.mnu\n!\n");
  m().key(keys::kEsc);
  std::vector<menu::FollowedChoice> choices;
  ASSERT_TRUE(menu::follow_menu_choices("ask.mnu", choices));
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].batch, "echo x\nexec kestro ask.mnu\n");
  EXPECT_EQ(m().screen_text(), screen);
  EXPECT_FALSE(file_exists("kt.bat"));
  EXPECT_STREQ(menu::menu_file_name, "test.mnu");
  EXPECT_STREQ(menu::menu_model.page_title[0], "Shown");
  EXPECT_EQ(menu::walk_listener, nullptr);
  EXPECT_EQ(toolkit::poll_key(), keys::kEsc.character);
  // The menu's file is open again for its runner.
  EXPECT_EQ(menu::run_choice(0, 0), 0);
  EXPECT_EQ(kt_bat(), "echo shown\n");
}

}  // namespace
}  // namespace kestro::testing
