// One change of the menu definition file, from reading it to putting its new contents in place.
//
// The file is read as it stands once the lock is held, not as the menu was loaded (another
// program may have changed it since), and the lock is held until the new contents have replaced
// it in one step. A file that cannot be replaced (one the user may not write) stays as it is.
#pragma once

#include <string>
#include <vector>

#include "console/platform/file_lock.h"
#include "console/platform/file_text.h"

namespace kestro::editor {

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

 private:
  platform::FileLock lock_;
  std::vector<std::string> pieces_;
  std::string tail_;  // the file from its Ctrl-Z on, which reading it as text does not give
  platform::TextEncoding encoding_ = platform::TextEncoding::utf8;
};

}  // namespace kestro::editor
