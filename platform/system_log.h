// The system's log: what the menu tells the administrator (syslog(3) under the program's name)
// and the lines for standard error of a message that ends the program, with the system's reason.
//
// Core code reports through the functions below; the program binds the process's own log, a
// test binds a MemorySystemLog (platform/memory/memory_system_log.h). Unbound, nothing is kept.
#pragma once

#include <cstdint>
#include <string>

#include "platform/binding.h"

namespace kestro::platform {

enum class LogFacility : uint8_t { user, authpriv };
enum class LogPriority : uint8_t { err, notice, info };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void log(LogFacility facility, LogPriority priority, const std::string& text) = 0;
  // One line for standard error, without its line end.
  virtual void error_line(const std::string& text) = 0;
  // The program's name, as the log and standard error give it.
  virtual std::string ident() const = 0;
  // Who runs the program: the login name of its user.
  virtual std::string user() const = 0;
};

// The log the core reports to while it is bound.
class SystemLogBinding : public Binding<SystemLog> {
 public:
  explicit SystemLogBinding(SystemLog& log);
};

// The process's own: syslog(3) under ident (nothing when KESTRO_SYSLOG is 0), standard error,
// the user of the real user id. It lives until the program ends.
SystemLog& process_system_log(const char* ident);

void log_event(LogFacility facility, LogPriority priority, const std::string& text);
// A message that ends the program: "IDENT: WHAT: REASON" on standard error (": REASON" only
// when there is one), and "LOGGED: REASON" in the log as an error (WHAT when LOGGED is empty).
void report_fatal(const std::string& what, const std::string& reason,
                  const std::string& logged = "");
std::string log_user();

}  // namespace kestro::platform
