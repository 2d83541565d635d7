// The status library's check and trace facility: a failed check is evaluated
// against the process's check settings, which say whether to notify (write a
// trace line) and whether to continue.
#pragma once

#include <cstdint>

#include <qzmdbg/tStatus2.h>

namespace nQZMDBG100 {

struct tCheckSite {
  const char* level;      // "warning" or "error"
  const char* component;
  const char* file;
  uint32_t line;
  const char* checkText;  // the condition that failed, as written
};

enum tCheckAction : int32_t { kCheckIgnore = 0, kCheckNotify = 1 };

// What the settings say about a failed check at this site.
QZMDBGU_API tCheckAction evalCheck(const tCheckSite& site);
// Records the failed check (the facility's notification).
QZMDBGU_API void notificationAction(const tCheckSite& site);
// Whether the caller goes on after the check (warnings always do).
QZMDBGU_API bool continuationAction(const tCheckSite& site);

// One trace line of a component, printf-style.
class QZMDBGU_API tTrace {
 public:
  explicit tTrace(const char* component) : _component(component) {}
  void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  const char* _component;
};

}  // namespace nQZMDBG100
