// The log of the framework's entry points and their decoded arguments,
// which tests read through qzvyxTesting::callLog.
#pragma once

#include <string_view>
#include <vector>

#include <qzpal/tVector.h>
#include <qzvyx/iTaskRegistrar.h>

#include "qzvyxfu_testing.h"

namespace nQZMSAI100 {

// Records the call when it goes out of scope: write
//   tCallLogEntry("MAPIWaitUntilDone").task("task", task).number("timeout", timeout);
class tCallLogEntry {
 public:
  explicit tCallLogEntry(const char* entryPoint);
  ~tCallLogEntry();
  tCallLogEntry(const tCallLogEntry&) = delete;
  tCallLogEntry& operator=(const tCallLogEntry&) = delete;

  // A task by its name, "<invalid>" when it is not live, "<null>".
  tCallLogEntry& task(const char* name, const tTask* task);
  tCallLogEntry& text(const char* name, std::u16string_view value);
  tCallLogEntry& names(const char* name, const nQZPAL100::tVector<tWideString>& values);
  tCallLogEntry& number(const char* name, double value);
  tCallLogEntry& number(const char* name, int64_t value);
  tCallLogEntry& number(const char* name, uint64_t value);
  tCallLogEntry& number(const char* name, int32_t value) { return number(name, int64_t(value)); }
  tCallLogEntry& number(const char* name, uint32_t value) { return number(name, uint64_t(value)); }
  // "[1, 2]": the numbers of a list in order.
  tCallLogEntry& numbers(const char* name, const nQZPAL100::tVector<int32_t>& values);
  tCallLogEntry& numbers(const char* name, const nQZPAL100::tVector<double>& values);
  // "given" or "none".
  tCallLogEntry& registrar(const char* name, const iTaskRegistrar* registrar);

 private:
  tCallLogEntry& add(const char* name, std::string value);
  qzvyxTesting::tCall _call;
  bool _ok = true;
};

}  // namespace nQZMSAI100
