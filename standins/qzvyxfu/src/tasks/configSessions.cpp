#include <qzvyx/tConfigSessionManager.h>

#include <map>
#include <memory>
#include <mutex>

#include "status/frameworkStatus.h"
#include "qzvyxfu_testing.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

class tConfigSession {
 public:
  explicit tConfigSession(tWideString location) : location(std::move(location)) {}
  const tWideString location;
};

namespace {

constexpr const char* kFile = "configSessions";

std::u16string folded(const tWideString& text) {
  std::u16string f = text;
  for (char16_t& c : f)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return f;
}

struct tSessions {
  std::mutex lock;
  std::map<std::u16string, std::unique_ptr<tConfigSession>> byLocation;
  // The store locations of tasks whose session is not this system's default
  // store (set by tests).
  std::map<const tTask*, tWideString> taskLocations;
};
tSessions& sessions() {
  static auto* s = new tSessions;  // sessions live as long as the process
  return *s;
}

}  // namespace

tConfigSessionManager* tConfigSessionManager::getInstance(tStatus2&) {
  static tConfigSessionManager manager;
  return &manager;
}

void tConfigSessionManager::getSessionForURL(const tWideString& location, tConfigSession*& session,
                                             tStatus2& status) {
  if (status.isFatal()) return;
  tSessions& s = sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  std::unique_ptr<tConfigSession>& entry = s.byLocation[folded(location)];
  if (!entry) entry = std::make_unique<tConfigSession>(location);
  session = entry.get();
}

void tConfigSessionManager::getLocationOfSession(const tConfigSession* session, tWideString& location,
                                                 tStatus2& status) {
  if (status.isFatal()) return;
  tSessions& s = sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const auto& [key, entry] : s.byLocation) {
    if (entry.get() == session) {
      location = entry->location;
      return;
    }
  }
  setError(status, kErrorInvalidSession, kFile, __LINE__);
}

void tConfigSessionManager::getURLForSession(const void* session, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  if (!session) {
    text.clear();
    return;
  }
  tWideString location;
  // A live task stands for the session of its store.
  tStatus2 notATask;
  if (tTaskUse use(static_cast<const tTask*>(session), notATask); use) {
    tSessions& s = sessions();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.taskLocations.find(use.task());
    if (it != s.taskLocations.end()) location = it->second;
  } else {
    getLocationOfSession(static_cast<const tConfigSession*>(session), location, status);
  }
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    text = location.empty() ? tWideString() : tWideString(kSessionMarker) + u"URL=" + location;
  });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

void setTaskSessionLocation(const nQZMSAI100::tTask* task, const std::u16string& location) {
  nQZMSAI100::tSessions& s = nQZMSAI100::sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  if (location.empty())
    s.taskLocations.erase(task);
  else
    s.taskLocations[task] = location;
}

}  // namespace qzvyxTesting
