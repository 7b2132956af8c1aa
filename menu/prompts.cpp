#include "menu/prompts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "toolkit/field_editor.h"
#include "toolkit/input.h"
#include "platform/pc/pc_keyboard.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"
#include "toolkit/strings.h"
#include "toolkit/video.h"
#include "menu/line_pieces.h"
#include "menu/menu_model.h"
#include "menu/menu_walk.h"
#include "menu/runner.h"

namespace kestro::menu {

namespace {

namespace keys = platform::keys;

constexpr int kLastListRow = 24;   // row 25 stays free for the cursor
constexpr int kLastFieldRow = 25;  // a field stands where the cursor is, never below the screen
constexpr uint8_t kPromptAttr = 0x07;
constexpr uint8_t kHighlight = 0x78;
constexpr uint8_t kHidden = 0x00;
constexpr uint8_t kResultAnswered = 0xE9;

char (&pick_items)[kPickItems][kAnswerSize] = menu_state.pick_items;
std::string (&pick_item_texts)[kPickItems] = menu_state.pick_item_texts;

void empty_pick_items() {
  std::memset(pick_items, 0, sizeof pick_items);
  for (std::string& text : pick_item_texts) text.clear();
}

void empty_answers() {
  std::memset(answers, 0, sizeof answers);
  std::memset(answer_typed, 0, sizeof answer_typed);
  for (std::string& text : pick_answers) text.clear();
}

void copy_cut(char* dst, const char* src) {
  const size_t n = strnlen(src, kAnswerSize - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The text of a prompt line, shown on the next row of the scrolling prompt screen.
void show_prompt_line() {
  toolkit::after_char(line_buffer, ']');
  toolkit::remove_char(line_buffer, '\n');
  if (user_present()) toolkit::put_line(line_buffer, kPromptAttr);
}

int item_length(int i) { return static_cast<int>(std::strlen(pick_items[i])); }

void paint_item(int row, int i, uint8_t attr) {
  toolkit::attr_run(1, static_cast<uint8_t>(row), static_cast<uint8_t>(item_length(i)), attr);
}

// The item of the pick item line in line_bytes, cut as its screen text is: after the first
// "[" and the next, up to a NUL, without its line end, at most 49 characters; in UTF-8.
std::string pick_item_text() {
  std::string_view text(line_bytes.c_str());
  for (int k = 0; k < 2; ++k) {
    const size_t bracket = text.find('[');
    if (bracket != std::string_view::npos) text.remove_prefix(bracket + 1);
  }
  std::string item(text);
  item.erase(std::remove(item.begin(), item.end(), '\n'), item.end());
  const platform::TextEncoding encoding = menu_file_encoding;
  return platform::system_text(platform::first_characters(item, encoding, kAnswerSize - 1),
                               encoding);
}

// Reads the run of pick item lines that begins in line_buffer; items past the ninth are passed
// over, and an item is cut to the 49 characters an answer holds.
void read_pick_list() {
  int count = 0;
  do {
    toolkit::after_char(line_buffer, '[');
    toolkit::after_char(line_buffer, '[');
    toolkit::remove_char(line_buffer, '\n');
    walk().pick_item(line_position, count, line_buffer);
    if (count < kPickItems) {
      copy_cut(pick_items[count], line_buffer);
      pick_item_texts[count] = pick_item_text();
    }
    ++count;
  } while (read_body_line(kBodyPiece) && line_buffer[1] == '[');
}

// A move of the highlight for the key typed: 1 down, -1 up, 0 none.
int list_move(uint8_t typed) {
  if (typed == keys::kSpace.character || typed == keys::kTab.character) return 1;
  const uint8_t code = toolkit::poll_key();
  if (code == keys::kUp.scan || code == keys::kShiftTab.scan || code == keys::kLeft.scan) return -1;
  if (code == keys::kDown.scan || code == keys::kRight.scan) return 1;
  return 0;
}

// Shows the list read and lets the user pick an item: its index, or -1 for Esc.
int choose_item(int& row) {
  int shown = 0;
  while (shown < kPickItems && pick_items[shown][0] != '\0') {
    if (user_present()) toolkit::put_line(pick_items[shown], colour_slot(10));
    ++shown;
    if (++row > kLastListRow) row = kLastListRow;
  }
  if (!user_present()) return 0;
  const int last = shown - 1;
  int item = 0;
  int highlight_row = row - last;
  paint_item(highlight_row, item, kHighlight);
  for (;;) {
    const uint8_t typed = toolkit::poll_key();
    if (typed == toolkit::kNoKey) continue;
    if (typed == keys::kEsc.character) return -1;
    if (typed == keys::kEnter.character) return item;
    const int move = list_move(typed);
    if (move == 0) continue;
    paint_item(highlight_row, item, colour_slot(10));
    item += move;
    highlight_row += move;
    if (item > last) {
      item = 0;
      highlight_row = row - last;
    } else if (item < 0) {
      // A list whose first item is empty shows nothing: there is no last item to go to.
      item = last < 0 ? 0 : last;
      highlight_row = last < 0 ? row - last : row;
    }
    paint_item(highlight_row, item, kHighlight);
  }
}

// The input field of the field line in line_buffer, filling answer.
void ask_field(int& row, int answer) {
  if (++row > kLastFieldRow) row = kLastFieldRow;
  answers[answer][0] = '\0';
  answer_typed[answer] = true;
  walk().answer_given(answer, true);
  if (!user_present()) return;
  toolkit::put_text("-=*> ", 1, static_cast<uint8_t>(row), kPromptAttr);
  toolkit::cursor_on();
  toolkit::edit_field(answers[answer], 5, static_cast<uint8_t>(row), kPromptAttr, kAnswerSize - 1,
                      0, keys::kEnter.character, 1, toolkit::CaseMode::as_typed);
  // The field line itself, invisible, takes the cursor to the row below the field.
  toolkit::put_line(line_buffer, kHidden);
  toolkit::cursor_off();
}

}  // namespace

uint8_t run_prompts() {
  empty_pick_items();
  empty_answers();
  int row = 1;
  int answer = 0;
  show_prompt_line();

  while (read_body_line(kBodyPiece)) {
    if (line_buffer[0] == ']') {
      ++row;
      show_prompt_line();
      if (row > kLastListRow) row = kLastListRow;
      continue;
    }
    if (line_buffer[1] == '[') {
      read_pick_list();
      const int item = choose_item(row);
      if (item < 0) return 1;
      copy_cut(answers[answer], pick_items[item]);
      pick_answers[answer] = pick_item_texts[item];
      answer_typed[answer] = false;
      walk().answer_given(answer, false);
      if (answer < kAnswers - 1) ++answer;
      empty_pick_items();
      std::strcpy(line_buffer, "Kestro");
      platform::dos_fseek(menu_file, line_position, 0);
      continue;
    }
    if (line_buffer[0] != '[') break;
    ask_field(row, answer);
    if (answer < kAnswers - 1) ++answer;
    line_buffer[0] = '\0';
  }
  return kResultAnswered;
}

}  // namespace kestro::menu
