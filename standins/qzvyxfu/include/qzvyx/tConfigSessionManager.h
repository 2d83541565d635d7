// The framework's configuration sessions: one per configuration-store
// location, made on first use and kept for the life of the process.
#pragma once

#include <qzstatus/statusCodes.h>
#include <qzvyx/qzvyx.h>

#include <string_view>

namespace nQZMSAI100 {

class tConfigSession;

class QZVYXFU_API tConfigSessionManager {
 public:
  // The process's manager (never null; the status is for the framework's form).
  static tConfigSessionManager* getInstance(tStatus2& status);

  // The session of a location ("" is this system's default store); the same
  // session for locations that differ only in letter case.
  void getSessionForURL(const tWideString& location, tConfigSession*& session, tStatus2& status);
  // The text that qualifies an object name with a session, appended to the
  // name as it is: "::||::URL=" and the session's location, or the empty
  // text for this system's default store (location "") and for a null
  // session. kErrorInvalidSession for a pointer that names no session. The
  // session is the caller's opaque value (a tConfigSession* this manager
  // gave).
  void getURLForSession(const void* session, tWideString& text, tStatus2& status);
  // The location text of a session; kErrorInvalidSession as above.
  void getLocationOfSession(const tConfigSession* session, tWideString& location, tStatus2& status);
};

// What separates an object's name from its session's text.
inline constexpr std::u16string_view kSessionMarker = u"::||::";

}  // namespace nQZMSAI100
