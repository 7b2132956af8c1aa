// What a replacement leaves should the program end in the middle of it, and the clearing up
// after it.
//
// Every hidden file of a replacement carries the number of the program that made it: the
// temporary file of new contents is named .NAME.kestro-PID-TAG beside NAME, and an overwrite in
// place first writes the old bytes to a journal (.NAME.kestro-journal beside NAME, or, where
// that directory may not be written, one under /var/tmp named by the file's device and inode),
// which begins with that number. The journal is flushed before the first byte of the file
// changes and removed only once the new contents are on the disk, so that a program killed at
// any moment leaves a journal that gives the old file back.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kestro::platform {

// The start of the names of the temporary files beside host, and the name of this program's.
std::string temporary_prefix(const std::string& host);
std::string temporary_name(const std::string& host, unsigned tag);

// The regular file a name leads to through the user's own symbolic links; false where it
// leads through anybody else's, which no replacement of a document follows.
bool document_target(const std::string& host, std::string& target);

// Writes the journal of target (whose status is st) holding old, flushed, and remembers it
// among the temporary files in slot (for forget_temporary once it is removed). False, with
// errno set, when it cannot be made; journal_path is then empty.
bool write_journal(const std::string& target, const struct stat& st, const std::string& old,
                   std::string& journal_path, int& slot);

// Under the lock of the file at host: gives the old file back from a journal whose program is
// gone, and removes the hidden temporary files beside it whose program is gone. With
// only_when_seen, nothing is locked unless something is there to clear (a read of the file).
void recover_replacements(const std::string& host, bool only_when_seen);

// The same, for the file a DOS path names: before an edit, and when a program starts.
void recover_replacements(const char* dos_path);

}  // namespace kestro::platform
