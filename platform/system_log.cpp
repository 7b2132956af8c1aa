/*
 * Sends the program's messages to syslog and standard error through whichever SystemLog is bound.
 * The free functions forward to bound_log and do nothing, or return an empty string, while it is
 * null. ProcessLog is the process's own implementation, created once by process_system_log, which
 * does not bind it.
 */
#include "platform/system_log.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestro::platform {

namespace {

SystemLog* bound_log = nullptr;

int syslog_priority(LogFacility facility, LogPriority priority) {
  const int level = priority == LogPriority::err      ? LOG_ERR
                    : priority == LogPriority::notice ? LOG_NOTICE
                                                      : LOG_INFO;
  return (facility == LogFacility::authpriv ? LOG_AUTHPRIV : LOG_USER) | level;
}

class ProcessLog final : public SystemLog {
 public:
  explicit ProcessLog(const char* ident) : ident_(ident) {
    const char* setting = std::getenv("KESTRO_SYSLOG");
    // Only the exact value "0" turns logging off; an unset or empty variable leaves it on.
    logging_ = setting == nullptr || std::strcmp(setting, "0") != 0;
    // openlog keeps the pointer: ident_ lives as long as the program.
    if (logging_) openlog(ident_.c_str(), LOG_PID, LOG_USER);
  }

  void log(LogFacility facility, LogPriority priority, const std::string& text) override {
    // The fixed format keeps percent signs in text literal.
    if (logging_) syslog(syslog_priority(facility, priority), "%s", text.c_str());
  }

  void error_line(const std::string& text) override {
    // Pushes out earlier buffered output first, so the line follows it where both streams share a
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }

  std::string ident() const override { return ident_; }

  std::string user() const override {
    const uid_t uid = getuid();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // A missing entry also returns 0, but with found null; that case and a failed lookup both fall
    // back to a text such as "uid 1000".
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
      return found->pw_name;
    }
    return "uid " + std::to_string(uid);
  }

 private:
  const std::string ident_;
  bool logging_ = true;
};

}  // namespace

SystemLogBinding::SystemLogBinding(SystemLog& log) : Binding(bound_log, log) {}

SystemLog& process_system_log(const char* ident) {
  // Built on the first call; the ident of later calls is ignored.
  static ProcessLog log(ident);
  return log;
}

void log_event(LogFacility facility, LogPriority priority, const std::string& text) {
  if (bound_log != nullptr) bound_log->log(facility, priority, text);
}

void report_fatal(const std::string& what, const std::string& reason, const std::string& logged) {
  if (bound_log == nullptr) return;
  // The colon belongs to the reason, so an empty one leaves no trailing ": " in either message.
  const std::string because = reason.empty() ? "" : ": " + reason;
  bound_log->error_line(bound_log->ident() + ": " + what + because);
  bound_log->log(LogFacility::user, LogPriority::err, (logged.empty() ? what : logged) + because);
}

std::string log_user() { return bound_log != nullptr ? bound_log->user() : std::string(); }

}  // namespace kestro::platform
