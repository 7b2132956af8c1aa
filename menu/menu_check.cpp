#include "menu/menu_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "menu/check_leads.h"
#include "menu/line_pieces.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "menu/menu_walk.h"
#include "menu/password.h"
#include "menu/runner.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"
#include "platform/password_hash.h"
#include "toolkit/strings.h"

namespace kestro::menu {

namespace {

using platform::DosFile;
using Severity = CheckSeverity;

constexpr int kPickItems = 9;

std::string printed(const char* format, int a, int b = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string printed(const char* format, const std::string& name) {
  char text[4400];
  std::snprintf(text, sizeof text, format, name.c_str());
  return text;
}

// The reports of one check, each said once, ordered by line in the end.
class Reports {
 public:
  void add(int line, Severity severity, std::string message) {
    if (said_.insert({line, message}).second) {
      list_.push_back({line, severity, std::move(message)});
    }
  }
  void warn(int line, std::string message) { add(line, Severity::warning, std::move(message)); }
  void error(int line, std::string message) { add(line, Severity::error, std::move(message)); }
  // Lines after this one are not loaded: nothing said of them matters.
  void cut_after(int line) { last_line_ = line; }
  std::vector<CheckReport> ordered() const {
    std::vector<CheckReport> out;
    for (const CheckReport& r : list_) {
      if (r.line <= last_line_) out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CheckReport& a, const CheckReport& b) { return a.line < b.line; });
    return out;
  }

 private:
  std::vector<CheckReport> list_;
  std::set<std::pair<int, std::string>> said_;
  int last_line_ = 1 << 30;
};

// The menu file, open for reading, with the place where each of its lines begins, so that a
// place the walk tells of can be named by its line.
class MenuText {
 public:
  explicit MenuText(const char* path) : file_(platform::dos_fopen(path, "r")) {
    if (file_ == nullptr) return;
    std::string line;
    starts_.push_back(platform::dos_ftell(file_));
    for (int c = platform::dos_fgetc(file_); c >= 0; c = platform::dos_fgetc(file_)) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines_.push_back(line);
      line.clear();
      starts_.push_back(platform::dos_ftell(file_));
    }
    if (!line.empty()) {
      lines_.push_back(line);
    } else {
      starts_.pop_back();  // the file ends with its last line's newline
    }
  }
  ~MenuText() {
    if (file_ != nullptr) platform::dos_fclose(file_);
  }
  MenuText(const MenuText&) = delete;
  MenuText& operator=(const MenuText&) = delete;

  bool readable() const { return file_ != nullptr; }
  int line_count() const { return static_cast<int>(lines_.size()); }
  // Line n (from 1) without its newline.
  const std::string& line(int n) const { return lines_[n - 1]; }
  // The line that a read starting at pos reads (from 1).
  int line_at(long pos) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return std::max(1, static_cast<int>(after - starts_.begin()));
  }
  long start_of(int n) const { return starts_[n - 1]; }
  // The text from place from up to place to, as the file holds it.
  std::string between(long from, long to) const {
    std::string text;
    platform::dos_fseek(file_, from, 0);
    while (platform::dos_ftell(file_) < to) {
      const int c = platform::dos_fgetc(file_);
      if (c < 0) break;
      text += static_cast<char>(c);
    }
    return text;
  }

 private:
  DosFile* file_;
  std::vector<long> starts_;
  std::vector<std::string> lines_;
};

char kind_of(const std::string& line) { return line.empty() ? '\0' : line[0]; }

// A field of a schedule line is as written when it is missing or is its width of digits, blanks
// in front allowed.
bool schedule_field_as_written(const char* line, uint16_t pos, uint16_t count) {
  char field[3];
  toolkit::copy_substring(line, field, pos, count);
  const size_t length = std::strlen(field);
  if (length == 0) return true;
  if (length < count) return false;
  size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  if (i == length) return false;
  for (; i < length; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
  }
  return true;
}

void check_schedule(const char* line, int at, Reports& reports) {
  ScheduleEntry entry{};
  read_schedule_line(line, entry);
  char reading[40];
  std::snprintf(reading, sizeof reading, "@%d %02d:%02d:%02d", entry.weekday, entry.hour,
                entry.minute, entry.second);
  if (entry.weekday > 7 || entry.hour > 23 || entry.minute > 59 || entry.second > 59) {
    reports.warn(at, std::string("schedule line never matches: it reads as ") + reading);
    return;
  }
  if (!schedule_field_as_written(line, 1, 1) || !schedule_field_as_written(line, 3, 2) ||
      !schedule_field_as_written(line, 6, 2) || !schedule_field_as_written(line, 9, 2)) {
    reports.warn(at, std::string("schedule line is not in the form @D HH:MM:SS: it reads as ") +
                         reading);
  }
}

// A line longer than a read takes is read in pieces, each judged by its own first character.
// The runner reads a batch line whole, so only a piece that the loader or the runner's page
// count act on spoils one.
void check_long_lines(const MenuText& text, Reports& reports) {
  for (int n = 1; n <= text.line_count(); ++n) {
    const std::string line = platform::screen_text(text.line(n), menu_file_encoding);
    if (line.size() <= static_cast<size_t>(kLoaderPiece)) continue;
    bool spoils = kind_of(line) != '\\';
    for (size_t piece = kLoaderPiece; !spoils && piece < line.size(); piece += kLoaderPiece) {
      spoils = line[piece] != '\0' && std::strchr("~:?@", line[piece]) != nullptr;
    }
    if (spoils) {
      reports.warn(n, printed("line longer than %d characters: the rest is read as a line of "
                              "its own",
                              kLoaderPiece));
    }
  }
}

// What running one choice passes.
struct Walk {
  int body_line = 0;  // where the title was found; 0: nowhere
  std::vector<std::pair<int, std::string>> batch_lines;  // each line and its text after "\"
  std::string batch;  // what kt.bat gets
  int chain_line = 0;
  bool refused = false;   // a batch line holds a NUL: the choice does not run
  std::set<int> reached;  // lines the runner reads as part of the body
  std::set<int> prompts_after_batch;
  bool typed[9] = {};
  std::string picks[9];
};

// The checker as the listener of the loader's and the runner's walk: what they pass, judged.
class Checker final : public MenuWalkListener {
 public:
  Checker(const MenuText& text, Reports& reports) : text_(text), reports_(reports) {}

  bool stands_in_for_user() const override { return true; }
  // The loader's reading is judged once; the loads before each choice's run repeat it.
  void loader_heard() { loading_ = false; }
  int slot_line(int page, int choice) const { return slots_[page][choice]; }
  // The line that set the Esc switch, or 1.
  int esc_line() const { return esc_line_; }

  void colour_line(long at, int number, uint8_t value, const char* line) override {
    if (!loading_) return;
    const int n = text_.line_at(at);
    colour_lines_ = number;
    last_colour_line_ = n;
    if (number > kColourSlots) {
      reports_.warn(n, "colour line after the eleventh: it changes nothing");
      return;
    }
    esc_line_ = n;
    if (!written_as_colour(line)) {
      reports_.warn(n, printed("colour line is not two hexadecimal digits: it reads as %02X", value));
    }
  }
  void colour_section_end(long at) override {
    if (!loading_) return;
    if (at < 0) {
      reports_.warn(1, "no page line: the menu has no page");
    } else if (colour_lines_ > 1 && colour_lines_ < kColourSlots) {
      // A single colour line gives every slot its value, as a block of one is meant to.
      reports_.warn(last_colour_line_,
                    printed("colour block ends after %d of %d lines: the slots after it take "
                            "this line's value",
                            colour_lines_, kColourSlots));
    }
  }
  void page_line(long at, int slot) override {
    if (!loading_) return;
    page_lines_[slot] = text_.line_at(at);
    written_ = 0;
  }
  void page_dropped(int slot) override {
    if (loading_) reports_.warn(page_lines_[slot], "page has no choice: it is skipped");
  }
  void pages_cut(long at) override {
    if (!loading_) return;
    reports_.warn(text_.line_at(at), "tenth page: it and everything after it are not loaded");
    reports_.cut_after(text_.line_at(at));
  }
  void choice_slot(long at, int page, int choice) override {
    if (!loading_) return;
    slots_[page][choice] = text_.line_at(at);
    if (++written_ > kMaxChoices) {
      reports_.warn(text_.line_at(at), "tenth or later choice of its page: it replaces the ninth");
    }
  }
  void description_line(long at) override {
    if (loading_ && written_ == 0) {
      reports_.warn(text_.line_at(at),
                    "description above the page's first choice: it belongs to the first choice");
    }
  }
  void schedule_line(long at, const char* line) override {
    if (!loading_) return;
    if (written_ == 0) {
      reports_.warn(text_.line_at(at), "schedule line above the page's first choice: it belongs "
                                       "to the first choice");
    }
    check_schedule(line, text_.line_at(at), reports_);
  }
  void text_cut(long at, CutText what) override {
    if (!loading_) return;
    static constexpr std::tuple<CutText, const char*, int> kCuts[] = {
        {CutText::page_title, "page title", kPageTitleMax},
        {CutText::choice_title, "choice title", kChoiceTitleMax},
        {CutText::description, "description", kDescriptionMax}};
    for (const auto& [kind, name, max] : kCuts) {
      if (kind != what) continue;
      reports_.warn(text_.line_at(at), std::string(name) +
                                           printed(" longer than %d characters: it is cut to %d",
                                                   max, max));
    }
  }

  // The runner's walk through one choice.
  Walk take_walk() { return std::exchange(walk_, Walk{}); }

  void title_found(long at) override {
    if (walk_.body_line == 0) walk_.body_line = text_.line_at(at);
  }
  void body_line(long at, const char* piece) override {
    const int n = text_.line_at(at);
    walk_.reached.insert(n);
    if (piece[0] == ']' && !walk_.batch_lines.empty() && !prompt_told_) {
      walk_.prompts_after_batch.insert(n);
      prompt_told_ = true;
    }
  }
  void body_end(long at, char kind) override {
    const int n = text_.line_at(at);
    walk_.prompts_after_batch.erase(n);
    // A line that ends the body is read, not taken as what it is.
    if (std::strchr("~:!", kind) == nullptr && text_.start_of(n) == at) walk_.reached.erase(n);
  }
  void pick_item(long at, int index, const char* item) override {
    const int n = text_.line_at(at);
    if (index == 0) {
      list_ended_ = false;
      first_item_ = item;
    }
    if (index >= kPickItems) {
      reports_.warn(n, "pick item after the ninth of its list: it is not offered");
    } else if (!list_ended_ && item[0] == '\0') {
      list_ended_ = true;
      reports_.warn(n, "empty pick item: it and the items after it are not offered");
    } else if (!list_ended_ && std::strlen(item) > static_cast<size_t>(kPickItemMax)) {
      reports_.warn(n, printed("pick item longer than %d characters: it is cut to %d",
                               kPickItemMax, kPickItemMax));
    }
  }
  void answer_given(int answer, bool typed) override {
    walk_.typed[answer] = typed;
    walk_.picks[answer] = typed ? "" : first_item_;
  }
  void password_line(long at, std::string_view password) override {
    const int n = text_.line_at(at);
    std::string hash;
    if (is_password_hash(password)) {
      if (!platform::crypt_phrase("", std::string(password), hash)) {
        reports_.error(n, "password hash that this system's crypt cannot check: no answer "
                          "opens the choice");
      }
    } else if (password.substr(0, 3) == "$y$" || bcrypt_prefix(password)) {
      reports_.warn(n, "password starts like a hash but is not one: it is compared as clear text");
    } else {
      reports_.warn(n, "password in clear text: make a hash with kestro --hash-password");
    }
  }
  void batch_line(long at, long end) override {
    const int n = text_.line_at(at);
    const int last = text_.line_at(end - 1);
    for (int k = n; k <= last; ++k) walk_.reached.insert(k);
    std::string line = text_.between(at + 1, end);
    // "%" takes the character after it, a line end too, which joins the next line.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      if (line[i] != '%') continue;
      if (line[++i] == '\n') reports_.warn(n, "batch line ends in %: the next line is joined to it");
    }
    walk_.batch_lines.push_back({n, std::move(line)});
    prompt_told_ = false;
  }
  void nul_in_line(long at) override {
    walk_.refused = true;
    reports_.error(text_.line_at(at), "batch line holds a NUL character: the choice does not run");
  }
  void chain(long at) override {
    walk_.chain_line = text_.line_at(at);
    if (!walk_.batch_lines.empty()) {
      reports_.warn(walk_.chain_line,
                    "chain line after batch lines: the batch lines above it are not run");
    }
  }
  void launch_text(const std::string& text) override { walk_.batch = text; }

 private:
  const MenuText& text_;
  Reports& reports_;
  bool loading_ = true;
  int colour_lines_ = 0;
  int last_colour_line_ = 0;
  int esc_line_ = 1;
  int page_lines_[kMaxPages] = {};
  int written_ = 0;  // choice lines of the latest page, all of them
  int slots_[kMaxPages][kMaxChoices] = {};
  Walk walk_;
  bool prompt_told_ = false;
  bool list_ended_ = false;
  std::string first_item_;
};

// The menu's own records, which the check's loads and runs use, given back as they were.
class MenuRecordsKept {
 public:
  MenuRecordsKept()
      : model_(menu_model), name_(menu_file_name), last_page_(last_page),
        colours_loaded_(colours_loaded), encoding_(menu_file_encoding),
        listener_(walk_listener), file_open_(menu_file != nullptr) {
    std::memcpy(page_line_of_, page_line_of, sizeof page_line_of_);
  }
  ~MenuRecordsKept() {
    close_menu_file();
    menu_model = model_;
    set_menu_file_name(name_.c_str());
    // The menu file a load left open is open again, at its start as the load left it.
    if (file_open_) menu_file = platform::dos_fopen(menu_file_name, "r");
    last_page = last_page_;
    colours_loaded = colours_loaded_;
    menu_file_encoding = encoding_;
    walk_listener = listener_;
    std::memcpy(page_line_of, page_line_of_, sizeof page_line_of_);
  }
  MenuRecordsKept(const MenuRecordsKept&) = delete;
  MenuRecordsKept& operator=(const MenuRecordsKept&) = delete;

 private:
  MenuModel model_;
  std::string name_;
  int8_t last_page_;
  bool colours_loaded_;
  platform::TextEncoding encoding_;
  MenuWalkListener* listener_;
  bool file_open_;
  int page_line_of_[kMaxPages];
};

// A choice of the model and the line its title comes from.
struct ModelChoice {
  int page;
  int choice;
  int line;
};

// The body of a choice as its author wrote it: the lines below its choice line up to the next
// choice, page or end line.
int body_end(const MenuText& text, int choice_line) {
  int n = choice_line + 1;
  for (; n <= text.line_count(); ++n) {
    const char kind = kind_of(text.line(n));
    if (kind == ':' || kind == '~' || kind == '!') break;
  }
  return n;
}

// The kind of line the runner would act on, or nullptr.
const char* acted_on_kind(const std::string& line) {
  switch (kind_of(line)) {
    case ']': return "prompt";
    case '[': return line.size() > 1 && line[1] == '[' ? "pick item" : "field";
    case '%': return "password";
    case '\\': return "batch";
    case '>': return "chain";
    default: return nullptr;
  }
}

void check_reached(const MenuText& text, const ModelChoice& choice, const Walk& walk,
                   Reports& reports) {
  const int end = body_end(text, choice.line);
  for (int n = choice.line + 1; n < end; ++n) {
    const char* kind = acted_on_kind(platform::screen_text(text.line(n), menu_file_encoding));
    if (kind != nullptr && walk.reached.count(n) == 0) {
      reports.warn(n, std::string(kind) + " line not reached: the choice's body ends above it");
    }
  }
}

// Where the choice's last line leads: the menu again, a batch file, out on purpose, or nowhere.
void check_last_line(const std::string& path, const Walk& walk, Reports& reports) {
  const auto& [line, text] = walk.batch_lines.back();
  const LastLine last = judge_last_line(text);
  const bool moved = std::any_of(walk.batch_lines.begin(), walk.batch_lines.end(),
                                 [](const auto& b) { return changes_directory(b.second); });
  if (last.kind == LastLine::nothing) {
    reports.error(line, "last batch line does not start kestro again or hand over to a batch "
                        "file: the menu does not come back");
  } else if (last.kind == LastLine::menu && !last.file.empty() && !moved &&
             !file_readable(menu_neighbour(path, last.file, true))) {
    reports.error(line, printed("last batch line starts the menu with %s, which cannot be "
                                "read: the session ends there",
                                last.file));
  } else if (last.kind == LastLine::batch_file && !last.file.empty() && !moved &&
             !file_readable(menu_neighbour(path, last.file, false))) {
    reports.error(line, printed("last batch line hands over to %s, which is not there: the "
                                "menu does not come back",
                                last.file));
  }
}

// Where a typed answer goes in only when it is plain, or not at all.
void check_answer_places(const Walk& walk, Reports& reports) {
  for (const auto& [place, takes] : probe_answers(walk.batch_lines, walk.typed, walk.picks)) {
    const int number = place.answer + 1;
    if (takes == PlaceTakes::plain) {
      reports.warn(place.line, printed("%%%d takes only a plain answer here (letters, digits and "
                                       ". _ - / + , @ :): any other stops the choice",
                                       number));
    } else if (takes == PlaceTakes::numbers) {
      reports.warn(place.line, printed("%%%d takes only a number here: any other answer stops "
                                       "the choice",
                                       number));
    } else if (takes == PlaceTakes::none) {
      reports.error(place.line, printed("%%%d cannot go in here: whatever is typed stops the "
                                        "choice",
                                        number));
    }
  }
}

void check_choice(const std::string& path, const MenuText& text, const ModelChoice& choice,
                  const Walk& walk, const std::string& chained, Reports& reports) {
  if (walk.refused) return;
  if (walk.body_line != 0 && walk.body_line != choice.line) {
    reports.warn(choice.line, printed("the runner finds this choice's title first on line %d and "
                                      "runs the body there",
                                      walk.body_line));
  }
  for (int n : walk.prompts_after_batch) {
    reports.warn(n, "prompt line after a batch line: it is asked before any batch line runs");
  }
  if (walk.chain_line != 0) {
    if (!file_readable(menu_neighbour(path, chained, true))) {
      reports.error(walk.chain_line, printed("chain line names %s, which cannot be read: the "
                                             "session ends there",
                                             chained));
    }
  } else if (walk.batch_lines.empty()) {
    reports.error(choice.line,
                  "choice has no batch line and no chain line: the menu does not come back");
  } else {
    check_last_line(path, walk, reports);
    check_answer_places(walk, reports);
  }
  if (walk.body_line == choice.line) check_reached(text, choice, walk, reports);
}

// The model's choices, page by page, with the lines their titles come from.
std::vector<ModelChoice> model_choices(const Checker& checker) {
  std::vector<ModelChoice> choices;
  for (int p = 0; p <= last_page && p < kMaxPages; ++p) {
    for (int c = 0; c < kMaxChoices && menu_model.choice_title[p][c][0] != '\r'; ++c) {
      choices.push_back({p, c, checker.slot_line(p, c)});
    }
  }
  return choices;
}

// Loads the menu as the shell's first load does, with the checker listening.
void load_for_check(const char* path) {
  set_menu_file_name(path);
  load_menu("");
}

// The load the checker judges: the menu's first, the checker listening from now on.
void first_load(const char* path, Checker& checker) {
  walk_listener = &checker;
  colours_loaded = false;
  load_for_check(path);
  checker.loader_heard();
}

// Runs each choice with the checker standing in for the user; calls judge with each walk and
// the menu file a chain line switched to.
template <typename Judge>
void walk_choices(const char* path, Checker& checker, Judge judge) {
  for (const ModelChoice& choice : model_choices(checker)) {
    load_for_check(path);
    checker.take_walk();
    run_choice(static_cast<int8_t>(choice.page), static_cast<int8_t>(choice.choice));
    const std::string chained = menu_file_name;
    judge(choice, checker.take_walk(), chained);
  }
}

// A menu file that nothing but an end line follows: the add-a-page editor needs one.
void check_end_line(const MenuText& text, Reports& reports) {
  for (int n = text.line_count(); n >= 1; --n) {
    const char kind = kind_of(text.line(n));
    if (kind == '!') return;
    if (kind == '~') break;
  }
  reports.warn(std::max(1, text.line_count()),
               "no end line \"!\" after the last page: Alt-P cannot add a page after it");
}

}  // namespace

CheckOutcome check_menu_file(const char* path, std::vector<CheckReport>& reports) {
  reports.clear();
  const MenuText text(path);
  if (!text.readable()) return CheckOutcome::unreadable;
  Reports found;
  const MenuRecordsKept kept;
  Checker checker(text, found);
  first_load(path, checker);
  check_long_lines(text, found);
  if (last_page >= 0) check_end_line(text, found);
  if (!esc_allowed() && file_changeable(path)) {
    found.warn(checker.esc_line(), "menu is closed (Esc off) but its user may change its file: "
                                   "Alt-A, Alt-D and Alt-P can then open it");
  }
  walk_choices(path, checker,
               [&](const ModelChoice& choice, const Walk& walk, const std::string& chained) {
                 check_choice(path, text, choice, walk, chained, found);
               });
  reports = found.ordered();
  return reports.empty() ? CheckOutcome::clean : CheckOutcome::reported;
}

bool follow_menu_choices(const char* path, std::vector<FollowedChoice>& choices) {
  choices.clear();
  const MenuText text(path);
  if (!text.readable()) return false;
  Reports ignored;
  const MenuRecordsKept kept;
  Checker checker(text, ignored);
  first_load(path, checker);
  walk_choices(path, checker, [&](const ModelChoice& c, const Walk& walk, const std::string&) {
    choices.push_back({c.page, c.choice, c.line, walk.body_line, walk.batch,
                       walk.chain_line != 0, walk.refused});
  });
  return true;
}

}  // namespace kestro::menu
