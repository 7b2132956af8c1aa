/*
 * Gives a fuzz target its own directory, a freshly reset program and child shells that run against
 * a deadline. The scratch path is fixed on first use, and the drive table, HOME and the children's
 * working directory all come from it. A target binds its machine, calls prepare_program, writes a
 * menu file, queues keys and then calls run_program. Shells, traced or not, go through
 * run_program_file, which gives each child a process group of its own so that it can be killed
 * together with what it started.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/dos/dos_files.h"
#include "platform/memory/memory_machine.h"
#include "platform/reset.h"
#include "toolkit/reset.h"
#include "menu/reset.h"
#include "shell/reset.h"
#include "shell/shell.h"
#include "shell/variant.h"

namespace kestro::fuzzing {

const std::string& scratch_folder() {
  static const std::string folder = [] {
    // mkdtemp overwrites the X's in place, so the template must be a writable array and not a
    // literal.
    char name[] = "/tmp/kestro-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name);
  }();
  return folder;
}

void empty_scratch_folder() {
  std::error_code ignored;
  // Each entry goes with all it contains, but the folder itself stays, because its path is cached
  // for the whole process. If it cannot be opened, the iterator starts at its end and nothing is
  // removed.
  for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::vector<std::string> scratch_files() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), ignored)) {
    // Subfolders are listed too, by bare name and in no particular order.
    names.push_back(entry.path().filename().string());
  }
  return names;
}

void write_file(const std::string& path, const std::string& contents) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

namespace {

// A folder beside the scratch folder, on the shells' PATH, for programs of the targets' own.
const std::string& program_folder() {
  static const std::string folder = [] {
    // The name is a sibling such as /tmp/kestro-fuzz-ab12cd-bin, so emptying the scratch folder
    // leaves the programs alone and scratch_files does not list them.
    const std::string name = scratch_folder() + "-bin";
    std::error_code ignored;
    std::filesystem::create_directory(name, ignored);
    return name;
  }();
  return folder;
}

bool run_program_file(const char* program, char* const argv[], int timeout_ms);

}  // namespace

const std::string& marker_program() {
  static const std::string path = [] {
    const std::string name = program_folder() + "/kestro-injected";
    write_file(name, "#!/bin/sh\nexit 0\n");
    // fopen creates files without execute permission, and the shells could not start the program
    // without it.
    if (chmod(name.c_str(), 0755) != 0) std::abort();
    return name;
  }();
  return path;
}

bool run_shell(const char* shell, const std::string& script, int timeout_ms) {
  // posix_spawn does no PATH search, so shell has to be a path such as /bin/sh.
  char* const argv[] = {const_cast<char*>(shell), const_cast<char*>(script.c_str()), nullptr};
  return run_program_file(shell, argv, timeout_ms);
}

bool run_traced_shell(const char* shell, const std::string& script, int timeout_ms,
                      const std::string& trace) {
  static const char* const kTracer = "/usr/bin/strace";
  if (access(kTracer, X_OK) != 0) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "%s is missing: the shells run without a trace\n", kTracer);
    told = true;
    run_shell(shell, script, timeout_ms);
    return false;
  }
  const char* const argv[] = {kTracer, "-f", "-qq", "-e", "trace=execve", "-e", "signal=none",
                              "-o", trace.c_str(), shell, script.c_str(), nullptr};
  // The time limit covers strace and the shell together. The result is dropped: true from here
  // means that the run was traced, even if the deadline cut it short.
  run_program_file(kTracer, const_cast<char* const*>(argv), timeout_ms);
  return true;
}

namespace {

bool run_program_file(const char* program, char* const argv[], int timeout_ms) {
  // posix_spawn rather than fork: a sanitized process with a large address space forks slowly.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they were added, in the child only; the fuzzer's own working
  // directory does not change.
  posix_spawn_file_actions_addchdir_np(&actions, scratch_folder().c_str());
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id is its own pid. Without this,
  // kill(-child) would find no such group.
  posix_spawnattr_setpgroup(&attributes, 0);
  const std::string home = "HOME=" + scratch_folder();
  const std::string path = "PATH=/usr/bin:/bin:" + program_folder();
  // The child sees these three variables and nothing of the fuzzer's own environment.
  char* const env[] = {const_cast<char*>(path.c_str()), const_cast<char*>(home.c_str()),
                       const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};
  pid_t child = 0;
  // A machine busy with other workers may lack a process or memory for a moment: that is no
  // finding, and the shell is started again.
  int failed = 0;
  // At most 100 tries, 50 ms apart, so about 5 seconds of shortage pass before the abort.
  // posix_spawn returns the error number itself, hence failed and not errno.
  for (int attempt = 0; attempt < 100; ++attempt) {
    failed = posix_spawn(&child, program, &actions, &attributes, argv, env);
    if (failed != EAGAIN && failed != ENOMEM) break;
    const timespec wait{0, 50'000'000};
    nanosleep(&wait, nullptr);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    std::fprintf(stderr, "%s could not be started: %s\n", program, std::strerror(failed));
    std::abort();
  }
  // A deadline on the clock: on a busy machine each short pause lasts far longer than asked.
  const auto now_ms = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // For example, 12 s and 345,678,901 ns give 12345 ms.
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
  };
  const long long deadline = now_ms() + timeout_ms;
  const timespec pause{0, 200'000};
  while (now_ms() < deadline) {
    int status = 0;
    // With WNOHANG the call gives 0 while the child still runs. The exit status is not looked at:
    // true means only that the child ended in time.
    if (waitpid(child, &status, WNOHANG) == child) {
      kill(-child, SIGKILL);  // whatever it left running in the background
      return true;
    }
    nanosleep(&pause, nullptr);
  }
  kill(-child, SIGKILL);
  // This wait blocks until the killed child is reaped; otherwise each timeout would leave a zombie
  // behind.
  waitpid(child, nullptr, 0);
  return false;
}

}  // namespace

void prepare_program(bool kestro2) {
  empty_scratch_folder();
  platform::reset_platform();
  toolkit::reset_toolkit();
  menu::reset_menu();
  shell::reset_shell();
  // The variant and the drive table are set after the resets, so that no reset can undo them.
  if (kestro2) shell::set_variant(shell::kestro2_variant);
  platform::DriveTable table;
  // Drives count from A as 0, so index 2 is C.
  table.drive_root[2] = scratch_folder();
  table.working_directory = scratch_folder();
  platform::set_drive_table(table);
  write_file(scratch_folder() + "/kestro.mcf", "05\n01\n00\n02\n");
}

void run_program(const char* menu_file) {
  std::string program = "kestro", file = menu_file;
  std::vector<char*> argv = {program.data(), file.data()};
  try {
    // Running out of keys and a program exit are both normal ends here. Any other exception passes
    // on to the caller.
    shell::shell_main(2, argv.data());
  } catch (const platform::ScriptEnd&) {
  } catch (const platform::ProgramExit&) {
  }
  menu::reset_menu();  // closes the menu file
}

}  // namespace kestro::fuzzing
