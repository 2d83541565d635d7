/*
 * Holds failed checks and trace lines in two in-memory lists that a test can read back, clear, or
 * silence by flag. A caller asks evalCheck first, since notificationAction records without
 * consulting the flag itself. One mutex guards both lists and the flag, and readers get copies.
 */
#include <qzmdbg/check.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "qzmdbgu_testing.h"

namespace {

std::mutex gCheckMutex;
std::vector<qzmdbgTesting::tRecordedCheck>& checks() {
  // Never deleted, so the list can still be used while static objects are being destroyed.
  static auto* list = new std::vector<qzmdbgTesting::tRecordedCheck>;
  return *list;
}
std::vector<std::string>& traceLines() {
  static auto* list = new std::vector<std::string>;
  return *list;
}
bool gNotify = true;

}  // namespace

namespace nQZMDBG100 {

tCheckAction evalCheck(const tCheckSite&) {
  std::lock_guard<std::mutex> lock(gCheckMutex);
  return gNotify ? kCheckNotify : kCheckIgnore;
}

void notificationAction(const tCheckSite& site) {
  std::lock_guard<std::mutex> lock(gCheckMutex);
  checks().push_back({site.level ? site.level : "", site.component ? site.component : "",
                      site.file ? site.file : "", site.line, site.checkText ? site.checkText : ""});
}

bool continuationAction(const tCheckSite& site) {
  // Any other level, including null, answers false.
  return site.level && std::strcmp(site.level, "warning") == 0;
}

void tTrace::operator()(const char* format, ...) const {
  char line[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut; formatting happens before the lock is taken.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(gCheckMutex);
  traceLines().push_back(std::string(_component ? _component : "") + ": " + line);
}

}  // namespace nQZMDBG100

namespace qzmdbgTesting {

std::vector<tRecordedCheck> recordedChecks() {
  std::lock_guard<std::mutex> lock(gCheckMutex);
  // The copy is made before the lock is released.
  return checks();
}
std::vector<std::string> recordedTraceLines() {
  std::lock_guard<std::mutex> lock(gCheckMutex);
  return traceLines();
}
void clearChecks() {
  std::lock_guard<std::mutex> lock(gCheckMutex);
  checks().clear();
  traceLines().clear();
}
void setCheckNotification(bool notify) {
  std::lock_guard<std::mutex> lock(gCheckMutex);
  gNotify = notify;
}

}  // namespace qzmdbgTesting
