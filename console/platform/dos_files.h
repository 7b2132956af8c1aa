// DOS file services over POSIX: text files, delete, rename and directory search.
//
// The core keeps DOS paths (drive letter, colon, backslashes); the drive table maps each drive
// letter to a host directory (C: is "/" by default, KESTRO_DRIVES maps others, for example
// "C=/,D=/media/data"). A path with a drive letter or a leading backslash is taken from that
// drive's directory, any other path from the working directory. Text mode reads LF and CR LF
// alike and ends a file at Ctrl-Z; it writes LF.
//
// A file opened with "w" replaces its old contents only when it is closed: the new contents are
// written beside it and renamed over it in one step, so a failure or a kill leaves either the old
// or the new file, never a half-written one. A file the user may not write cannot be opened
// with "w", just as the DOS create fails on it; a replaced file keeps its permission bits; a
// symbolic link left under the name is replaced, never followed.
#pragma once

#include <cstdint>
#include <string>

namespace kestro::platform {

// DOS error codes, as the file services report them.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotSameDevice = 17;
inline constexpr int kNoMoreFiles = 18;

// Attribute bits of a directory entry.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// Where DOS paths lead on the host.
struct DriveTable {
  std::string drive_root[26];   // host directory of A: ... Z:, empty when not mapped
  int current_drive = 2;        // 0 = A:, 2 = C:
  std::string working_directory;  // host directory of relative paths; empty: the process's own
};

// Reads KESTRO_DRIVES (C: = "/" unless it says otherwise) into the table the services use.
void configure_drives_from_environment();
void set_drive_table(const DriveTable& table);
const DriveTable& drive_table();

// The host path of a DOS path; false when it cannot be mapped (a drive that is not mapped, a
// name that cannot be a host path).
bool map_dos_path(const std::string& dos_path, std::string& host_path);
// The same through the given table.
bool map_dos_path(const std::string& dos_path, const DriveTable& drives, std::string& host_path);

// An open text file: a handle of the file services, opened by dos_fopen and ended by dos_fclose.
struct DosFile;

// mode "r" (read), "r+" (read and write an existing file), "w" (create anew, see above).
// Returns nullptr on failure and sets dos_last_error.
DosFile* dos_fopen(const char* dos_path, const char* mode);
// Flushes and closes; for "w" puts the new contents in place. 0, or -1 when that failed.
int dos_fclose(DosFile* file);
// The C library's line read: at most size - 1 characters, up to and including a newline;
// nullptr at the end of the file (the buffer then keeps what it held).
char* dos_fgets(char* buffer, int size, DosFile* file);
int dos_fgetc(DosFile* file);  // a character, or -1 at the end of the file
int dos_fputs(const char* text, DosFile* file);  // -1 on a write error
int dos_fputc(int ch, DosFile* file);
long dos_ftell(DosFile* file);
int dos_fseek(DosFile* file, long offset, int origin);  // origin 0 start, 1 current, 2 end
void dos_rewind(DosFile* file);
bool dos_feof(DosFile* file);

int dos_last_error();
int dos_remove(const char* dos_path);                      // 0 or a DOS error code
int dos_rename(const char* old_path, const char* new_path);  // 0 or a DOS error code
// Opens the file for reading and closes it again: 0, or the DOS error code.
int dos_test_open(const char* dos_path);

// The find record that find-first and find-next fill (the disk transfer area's entry).
struct FindRecord {
  uint8_t attribute = 0;
  char name[256] = {};  // the host name as listed (POSIX names run past DOS's 8 + 1 + 3)
  // Internal state of the search.
  void* search = nullptr;
};

// find-first: entries of the directory named by pattern (a path ending in \*.* or a name
// pattern), sorted by name; with kAttrDirectory in mask directories are listed as well as
// files. 0, or a DOS error code (kNoMoreFiles, kPathNotFound...).
int dos_find_first(const char* pattern, uint8_t mask, FindRecord& record);
int dos_find_next(FindRecord& record);
void dos_find_close(FindRecord& record);  // ends a search early

}  // namespace kestro::platform
