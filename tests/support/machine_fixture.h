// A clean machine for every test: a memory machine bound as the machine while the test runs,
// every global record reset, and a temporary directory that is drive C: and the working
// directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/memory/memory_machine.h"
#include "shell/variant.h"

namespace kestro::testing {

class MachineTest : public ::testing::Test {
 protected:
  MachineTest();
  ~MachineTest() override;

  // Makes machine a fresh one (for example monochrome) and binds it in place of the last.
  void use_machine(bool monochrome);
  void use_variant(const shell::Variant& v);

  // Files in the temporary directory.
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  void write_file(const std::string& name, const std::string& contents) const;
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;
  // How many descriptors of this process have the file open.
  int open_descriptors(const std::string& name) const;
  const std::filesystem::path& dir() const { return dir_; }

  std::unique_ptr<platform::MemoryMachine> machine_;
  platform::MemoryMachine& m() { return *machine_; }

 private:
  std::filesystem::path dir_;
  // Declared after the machine, so that the binding ends first.
  std::optional<platform::MachineBinding> binding_;
};

// Resets every global record of the core: each subsystem's own reset, bottom up. Within a
// MachineTest, drive C: stays the test's directory.
void reset_globals();

}  // namespace kestro::testing
