// Synchronisation connections between chassis. Each chassis device lists
// its synchronisation ports (Chassis.SyncPorts); a port is named
// "<chassis>/<port>" and a connection "<from port>-><to port>". The
// framework keeps the configured connections (one set for the system, the
// location of a default tURL) apart from the cables the ports really have,
// which the testing header lays.
//
// A chassis-sync session covers the ports of a text of chassis and ports
// (a chassis stands for its ports; an empty text for every port). Its two
// operations scan the cabling, which takes a while (the testing header sets
// how long): auto-configure configures the cabled connections between the
// session's ports and returns them; find-disconnected returns the configured
// connections between them that have no cable. A scan longer than the
// timeout (seconds; negative: none) gives kErrorChassisSyncTimedOut after the
// timeout; an abort of the session, while it scans or before, ends it at
// once with kErrorChassisSyncAborted.
//
// Errors: kErrorSyncPortNotFound (a port or chassis that does not exist, a
// connection of unreadable syntax), kErrorChassisSyncSessionInvalid (a
// session that is not open). Nothing is done while the status holds an
// error; the abort and the close act whatever it holds.
#pragma once

#include <qzvyx/enums.h>
#include <qzvyx/taskApi.h>

namespace nQZMSAI100 {

QZVYXFU_API void addJVAKSyncConnections(const tURL& location, const tWideString& connections, tStatus2& status);
QZVYXFU_API void removeJVAKSyncConnections(const tURL& location, const tWideString& connections, tStatus2& status);
QZVYXFU_API void openJVAKSyncSession(const tURL& location, const tWideString& ports, uint32_t& session,
                                     tStatus2& status);
QZVYXFU_API void doJVAKSyncAutoConfig(const uint32_t& session, double timeout, tWideString& connections,
                                      tStatus2& status);
QZVYXFU_API void doJVAKSyncFindDisconnected(const uint32_t& session, double timeout, tWideString& connections,
                                            tStatus2& status);
QZVYXFU_API void closeJVAKSyncSession(const uint32_t& session, tStatus2& status);
QZVYXFU_API void abortJVAKSyncSessionOperation(const uint32_t& session, tStatus2& status);

}  // namespace nQZMSAI100
