// The open file behind a DosFile handle, shared by the text streams and the replacement of a
// file whole.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/dos/dos_files.h"

namespace kestro::platform {

constexpr size_t kBufferSize = 4096;

// An open file: a descriptor with a buffer of its own. A replacement ("w") is written in full
// before anything of the old file changes.
struct DosFile {
  int fd = -1;
  bool text = true;     // CR LF reads as LF and a Ctrl-Z ends the file
  bool writes = false;  // "r+": writes go to the file at the current position
  bool at_end = false;  // a Ctrl-Z was read: the file ends there
  bool failed = false;  // a read or a seek failed: what follows cannot be trusted
  // Reading: buffer[next, filled) are the bytes at file offsets from buffer_start + next on.
  char buffer[kBufferSize];
  size_t next = 0, filled = 0;
  off_t buffer_start = 0;
  struct stat opened{};     // the file as it was when it was opened for reading
  // Replacing.
  bool replacing = false;
  bool in_place = false;    // the new contents overwrite the file itself (see dos_fopen)
  bool write_failed = false;
  int error = 0;            // the DOS error code of the write that failed
  FileRole role = FileRole::document;
  std::string target;       // the host file that gets the new contents
  std::string temp_path;
  int temp_slot = -1;
  bool keep = false;        // an existing file is replaced: its mode, owner and group stay
  mode_t mode = 0;
  std::string contents;     // what an overwrite in place will write; pending writes otherwise
};

// The hidden files being written, which every way out of the program removes: a slot, or -1
// when none is free.
int remember_temporary(const std::string& path);
void forget_temporary(int slot);

// "w": the handle of a replacement of the file at host (see dos_fopen), or nullptr with
// last_dos_error set.
DosFile* open_replacement(const std::string& host, FileRole role);
// Writes what is pending of a replacement's new contents to its file beside the old one.
bool flush_pending(DosFile* file);
// Puts the new contents in place; false when the old file stays.
bool close_replacement(DosFile* file);
// Leaves the old file as it was and removes what was written beside it.
void discard_replacement(DosFile* file);

}  // namespace kestro::platform
