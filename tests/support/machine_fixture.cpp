/*
 * Gives each test its own surroundings: a temporary directory, a memory machine and freshly reset
 * globals. The constructor fills test_drives before it calls use_machine, because the
 * reset_globals in there installs that table. A second use_machine in the same test therefore
 * keeps the directory as its drive. The destructor clears test_drives before its own reset, so the
 * directory about to be removed is not installed again.
 */
#include "support/machine_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/dos_files.h"
#include "platform/reset.h"
#include "toolkit/reset.h"
#include "menu/reset.h"
#include "shell/reset.h"

namespace kestro::testing {

namespace {
// The running test's drive C:, its own directory, which a reset within the test keeps.
std::optional<platform::DriveTable> test_drives;
}  // namespace

void reset_globals() {
  platform::reset_platform();
  toolkit::reset_toolkit();
  menu::reset_menu();
  shell::reset_shell();
  if (test_drives) platform::set_drive_table(*test_drives);
}

MachineTest::MachineTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestro-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real directory
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  dir_ = pattern;
  platform::DriveTable table;
  table.drive_root[2] = dir_.string();
  table.current_drive = 2;
  table.working_directory = dir_.string();
  test_drives = table;
  use_machine(false);
}

MachineTest::~MachineTest() {
  test_drives.reset();
  reset_globals();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void MachineTest::use_machine(bool monochrome) {
  // The old binding has to end here, since the next line destroys the machine it was made with.
  binding_.reset();
  machine_ = std::make_unique<platform::MemoryMachine>(monochrome);
  binding_.emplace(*machine_);
  reset_globals();
}

void MachineTest::use_variant(const shell::Variant& v) { shell::set_variant(v); }

void MachineTest::write_file(const std::string& name, const std::string& contents) const {
  std::ofstream out(dir_ / name, std::ios::binary);
  out << contents;
}

std::string MachineTest::read_file(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool MachineTest::file_exists(const std::string& name) const {
  // symlink_status does not follow a link, so a link whose target is gone still counts as
  // existing.
  return std::filesystem::exists(std::filesystem::symlink_status(dir_ / name));
}

int MachineTest::open_descriptors(const std::string& name) const {
  // canonical resolves links so that the path can equal the link targets under /proc/self/fd; it
  // throws when the file does not exist.
  const std::filesystem::path file = std::filesystem::canonical(dir_ / name);
  int count = 0;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(fd.path(), unreadable) == file) ++count;
  }
  return count;
}

}  // namespace kestro::testing
