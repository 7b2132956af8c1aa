// Replacing a file whole, the one way the system changes a menu, settings or message file.
//
// A file opened with "w" is the one way the system replaces a file, and it replaces the old
// contents only when it is closed: the new contents are written in full beside the old file,
// flushed and renamed over it in one step, so a failure or a kill leaves either the old or the
// new file, never a half-written one, and no temporary file. A file the user may not write
// cannot be opened with "w", just as the DOS create fails on it; a replaced file keeps its
// permission bits, owner and group as far as the user may give them. Where a rename would
// change what the user has (the file has other hard links, its owner could not stay, or its
// directory may not be written while the file may), the file is overwritten in place instead,
// once the room for the new contents is reserved, so that a full disk changes nothing, and
// once the old bytes are in a journal that gives them back should the program be killed
// midway (platform/dos/replacement_journal.h). A symbolic link the user made for a document
// leads to the file replaced; a link somebody else left at a document is neither followed nor
// replaced: the write is refused. A link at kt.bat is replaced itself, never followed.
// Everything written beside a file is readable by its user alone until it takes the old one's
// place; kt.bat stays so.
#pragma once

#include <string>

namespace kestro::platform {

// Removes the temporary files of replacements still being written: for the handlers of the
// signals that end the program (it calls only unlink), and at exit.
void remove_temporary_files();

// The DOS error code of the last replacement of a document that was refused or failed since
// clear_replacement_failure (kDiskFull, kAccessDenied, kWriteFault...), 0 when none was.
int replacement_failure();
void clear_replacement_failure();
// The message that says a write failed: what was not written, and why ("the disk is full"...).
std::string could_not_be_written(const std::string& what, int error);

}  // namespace kestro::platform
