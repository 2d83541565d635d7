// Meta-routing sessions: a route described attribute by attribute and made
// by its commit, through the same routes as MAPIVyrConnectTerminals. The
// sessions live in one table under one lock, by identifiers that are never
// reused, so a closed or unknown identifier is an error and never an object.
#include <map>
#include <mutex>

#include <qzvyx/deviceServicesApi.h>

#include "devices/deviceServices.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

namespace {

// Keeps numbered sessions, each describing one route by source, destination and inversion, and
// makes or removes the route when the commit attribute is set. Open hands out an identifier, the
// four attribute calls read or change the session, and Close drops it. The attribute calls go
// through useSession, which checks the session and the attribute's type and then runs the caller's
// step with the table locked. Setting the names or the inversion only stores them; the terminals
// are touched at a commit.
constexpr const char* kFile = "metaRouting";

// The commit flag tells whether this session's route is in place, and holds 0 or 1. A new session
// starts with empty names, no inversion and no route.
struct tMetaRoute {
  tWideString source, destination;
  uint32_t invert = 0;
  uint32_t committed = 0;
};

struct tMetaRoutes {
  std::mutex lock;
  std::map<uint32_t, tMetaRoute> sessions;
  // The identifier handed out last. It starts at 0, so the first session is 1 and 0 never names a
  // session.
  uint32_t last = 0;
};
tMetaRoutes& metaRoutes() {
  static auto* routes = new tMetaRoutes;  // outlives every module that may still call in
  return *routes;
}

enum class tValueType { kNone, kU32, kString };

// The one place that says which attributes exist and which value type each has; a new attribute
// must be added here before useSession lets it through.
tValueType typeOf(uint32_t attribute) {
  switch (attribute) {
    case kMetaRoutingSource:
    case kMetaRoutingDestination:
      return tValueType::kString;
    case kMetaRoutingInvert:
    case kMetaRoutingCommit:
      return tValueType::kU32;
    default:
      return tValueType::kNone;
  }
}

// Runs `use` on the open session under the table's lock, after checking
// that the attribute is one of `type`.
template <class Use>
void useSession(uint32_t session, uint32_t attribute, tValueType type, tStatus2& status, Use&& use) {
  if (status.isFatal()) return;
  tMetaRoutes& routes = metaRoutes();
  // Held until `use` returns, so two calls on the same session cannot interleave. The mutex is not
  // recursive: nothing run from `use` may come back to this table.
  std::lock_guard guard(routes.lock);
  auto it = routes.sessions.find(session);
  if (it == routes.sessions.end())
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, session)
        .raise(status, kErrorMetaRoutingSessionInvalid, kFile, __LINE__);
  const tValueType own = typeOf(attribute);
  if (own == tValueType::kNone)
    return tErrorReport().property(attribute).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
  // A known attribute asked for through the call of the other type, such as the source through a
  // U32 call, gets a different error from an unknown one.
  if (own != type)
    return tErrorReport().property(attribute).raise(status, kErrorAttributeClassMismatch, kFile, __LINE__);
  use(it->second);
}

}  // namespace

void MAPIVyrmetaRoutingOpen(uint32_t* session, tStatus2& status) {
  tCallLogEntry("MAPIVyrmetaRoutingOpen");
  if (status.isFatal()) return;
  if (!session) return setError(status, kErrorNullOutput, kFile, __LINE__);
  tMetaRoutes& routes = metaRoutes();
  std::lock_guard guard(routes.lock);
  // Stopping at the largest value keeps last + 1 from wrapping to 0 and then to identifiers
  // already given out.
  if (routes.last == UINT32_MAX) return setError(status, kErrorOutOfMemory, kFile, __LINE__);  // identifiers spent
  guardAllocation(status, kFile, __LINE__, [&] {
    // The entry is made before the count moves on, so a failed allocation uses up no identifier
    // and leaves the caller's output alone.
    routes.sessions.emplace(routes.last + 1, tMetaRoute{});
    *session = ++routes.last;
  });
}

void MAPIVyrmetaRoutingGetU32Attribute(uint32_t session, uint32_t attribute, uint32_t* value, tStatus2& status) {
  tCallLogEntry("MAPIVyrmetaRoutingGetU32Attribute").number("session", session).number("attribute", attribute);
  // On a status that is already fatal this test is skipped, and useSession returns before the
  // pointer is used.
  if (status.isNotFatal() && !value) return setError(status, kErrorNullOutput, kFile, __LINE__);
  // The type check has left just two attributes, so what is not the inversion is the commit flag.
  useSession(session, attribute, tValueType::kU32, status, [&](tMetaRoute& route) {
    *value = attribute == kMetaRoutingInvert ? route.invert : route.committed;
  });
}

void MAPIVyrmetaRoutingSetU32Attribute(uint32_t session, uint32_t attribute, uint32_t value, tStatus2& status) {
  tCallLogEntry("MAPIVyrmetaRoutingSetU32Attribute").number("session", session).number("attribute", attribute)
      .number("value", value);
  useSession(session, attribute, tValueType::kU32, status, [&](tMetaRoute& route) {
    // The inversion is stored as given and read at the next commit; a route already made keeps the
    // one it was made with.
    if (attribute == kMetaRoutingInvert) {
      route.invert = value;
      return;
    }
    if (value > 1)
      return tErrorReport().property(attribute).number(nQZMDBG100::kReportKeyAttributeValue, value)
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    // Setting the value that already holds does nothing, so a second commit does not connect the
    // terminals again.
    if (value == route.committed) return;
    if (value == 1)
      connectTerminals(route.source, route.destination, route.invert, status);
    else
      disconnectTerminals(route.source, route.destination, status);
    // The flag follows success only: after a failed connect it is still 0, and setting 1 again
    // makes another attempt.
    if (status.isNotFatal()) route.committed = value;
  });
}

void MAPIVyrmetaRoutingGetStringAttribute(uint32_t session, uint32_t attribute, tWideString& value,
                                          tStatus2& status) {
  tCallLogEntry("MAPIVyrmetaRoutingGetStringAttribute").number("session", session).number("attribute", attribute);
  useSession(session, attribute, tValueType::kString, status, [&](tMetaRoute& route) {
    guardAllocation(status, kFile, __LINE__, [&] {
      value = attribute == kMetaRoutingSource ? route.source : route.destination;
    });
  });
}

void MAPIVyrmetaRoutingSetStringAttribute(uint32_t session, uint32_t attribute, tWideString& value,
                                          tStatus2& status) {
  tCallLogEntry("MAPIVyrmetaRoutingSetStringAttribute").number("session", session).number("attribute", attribute)
      .text("value", value);
  useSession(session, attribute, tValueType::kString, status, [&](tMetaRoute& route) {
    // The text is not checked here; connectTerminals gets it at the commit.
    guardAllocation(status, kFile, __LINE__, [&] {
      (attribute == kMetaRoutingSource ? route.source : route.destination) = value;
    });
  });
}

// Removes the session's entry and no more: a route it has committed is not disconnected here. A
// second close finds nothing to erase and is an error.
void MAPIVyrmetaRoutingClose(uint32_t session, tStatus2& status) {
  tCallLogEntry("MAPIVyrmetaRoutingClose").number("session", session);
  if (status.isFatal()) return;
  tMetaRoutes& routes = metaRoutes();
  std::lock_guard guard(routes.lock);
  if (routes.sessions.erase(session) == 0)
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, session)
        .raise(status, kErrorMetaRoutingSessionInvalid, kFile, __LINE__);
}

}  // namespace nQZMSAI100
