#include "menu/menu_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "platform/pc/cp437.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"
#include "platform/host_text.h"
#include "platform/password_hash.h"
#include "toolkit/strings.h"
#include "toolkit/video.h"
#include "menu/menu_loader.h"
#include "menu/menu_model.h"
#include "menu/password.h"

namespace kestro::menu {

namespace {

using platform::DosFile;

// The pieces the runner reads a line in: skipping to a page and searching for a title, a body
// line and a line of a prompt block, a password line.
constexpr int kSearchPiece = 97;
constexpr int kBodyPiece = 98;
constexpr int kPasswordPiece = 97;
constexpr int kPickItemMax = 49;  // an answer's 49 characters
constexpr int kPickItems = 9;
constexpr int kColourSlots = 11;

std::string printed(const char* format, int a, int b = 0, int c = 0, int d = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// The reports of one check, each said once, ordered by line in the end.
class Reports {
 public:
  void add(int line, std::string message) {
    if (said_.insert({line, message}).second) list_.push_back({line, std::move(message)});
  }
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
// read anywhere can be told its line.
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
    // The file is read as the loader reads it: UTF-8 when every line is.
    const bool utf8 = std::all_of(lines_.begin(), lines_.end(),
                                  [](const std::string& l) { return platform::valid_utf8(l); });
    encoding_ = utf8 ? platform::TextEncoding::utf8 : platform::TextEncoding::cp437;
    platform::dos_rewind(file_);
  }
  ~MenuText() {
    if (file_ != nullptr) platform::dos_fclose(file_);
  }
  MenuText(const MenuText&) = delete;
  MenuText& operator=(const MenuText&) = delete;

  bool readable() const { return file_ != nullptr; }
  DosFile* file() const { return file_; }
  platform::TextEncoding encoding() const { return encoding_; }
  int line_count() const { return static_cast<int>(lines_.size()); }
  // Line n (from 1) without its newline.
  const std::string& line(int n) const { return lines_[n - 1]; }
  // The line that a read starting at pos reads (from 1).
  int line_at(long pos) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return std::max(1, static_cast<int>(after - starts_.begin()));
  }
  long start_of(int n) const { return starts_[n - 1]; }

 private:
  DosFile* file_;
  platform::TextEncoding encoding_ = platform::TextEncoding::utf8;
  std::vector<long> starts_;
  std::vector<std::string> lines_;
};

// A choice as the loader puts it into the model: the line its title comes from.
struct ModelChoice {
  int page = 0;
  int choice = 0;
  int line = 0;  // 0: the slot holds no choice
  std::string title;
};

char kind_of(const std::string& line) { return line.empty() ? '\0' : line[0]; }

// The loader's reading.

// The colour section: every line before the first page line but comments.
void check_colours(const MenuText& text, Reports& reports) {
  DosFile* file = text.file();
  platform::dos_rewind(file);
  char line[kMenuLineLimit + 1];
  int colour_lines = 0;
  int last_colour_line = 0;
  for (;;) {
    const int at = text.line_at(platform::dos_ftell(file));
    if (!read_menu_line(file, text.encoding(), line)) {
      reports.add(1, "no page line: the menu has no page");
      return;
    }
    if (line[0] == '~') {
      // A single colour line gives every slot its value, as a block of one is meant to, and a
      // menu without colour lines has the colours of the example menu.
      if (colour_lines > 1 && colour_lines < kColourSlots) {
        reports.add(last_colour_line,
                    printed("colour block ends after %d of 11 lines: the slots after it take "
                            "this line's value",
                            colour_lines));
      }
      return;
    }
    if (line[0] == ',') continue;
    ++colour_lines;
    last_colour_line = at;
    if (colour_lines > kColourSlots) {
      reports.add(at, "colour line after the eleventh: it changes nothing");
      continue;
    }
    toolkit::parse_hex_byte(line);
    if (std::strlen(line) == 2 && toolkit::tk_status == 0) continue;
    char digits[4];
    toolkit::copy_substring(line, digits, 0, 3);
    reports.add(at, printed("colour line is not two hexadecimal digits: it reads as %02X",
                            toolkit::parse_hex_byte(digits)));
  }
}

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
  const std::string reading =
      printed("@%d %02d:%02d:%02d", entry.weekday, entry.hour, entry.minute, entry.second);
  if (entry.weekday > 7 || entry.hour > 23 || entry.minute > 59 || entry.second > 59) {
    reports.add(at, "schedule line never matches: it reads as " + reading);
    return;
  }
  if (!schedule_field_as_written(line, 1, 1) || !schedule_field_as_written(line, 3, 2) ||
      !schedule_field_as_written(line, 6, 2) || !schedule_field_as_written(line, 9, 2)) {
    reports.add(at, "schedule line is not in the form @D HH:MM:SS: it reads as " + reading);
  }
}

// The pages, choices, descriptions and schedules, counted as the loader counts them; gives the
// choices of the model.
std::vector<ModelChoice> check_pages(const MenuText& text, Reports& reports) {
  DosFile* file = text.file();
  platform::dos_rewind(file);
  char line[kMenuLineLimit + 1];
  ModelChoice slots[kMaxPages][kMaxChoices];
  int page_line[kMaxPages] = {};
  int pages = 0;    // page slots filled
  int choices = 0;  // choice slots of the latest page, at most 9
  int written = 0;  // choice lines of the latest page, all of them
  int latest = 0;
  auto drop_page = [&](int page) {
    reports.add(page_line[page], "page has no choice: it is skipped");
  };
  for (;;) {
    const int at = text.line_at(platform::dos_ftell(file));
    if (!read_menu_line(file, text.encoding(), line)) break;
    const size_t length = std::strlen(line);
    const char kind = line[0];
    if (kind == '~') {
      if (pages > 0 && choices == 0) drop_page(--pages);
      if (pages >= kMaxPages) {
        reports.add(at, "tenth page: it and everything after it are not loaded");
        reports.cut_after(at);
        break;
      }
      if (length - 1 > kPageTitleMax) {
        reports.add(at, "page title longer than 61 characters: it is cut to 61");
      }
      page_line[pages++] = at;
      choices = written = latest = 0;
    } else if (pages == 0) {
      // Lines above the first page line are the colour section's.
    } else if (kind == ':') {
      latest = choices;
      if (++written > kMaxChoices) {
        reports.add(at, "tenth or later choice of its page: it replaces the ninth");
      }
      if (length - 1 > kChoiceTitleMax) {
        reports.add(at, "choice title longer than 52 characters: it is cut to 52");
      }
      char title[kChoiceTitleMax + 1];
      toolkit::copy_substring(line, title, 1, kChoiceTitleMax);
      slots[pages - 1][latest] = {pages - 1, latest, at, title};
      if (++choices > kMaxChoices - 1) choices = kMaxChoices - 1;
    } else if (kind == '?') {
      if (written == 0) {
        reports.add(at, "description above the page's first choice: it belongs to the first "
                        "choice");
      }
      if (length - 1 > kDescriptionMax) {
        reports.add(at, "description longer than 70 characters: it is cut to 70");
      }
    } else if (kind == '@') {
      if (written == 0) {
        reports.add(at, "schedule line above the page's first choice: it belongs to the first "
                        "choice");
      }
      check_schedule(line, at, reports);
    }
  }
  if (choices == 0 && pages > 0) drop_page(--pages);

  std::vector<ModelChoice> model;
  for (int p = 0; p < pages; ++p) {
    for (int c = 0; c < kMaxChoices && slots[p][c].line != 0; ++c) model.push_back(slots[p][c]);
  }
  return model;
}

// A line longer than a read takes is read in pieces, each judged by its own first character.
// The runner reads a batch line whole, so only a piece that the loader or the runner's page
// count act on spoils one.
void check_long_lines(const MenuText& text, Reports& reports) {
  for (int n = 1; n <= text.line_count(); ++n) {
    const std::string line = platform::screen_text(text.line(n), text.encoding());
    if (line.size() <= static_cast<size_t>(kMenuLineLimit)) continue;
    bool spoils = kind_of(line) != '\\';
    for (size_t piece = kMenuLineLimit; !spoils && piece < line.size(); piece += kMenuLineLimit) {
      spoils = line[piece] != '\0' && std::strchr("~:?@", line[piece]) != nullptr;
    }
    if (spoils) {
      reports.add(n, "line longer than 97 characters: the rest is read as a line of its own");
    }
  }
}

// The runner's reading.

// Whether a batch line brings the menu back: it starts kestro or kestro2 (by any path), or it
// runs a batch file, which hands over for good and brings the menu back with its own last line.
bool brings_menu_back(std::string_view line) {
  std::vector<std::vector<std::string>> commands(1);
  std::string word;
  bool in_word = false;
  auto end_word = [&] {
    if (in_word) commands.back().push_back(word);
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'' || c == '"') {
      const size_t close = line.find(c, i + 1);
      const size_t stop = close == std::string_view::npos ? line.size() : close;
      word += line.substr(i + 1, stop - i - 1);
      in_word = true;
      i = stop;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      end_word();
    } else if (c != '\0' && std::strchr(";&|()\n", c) != nullptr) {
      end_word();
      commands.emplace_back();
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();

  auto batch_file = [](const std::string& w) {
    return w.size() > 4 && platform::lowered(w.substr(w.size() - 4)) == ".bat";
  };
  for (const auto& words : commands) {
    // Variable assignments, exec and command go before the program the command starts.
    auto before_program = [](const std::string& w) {
      const size_t eq = w.find('=');
      return (eq != std::string::npos && eq > 0 && w.find('/') > eq) || w == "exec" ||
             w == "command";
    };
    size_t i = 0;
    while (i < words.size() && before_program(words[i])) ++i;
    if (i == words.size()) continue;
    const std::string& program = words[i];
    const std::string name = program.substr(program.rfind('/') + 1);
    if (name == "kestro" || name == "kestro2" || batch_file(program)) return true;
    if (name == "sh" || name == "bash" || name == "dash") {
      for (size_t j = i + 1; j < words.size(); ++j) {
        if (!words[j].empty() && words[j][0] == '-') continue;
        if (batch_file(words[j])) return true;
        break;
      }
    }
  }
  return false;
}

// What running one choice reads.
struct Walk {
  int body_line = 0;  // where the title was found; 0: nowhere
  std::vector<int> batch_lines;
  std::string batch;
  std::string last_batch;
  int chain_line = 0;
  bool refused = false;  // a batch line holds a NUL: the choice does not run
  std::set<int> reached;  // lines the runner reads as part of the body
};

// The runner's walk through a choice's body, read from the file in the runner's pieces: the
// prompts answered, a pick list with its first item, the password right.
class RunnerWalk {
 public:
  RunnerWalk(const MenuText& text, Reports& reports)
      : text_(text), reports_(reports), file_(text.file()) {}

  Walk run(const ModelChoice& choice) {
    walk_ = Walk{};
    key_ = ":" + choice.title;
    platform::dos_rewind(file_);
    if (choice.page == 0) {
      read(kSearchPiece, false);
    } else {
      int pages_seen = 0;
      while (pages_seen <= choice.page && read(kSearchPiece, false)) {
        if (piece_[0] == '~') ++pages_seen;
      }
    }
    if (!search()) return walk_;
    walk_.body_line = line();
    follow_body();
    return walk_;
  }

 private:
  int line() const { return text_.line_at(position_); }

  // The next piece of at most limit characters; a piece of the body counts as reached.
  bool read(int limit, bool body) {
    position_ = platform::dos_ftell(file_);
    if (!platform::read_piece(file_, text_.encoding(), limit, bytes_)) {
      at_end_ = true;
      return false;
    }
    platform::screen_text(bytes_, text_.encoding(), piece_, sizeof piece_);
    at_end_ = false;
    if (body) walk_.reached.insert(line());
    return true;
  }

  bool search() {
    while (read(kSearchPiece, false)) {
      if (std::strstr(piece_, key_.c_str()) != nullptr) return true;
    }
    return false;
  }

  void follow_body() {
    for (;;) {
      if (!read(kBodyPiece, true)) return;
      char kind = piece_[0];
      if (kind == '~' || kind == ':' || kind == '!') return;
      if (kind == ',' || kind == '@' || kind == '?') continue;
      if (kind == ']') {
        prompts();
        if (at_end_) return;
        kind = piece_[0];
        if (kind == '%') {
          passwords();
          if (at_end_) return;
          kind = piece_[0];
        }
      } else if (kind == '%') {
        passwords();
        if (at_end_) return;
        kind = piece_[0];
      }
      if (kind == '>') {
        chain();
        return;
      }
      if (kind == '\\') {
        if (!batch_line()) return;
        continue;
      }
      // Any other line ends the body, unread as what it is; the runner searches on for the title
      // after it.
      if (text_.start_of(line()) == position_) walk_.reached.erase(line());
      if (!search()) return;
    }
  }

  void prompts() {
    while (read(kBodyPiece, true)) {
      if (piece_[0] == ']') continue;
      if (piece_[1] == '[') {
        pick_list();
        continue;
      }
      if (piece_[0] != '[') return;
    }
  }

  // The list's lines are read to the first that is none, which the prompt block reads again.
  void pick_list() {
    int count = 0;
    bool ended = false;
    do {
      char item[sizeof piece_];
      std::memcpy(item, piece_, sizeof item);
      toolkit::after_char(item, '[');
      toolkit::after_char(item, '[');
      toolkit::remove_char(item, '\n');
      if (count >= kPickItems) {
        reports_.add(line(), "pick item after the ninth of its list: it is not offered");
      } else if (!ended && item[0] == '\0') {
        ended = true;
        reports_.add(line(), "empty pick item: it and the items after it are not offered");
      } else if (!ended && std::strlen(item) > kPickItemMax) {
        reports_.add(line(), "pick item longer than 49 characters: it is cut to 49");
      }
      ++count;
    } while (read(kBodyPiece, true) && piece_[1] == '[');
    platform::dos_fseek(file_, position_, 0);
  }

  void passwords() {
    platform::dos_fseek(file_, position_, 0);
    while (read(kPasswordPiece, true) && piece_[0] == '%') {
      std::string password(bytes_.c_str() + 1);
      if (!password.empty() && password.back() == '\n') password.pop_back();
      std::string hash;
      if (is_password_hash(password)) {
        if (!platform::crypt_phrase("", password, hash)) {
          reports_.add(line(), "password hash that this system's crypt cannot check: no answer "
                               "opens the choice");
        }
      } else if (password.rfind("$y$", 0) == 0 || bcrypt_prefix(password)) {
        reports_.add(line(), "password starts like a hash but is not one: it is compared as "
                             "clear text");
      } else {
        reports_.add(line(), "password in clear text: make a hash with kestro --hash-password");
      }
    }
  }

  void chain() {
    walk_.chain_line = line();
    if (!walk_.batch_lines.empty()) {
      reports_.add(line(), "chain line after batch lines: the batch lines above it are not run");
    }
  }

  // The batch line read again character by character, as the runner writes it into kt.bat.
  bool batch_line() {
    const int at = line();
    platform::dos_fseek(file_, position_, 0);
    platform::dos_fgetc(file_);
    std::string text;
    bool joined = false;
    for (;;) {
      int c = platform::dos_fgetc(file_);
      if (c < 0 || c == '\n') break;
      if (c == '%') {
        const int next = platform::dos_fgetc(file_);
        text += '%';
        if (next < 0) break;
        if (next == '\n') joined = true;
        c = next;
      }
      if (c == 0) {
        walk_.refused = true;
        reports_.add(at, "batch line holds a NUL character: the choice does not run");
        return false;
      }
      text += static_cast<char>(c);
    }
    text += '\n';
    // The lines joined to it are read as part of it.
    const int last = text_.line_at(platform::dos_ftell(file_) - 1);
    for (int n = at; n <= last; ++n) walk_.reached.insert(n);
    if (joined) reports_.add(at, "batch line ends in %: the next line is joined to it");
    walk_.batch_lines.push_back(at);
    walk_.batch += text;
    walk_.last_batch = text;
    return true;
  }

  const MenuText& text_;
  Reports& reports_;
  DosFile* file_;
  char piece_[kBodyPiece + 2] = {};  // the piece as the screen shows it
  std::string bytes_;                 // the piece as the file holds it
  long position_ = 0;
  bool at_end_ = false;
  std::string key_;
  Walk walk_;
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

void check_choice(const MenuText& text, const ModelChoice& choice, const Walk& walk,
                  Reports& reports) {
  if (walk.refused) return;
  if (walk.body_line != 0 && walk.body_line != choice.line) {
    reports.add(choice.line, printed("the runner finds this choice's title first on line %d and "
                                     "runs the body there",
                                     walk.body_line));
  }
  if (walk.chain_line == 0) {
    if (walk.batch_lines.empty()) {
      reports.add(choice.line,
                  "choice has no batch line and no chain line: the menu does not come back");
    } else if (!brings_menu_back(walk.last_batch)) {
      reports.add(walk.batch_lines.back(),
                  "last batch line does not start kestro again or hand over to a batch file: "
                  "the menu does not come back");
    }
  }
  if (walk.body_line != choice.line) return;
  const int end = body_end(text, choice.line);
  for (int n = choice.line + 1; n < end; ++n) {
    const char* kind = acted_on_kind(platform::screen_text(text.line(n), text.encoding()));
    if (kind != nullptr && walk.reached.count(n) == 0) {
      reports.add(n, std::string(kind) + " line not reached: the choice's body ends above it");
    }
  }
}

}  // namespace

CheckOutcome check_menu_file(const char* path, std::vector<CheckReport>& reports) {
  reports.clear();
  const MenuText text(path);
  if (!text.readable()) return CheckOutcome::unreadable;
  Reports found;
  check_colours(text, found);
  const std::vector<ModelChoice> model = check_pages(text, found);
  check_long_lines(text, found);
  RunnerWalk runner(text, found);
  for (const ModelChoice& choice : model) check_choice(text, choice, runner.run(choice), found);
  reports = found.ordered();
  return reports.empty() ? CheckOutcome::clean : CheckOutcome::reported;
}

bool follow_menu_choices(const char* path, std::vector<FollowedChoice>& choices) {
  choices.clear();
  const MenuText text(path);
  if (!text.readable()) return false;
  Reports ignored;
  RunnerWalk runner(text, ignored);
  for (const ModelChoice& choice : check_pages(text, ignored)) {
    const Walk walk = runner.run(choice);
    choices.push_back({choice.page, choice.choice, choice.line, walk.body_line,
                       walk.refused ? "" : walk.batch, walk.chain_line != 0, walk.refused});
  }
  return true;
}

}  // namespace kestro::menu
