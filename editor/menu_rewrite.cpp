#include "editor/menu_rewrite.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/file_mode.h"
#include "platform/dos/file_text.h"
#include "platform/dos/replacement_journal.h"
#include "menu/menu_model.h"

namespace kestro::editor {

namespace {

// A read that fails before the end of the file is not taken for its end: a short copy would
// lose the rest of the menu.
bool read_pieces(platform::DosFile* file, int piece_chars, std::vector<std::string>& pieces) {
  std::string piece;
  while (platform::read_piece(file, menu::menu_file_encoding, piece_chars, piece)) {
    pieces.push_back(piece);
  }
  return !platform::dos_ferror(file);
}

bool write_all(platform::DosFile* file, const std::string& bytes) {
  return platform::dos_fwrite(bytes.data(), bytes.size(), file) == bytes.size();
}

// The file's bytes as they are on disk, whatever its line ends, and what they were read from.
bool read_bytes(const char* name, std::string& bytes, platform::FileSnapshot* snapshot = nullptr) {
  platform::DosFile* file = platform::dos_fopen(name, "rb");
  if (file == nullptr) return false;
  char chunk[4096];
  for (size_t n; (n = platform::dos_fread(chunk, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
  const bool whole = !platform::dos_ferror(file);
  if (snapshot != nullptr) *snapshot = platform::dos_fsnapshot(file);
  platform::dos_fclose(file);
  return whole;
}

// Writes bytes as the whole of the named file, replacing it in one step.
bool write_file(const char* name, const std::string& bytes) {
  platform::DosFile* file = platform::dos_fopen(name, "w");
  if (file == nullptr) return false;
  if (!write_all(file, bytes)) {
    platform::dos_fdiscard(file);
    return false;
  }
  return platform::dos_fclose(file) == 0;
}

// Text as a file written with LF ends holds it: a line whose text ends in a carriage return gets
// one more, which reading the file takes for a CR LF's and drops.
std::string on_disk(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

bool ends_line(const std::string& piece) { return !piece.empty() && piece.back() == '\n'; }

}  // namespace

std::string NewContents::text() const {
  const size_t n = pieces_.size();
  // Which pieces go: all of a line goes when one of its pieces does.
  std::vector<bool> kept(n, true);
  for (size_t first = 0; first < n;) {
    size_t end = first;
    bool whole = true;
    do {
      whole = whole && end < decided_.size() && decided_[end];
    } while (!ends_line(pieces_[end++]) && end < n);
    for (size_t i = first; i < end; ++i) kept[i] = whole;
    first = end;
  }
  std::string out;
  size_t next_added = 0;
  for (size_t i = 0; i <= n; ++i) {
    const bool at_line_start = i == 0 || ends_line(pieces_[i - 1]);
    if (at_line_start || i == n) {
      for (; next_added < added_.size() && added_[next_added].before <= i; ++next_added) {
        if (!at_line_start && !out.empty() && out.back() != '\n') out += '\n';
        out += added_[next_added].lines;
      }
    }
    if (i < n && kept[i]) out += pieces_[i];
  }
  return out;
}

bool MenuRewrite::read(int piece_chars) {
  pieces_.clear();
  if (!lock_.acquire(menu::menu_file_name)) return false;
  // An edit another program left half done is put right before this one reads the file.
  platform::recover_replacements(menu::menu_file_name);
  platform::DosFile* file = platform::dos_fopen(menu::menu_file_name, "r");
  if (file == nullptr) return false;
  const bool whole = read_pieces(file, piece_chars, pieces_);
  platform::dos_fclose(file);
  if (!whole) {
    pieces_.clear();
    return false;
  }
  // What follows a Ctrl-Z is no part of the menu, and the reading above ends there; the new
  // file keeps it as it is all the same.
  std::string bytes;
  if (!read_bytes(menu::menu_file_name, bytes, &read_from_)) {
    pieces_.clear();
    return false;
  }
  const size_t end_mark = bytes.find('\x1A');
  tail_ = end_mark == std::string::npos ? std::string() : bytes.substr(end_mark);
  // What is written in goes in the encoding the file now has.
  platform::Utf8Check utf8;
  for (const std::string& piece : pieces_) utf8.add(piece);
  encoding_ = utf8.valid() ? platform::TextEncoding::utf8 : platform::TextEncoding::cp437;
  return true;
}

std::string MenuRewrite::shown(const std::string& piece) {
  return platform::screen_text(piece, menu::menu_file_encoding);
}

std::string MenuRewrite::typed_text(const std::string& text) const {
  return platform::file_text(text, encoding_);
}

bool MenuRewrite::replace(const std::string& contents, const std::string& backup_name) {
  platform::DosFile* file = platform::dos_fopen(menu::menu_file_name, "w");
  if (file == nullptr) return false;
  if (!write_all(file, on_disk(contents)) || !write_all(file, tail_)) {
    platform::dos_fdiscard(file);
    return false;
  }
  if (!backup_name.empty()) {
    // The backup is the old file byte for byte; one that cannot be made does not stop the change.
    std::string old_bytes;
    if (read_bytes(menu::menu_file_name, old_bytes) && write_file(backup_name.c_str(), old_bytes)) {
      platform::copy_permission_bits(menu::menu_file_name, backup_name.c_str());
    }
  }
  return platform::dos_fclose(file) == 0;
}

MenuEdit edit_menu_file(const platform::FileSnapshot& seen, int piece_chars,
                        const std::function<std::string(MenuRewrite&)>& make,
                        const std::string& backup_name) {
  MenuRewrite rewrite;
  platform::clear_replacement_failure();
  if (!rewrite.read(piece_chars)) {
    const int error = platform::dos_last_error();
    return {EditResult::failed, error != 0 ? error : platform::kAccessDenied};
  }
  // The user chose on what the menu showed: a file changed since is not the one they saw.
  if (!seen.known || !(rewrite.read_from() == seen)) return {EditResult::stale, 0};
  if (rewrite.replace(make(rewrite), backup_name)) return {EditResult::written, 0};
  const int error = platform::replacement_failure();
  return {EditResult::failed, error != 0 ? error : platform::kAccessDenied};
}

int shown_page_line(int page) {
  return page >= 0 && page < menu::kMaxPages ? menu::page_line_of[page] : page;
}

}  // namespace kestro::editor
