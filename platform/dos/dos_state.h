// The DOS services' globals in one record, which the program's start and each test put back
// with `= {}`: the file system calls they go through, the drive table, the last error and the
// reason a document's replacement failed. What a signal handler reads (the temporary files, a
// file being overwritten in place) and the locks this process holds stand apart: they follow
// the process's real files, which no reset can take back.
#pragma once

#include "platform/dos/drive_table.h"
#include "platform/dos/file_system.h"

namespace kestro::platform {

struct DosState {
  FileSystem file_system = posix_file_system();
  DriveTable drives = start_drive_table();
  int last_dos_error = 0;
  int replacement_failure = 0;
};

extern DosState dos_state;

}  // namespace kestro::platform
