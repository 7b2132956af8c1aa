// The system's log for tests: what the program logs and writes to standard error, kept in order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/system_log.h"

namespace kestro::platform {

struct LogEntry {
  LogFacility facility;
  LogPriority priority;
  std::string text;
};

class MemorySystemLog final : public SystemLog {
 public:
  explicit MemorySystemLog(std::string ident = "kestro", std::string user = "tester")
      : ident_(std::move(ident)), user_(std::move(user)) {}

  void log(LogFacility facility, LogPriority priority, const std::string& text) override {
    entries_.push_back(LogEntry{facility, priority, text});
  }
  void error_line(const std::string& text) override { errors_ += text + "\n"; }
  std::string ident() const override { return ident_; }
  std::string user() const override { return user_; }

  const std::vector<LogEntry>& entries() const { return entries_; }
  // Standard error as the program wrote it, a line each.
  const std::string& errors() const { return errors_; }

 private:
  std::string ident_, user_;
  std::vector<LogEntry> entries_;
  std::string errors_;
};

}  // namespace kestro::platform
