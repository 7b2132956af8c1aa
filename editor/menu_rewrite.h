// One change of the menu definition file, from reading it to putting its new contents in place.
//
// The file is read as it stands once the lock is held, not as the menu was loaded (another
// program may have changed it since), and the lock is held until the new contents have replaced
// it in one step. A file that cannot be replaced (one the user may not write) stays as it is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_text.h"

namespace kestro::editor {

// The new contents of the menu file, made by walking the old file's pieces in order: each is kept
// or dropped, and new lines go in between them. The file's own lines stay whole: a line whose
// piece is dropped goes all of it, and new lines that would fall inside a line (after a piece
// that does not end it) go in after the line's end.
class NewContents {
 public:
  explicit NewContents(const std::vector<std::string>& pieces) : pieces_(pieces) {}
  // The next piece; those never kept are dropped.
  void keep() { decided_.push_back(true); }
  void drop() { decided_.push_back(false); }
  // Lines, each with its line end, that go in before the pieces not yet kept or dropped.
  void add(const std::string& lines) { added_.push_back({decided_.size(), lines}); }
  std::string text() const;

 private:
  struct Added {
    size_t before;  // the piece they go in front of
    std::string lines;
  };
  const std::vector<std::string>& pieces_;
  std::vector<bool> decided_;  // kept, for the pieces walked so far
  std::vector<Added> added_;
};

// Which page line of the file (counted from 0) holds the page the user sees: a page line that the
// loader passed over for want of a choice is no page on the screen, so an edit of page 2 must not
// land on the page line before it.
int shown_page_line(int page);

class MenuRewrite {
 public:
  // Waits for the lock and reads the menu file whole, in the pieces that line reads of at most
  // piece_chars characters give (a longer line comes as several pieces, each judged by its own
  // first character), its characters counted as the loaded menu counted them. The pieces hold
  // the file's bytes, to be copied as they are. False when the file cannot be locked or read:
  // nothing changes then.
  bool read(int piece_chars);
  const std::vector<std::string>& pieces() const { return pieces_; }

  // A piece's text as the loaded menu shows it (code page 437), to be compared with its titles.
  static std::string shown(const std::string& piece);

  // A text typed on the keyboard (code page 437) as it goes into this file: UTF-8 into a file
  // that is UTF-8, code page 437 into a DOS file, so that the file keeps one encoding.
  std::string typed_text(const std::string& text) const;

  // Puts contents, and whatever the file held from a Ctrl-Z on, in place of the menu file. With
  // a backup name, a copy of the old file goes there first, so that no moment passes without a
  // menu file. False when nothing changed.
  bool replace(const std::string& contents, const std::string& backup_name = {});

  // The file as read, to be compared with the one the menu was loaded from.
  const platform::FileSnapshot& read_from() const { return read_from_; }

 private:
  platform::FileSnapshot read_from_;
  platform::FileLock lock_;
  std::vector<std::string> pieces_;
  std::string tail_;  // the file from its Ctrl-Z on, which reading it as text does not give
  platform::TextEncoding encoding_ = platform::TextEncoding::utf8;
};

enum class EditResult {
  written,  // the new contents are in place
  stale,    // the file is no longer the one the menu showed: nothing was written
  failed,   // the file could not be read or written: it stays as it was
};
struct MenuEdit {
  EditResult result;
  int error;  // for failed, the DOS error code of the refusal or the failure
};

// One edit of the menu file under its lock: the file is read, compared with seen (the file as
// the menu loaded it), and, when it is still that file, replaced by what make gives.
MenuEdit edit_menu_file(const platform::FileSnapshot& seen, int piece_chars,
                        const std::function<std::string(MenuRewrite&)>& make,
                        const std::string& backup_name = {});

}  // namespace kestro::editor
