// Where DOS paths lead on the host: the drive table and the mapping of a DOS path through it.
//
// The core keeps DOS paths (drive letter, colon, backslashes); the drive table maps each drive
// letter to a host directory (C: is "/" by default, KESTRO_DRIVES maps others, for example
// "C=/,D=/media/data"). A path with a drive letter or a leading backslash is taken from that
// drive's directory, any other path from the working directory.
#pragma once

#include <string>

namespace kestro::platform {

struct DriveTable {
  std::string drive_root[26];   // host directory of A: ... Z:, empty when not mapped
  int current_drive = 2;        // 0 = A:, 2 = C:
  std::string working_directory;  // host directory of relative paths; empty: the process's own
};

// The table a start has before the environment is read: C: is "/".
DriveTable start_drive_table();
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

}  // namespace kestro::platform
