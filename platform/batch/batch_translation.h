// kt.bat as the POSIX shell runs it: the DOS forms that the menu writes into its batch lines
// (echo off, cls, a drive change, cd with a backslash path, path=) become their shell
// equivalents, with their paths taken through the drive table; every other line stands as it is.
// Only a line that starts a command of its own is translated: a line inside quotes or a
// here-document is text.
#pragma once

#include <string>

#include "platform/dos/dos_files.h"

namespace kestro::platform {

// One line (without its line end). search_path is the PATH the line sees; a path= line puts its
// directories in front of it and the result is what later lines see.
std::string translate_batch_line(const std::string& line, const DriveTable& drives,
                                 std::string& search_path);

// How a batch is run.
struct BatchRun {
  // A closed batch (the menu's Esc switched off) cannot be left from the keyboard: Ctrl-C and
  // Ctrl-\ stop the program that runs but not the batch, Ctrl-Z stops nothing, and its last
  // command, which brings the menu back, starts with those keys ignored.
  bool closed = false;
  // This program, which a line naming a batch file hands over to so that it runs that file in
  // the shell's place (empty: such a line stands as it is).
  std::string program;
};

// The environment of the program started to run a batch file that a batch line named.
inline constexpr const char* kChainedBatch = "KESTRO_CHAINED_BATCH";
inline constexpr const char* kClosedBatch = "KESTRO_CLOSED_BATCH";

// A whole batch file's text, line by line; CR LF and LF line ends alike, a Ctrl-Z ends it.
// As on DOS, a line whose command is a batch file (NAME.BAT, any case) hands over to it for
// good, and the batch's last line, when it runs a program, runs it in the shell's place
// (exec), so that a menu that starts itself again does not leave a shell behind each time.
std::string translate_batch(const std::string& contents, const DriveTable& drives,
                            std::string search_path, const BatchRun& run = {});

}  // namespace kestro::platform
