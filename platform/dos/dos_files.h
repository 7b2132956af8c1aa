// DOS file services over POSIX: text files, delete, rename and directory search.
//
// The core keeps DOS paths (drive letter, colon, backslashes); the drive table maps each drive
// letter to a host directory (C: is "/" by default, KESTRO_DRIVES maps others, for example
// "C=/,D=/media/data"). A path with a drive letter or a leading backslash is taken from that
// drive's directory, any other path from the working directory. Text mode reads LF and CR LF
// alike and ends a file at Ctrl-Z; it writes LF.
//
// A file opened with "w" is the one way the system replaces a file, and it replaces the old
// contents only when it is closed: the new contents are written in full beside the old file,
// flushed and renamed over it in one step, so a failure or a kill leaves either the old or the
// new file, never a half-written one, and no temporary file. A file the user may not write
// cannot be opened with "w", just as the DOS create fails on it; a replaced file keeps its
// permission bits, owner and group as far as the user may give them. Where a rename would
// change what the user has (the file has other hard links, its owner could not stay, or its
// directory may not be written while the file may), the file is overwritten in place instead,
// once the room for the new contents is reserved, so that a full disk changes nothing. A
// symbolic link the user made for a document leads to the file replaced; kt.bat, and any link
// somebody else left, is replaced itself, never followed.
//
// Only a regular file is read or written: a directory, a pipe or a device is refused.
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
// name that cannot be a host path). Names are blind to letter case, as on DOS: where nothing has
// a name of the path as written, the entry of its directory whose name differs only in case is
// taken (the first in sorted order), component by component; a name nothing has is kept as
// written, which a new file then gets.
bool map_dos_path(const std::string& dos_path, std::string& host_path);
// The host path through the given table, the names as written.
bool map_dos_path(const std::string& dos_path, const DriveTable& drives, std::string& host_path);
// The host path with each name that nothing has as written replaced by the entry whose name
// differs only in letter case (relative to the working directory for a relative path).
std::string find_letter_case(const std::string& host);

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

// Removes the temporary files of replacements still being written: for the handlers of the
// signals that end the program (it calls only unlink), and at exit.
void remove_temporary_files();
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
