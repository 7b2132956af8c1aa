// What the fuzz targets share: a scratch folder of their own, and shells run in it with a
// limit on their time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::fuzzing {

// A folder that lives as long as the process, created on first use.
const std::string& scratch_folder();

// Removes everything in the scratch folder.
void empty_scratch_folder();

// Names of the files in the scratch folder.
std::vector<std::string> scratch_files();

// Runs shell on script (a file in the scratch folder) there, with no input and its output
// thrown away; killed, with all it started, after timeout_ms. False when it had to be killed.
bool run_shell(const char* shell, const std::string& script, int timeout_ms);

// Runs shell on script as run_shell does, under strace, which writes into the file trace every
// execve of the shell and of everything it starts. False, after a plain run, where strace is
// missing.
bool run_traced_shell(const char* shell, const std::string& script, int timeout_ms,
                      const std::string& trace);

// A program on the shells' PATH, kestro-injected, that does nothing: a trace that shows it run
// shows that a command ran which no file tells of.
const std::string& marker_program();

void write_file(const std::string& path, const std::string& contents);

// A program starting afresh on the bound machine, kestro2 when asked, with drive C: and the
// current directory in an empty scratch folder that holds a settings file of its own.
void prepare_program(bool kestro2);

// Runs the program on the named menu file in the scratch folder until its keys run out or it
// ends, then closes the menu file.
void run_program(const char* menu_file);

}  // namespace kestro::fuzzing
