// The framework's configuration sessions: one per configuration-store
// location, made on first use and kept for the life of the process.
#pragma once

#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

class tConfigSession;

class QZVYXFU_API tConfigSessionManager {
 public:
  // The process's manager (never null; the status is for the framework's form).
  static tConfigSessionManager* getInstance(tStatus2& status);

  // The session of a location ("" is this system's default store); the same
  // session for locations that differ only in letter case.
  void getSessionForURL(const tWideString& location, tConfigSession*& session, tStatus2& status);
  // The location text of a session; kErrorInvalidSession for a pointer that
  // names no session.
  void getURLForSession(const tConfigSession* session, tWideString& location, tStatus2& status);
};

// A session pointer handed back that names no session.
inline constexpr int32_t kErrorInvalidSession = -201133;

}  // namespace nQZMSAI100
