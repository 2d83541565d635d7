/*
 * Keeps a bounded in-memory log of framework calls with their arguments as text. A tCallLogEntry
 * collects the arguments through chained calls and hands the finished record to the shared log in
 * its destructor. Tests read or clear that log under the same mutex. Running out of memory costs
 * the log entry, not the logged call.
 */
#include "support/callLog.h"

#include <deque>
#include <mutex>
#include <new>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/taskSync.h>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

// The most recent calls; older ones drop out.
constexpr size_t kLogCapacity = 4096;

struct tCallLog {
  std::mutex mutex;
  std::deque<qzvyxTesting::tCall> calls;
};

tCallLog& callLog() {
  static auto* log = new tCallLog;  // outlives every module that may still call in
  return *log;
}

}  // namespace

tCallLogEntry::tCallLogEntry(const char* entryPoint) {
  try {
    _call.entryPoint = entryPoint;
  } catch (const std::bad_alloc&) {
    _ok = false;
  }
}

// Records are ordered by when entries are destroyed, so an entry that lives inside another one's
// scope appears first.
tCallLogEntry::~tCallLogEntry() {
  if (!_ok) return;
  tCallLog& log = callLog();
  try {
    std::lock_guard lock(log.mutex);
    // Makes room before the push: with 4096 calls stored, the oldest goes and the size stays at
    // 4096.
    if (log.calls.size() == kLogCapacity) log.calls.pop_front();
    log.calls.push_back(std::move(_call));
  } catch (const std::bad_alloc&) {
  }
}

// After one failed allocation _ok stays false, so later arguments are skipped and the destructor
// drops the whole record rather than logging an incomplete one.
tCallLogEntry& tCallLogEntry::add(const char* name, std::string value) {
  if (!_ok) return *this;
  try {
    _call.arguments.push_back(qzvyxTesting::tCallArgument{name, std::move(value)});
  } catch (const std::bad_alloc&) {
    _ok = false;
  }
  return *this;
}

tCallLogEntry& tCallLogEntry::task(const char* name, const tTask* task) {
  if (!task) return add(name, "<null>");
  // A separate status keeps a failed name lookup out of the caller's result; it shows up only as
  // "<invalid>".
  tStatus2 local;
  tWideString taskName;
  tTaskSyncManager::getInstance().getTaskName(task, taskName, local);
  return add(name, local.isOK() ? nQZMHWCF100::utf8FromWide(taskName) : std::string("<invalid>"));
}

tCallLogEntry& tCallLogEntry::text(const char* name, std::u16string_view value) {
  return add(name, nQZMHWCF100::utf8FromWide(value));
}

namespace {
template <class T, class F>
std::string listText(const nQZPAL100::tVector<T>& values, F&& text) {
  // The separator comes before each element but the first, so an empty list gives "[]" and two
  // give "[1, 2]".
  std::string joined = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) joined += ", ";
    joined += text(values[i]);
  }
  return joined + "]";
}
}  // namespace

tCallLogEntry& tCallLogEntry::names(const char* name, const nQZPAL100::tVector<tWideString>& values) {
  return add(name, listText(values, [](const tWideString& v) { return nQZMHWCF100::utf8FromWide(v); }));
}
tCallLogEntry& tCallLogEntry::numbers(const char* name, const nQZPAL100::tVector<int32_t>& values) {
  return add(name, listText(values, [](int32_t v) { return std::to_string(v); }));
}
tCallLogEntry& tCallLogEntry::numbers(const char* name, const nQZPAL100::tVector<double>& values) {
  return add(name, listText(values, [](double v) { return nQZMHWCF100::utf8FromWide(numberText(v)); }));
}

tCallLogEntry& tCallLogEntry::number(const char* name, double value) {
  // Uses the same number format as the error texts, so 10.0 is logged as "10".
  return add(name, nQZMHWCF100::utf8FromWide(numberText(value)));
}
tCallLogEntry& tCallLogEntry::number(const char* name, int64_t value) { return add(name, std::to_string(value)); }
tCallLogEntry& tCallLogEntry::number(const char* name, uint64_t value) { return add(name, std::to_string(value)); }

tCallLogEntry& tCallLogEntry::registrar(const char* name, const iTaskRegistrar* registrar) {
  return add(name, registrar ? "given" : "none");
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<tCall> callLog() {
  auto& log = nQZMSAI100::callLog();
  std::lock_guard lock(log.mutex);
  return std::vector<tCall>(log.calls.begin(), log.calls.end());
}

void clearCallLog() {
  auto& log = nQZMSAI100::callLog();
  std::lock_guard lock(log.mutex);
  log.calls.clear();
}

}  // namespace qzvyxTesting
