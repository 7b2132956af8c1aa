// DOS file services over POSIX: text files, delete, rename, and (through the headers included
// here) the drive table and directory search. Text mode reads LF and CR LF alike and ends a
// file at Ctrl-Z; it writes LF.
//
// A file opened with "w" replaces the old one whole (platform/dos/file_replacement.h).
//
// Only a regular file is read or written: a directory, a pipe or a device is refused.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dir_search.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/file_replacement.h"

namespace kestro::platform {

// DOS error codes, as the file services report them.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotSameDevice = 17;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kWriteFault = 29;  // the disk failed to write (an I/O error)
inline constexpr int kDiskFull = 39;    // no room left on the disk, or over the user's quota

// Attribute bits of a directory entry.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// An open text file: a handle of the file services, opened by dos_fopen and ended by dos_fclose.
struct DosFile;

// What a file is to its user, for "w": a document of theirs (a menu, settings or message
// file), which a link of theirs may lead to and which reaches the disk before it replaces the
// old one; or kt.bat, which lives for one run and is never written through a link.
enum class FileRole { document, launch };

// mode "r" (read in text mode), "rb" (read every byte as it is), "r+" (read and write an
// existing file), "w" (replace, see above). Returns nullptr on failure and sets dos_last_error.
DosFile* dos_fopen(const char* dos_path, const char* mode, FileRole role = FileRole::document);
// Flushes and closes; for "w" puts the new contents in place. 0, or -1 when that failed.
int dos_fclose(DosFile* file);
// Closes a "w" file without putting anything in place: the old file stays as it was.
void dos_fdiscard(DosFile* file);
// The C library's line read: at most size - 1 characters, up to and including a newline;
// nullptr at the end of the file (the buffer then keeps what it held).
char* dos_fgets(char* buffer, int size, DosFile* file);
// The same line read, appended to bytes with any NUL bytes kept: at most max characters, up to
// and including a newline. The number appended; 0 at the end of the file.
size_t dos_fgets(std::string& bytes, size_t max, DosFile* file);
int dos_fgetc(DosFile* file);  // a character, or -1 at the end of the file
size_t dos_fread(void* buffer, size_t size, DosFile* file);  // characters read
size_t dos_fwrite(const void* data, size_t size, DosFile* file);  // characters written
int dos_fputs(const char* text, DosFile* file);  // -1 on a write error
int dos_fputc(int ch, DosFile* file);
long dos_ftell(DosFile* file);
int dos_fseek(DosFile* file, long offset, int origin);  // origin 0 start, 1 current, 2 end
void dos_rewind(DosFile* file);
bool dos_feof(DosFile* file);
// A read or a seek of the file failed: it ends there, and what was read may be cut short.
bool dos_ferror(DosFile* file);

int dos_last_error();

// What an open file held when it was opened: its size, its time of change and a hash of its
// bytes. Not known when the file has changed since (or it is no file opened for reading).
struct FileSnapshot {
  bool known = false;
  long long size = 0;
  long long modified_ns = 0;
  unsigned long long hash = 0;
  bool operator==(const FileSnapshot&) const = default;
};
FileSnapshot dos_fsnapshot(DosFile* file);

int dos_remove(const char* dos_path);                      // 0 or a DOS error code
int dos_rename(const char* old_path, const char* new_path);  // 0 or a DOS error code
// Opens the file for reading and closes it again: 0, or the DOS error code.
int dos_test_open(const char* dos_path);
// The user may run the file: a regular file with a permission to execute it for them.
bool dos_may_execute(const char* dos_path);
// The user could change the file by hand, so the editors may: the name leads to a regular file
// the user may write, through no symbolic link but the user's own.
bool dos_may_change(const char* dos_path);

}  // namespace kestro::platform
