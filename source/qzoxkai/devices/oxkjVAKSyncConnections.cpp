// Chassis synchronisation connections (qzvyx/chassisSync.h): add and remove
// configured connections, and the two blocking scans of a chassis-sync
// session, auto-configure and find-disconnected. Every export runs the
// frame without an object, its error text the caller's own handle.
//
// A scan, in order:
//   1. the ports text converted and trimmed; a default store location;
//   2. an entry for this call in the abortable calls (below);
//   3. the session opened, its identifier put into the entry;
//   4. abortChassisSyncOperation registered with the host for the entry,
//      whatever the status holds (a refusal is
//      kErrorChassisSyncAbortRegistration while it holds no error);
//   5. the scan, which blocks until it finishes, times out or is aborted;
//   6. the registration cleared, then the entry withdrawn (after an abort
//      that is running has ended); the session closed, in every case;
//   7. the result split into the caller's string array (verify: the flag
//      first, 1 for any connection).
//
// The host runs the abort procedure on its own thread, with the entry's key
// as its argument: it aborts the session of an entry that is there, and
// does nothing for a key whose call has ended or before a session is open.
// The key, not the address of the call's session variable, crosses to the
// host, so a late abort never reads a stack that is gone.
#include <condition_variable>
#include <map>
#include <mutex>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/chassisSync.h>

#include "source/qzoxkai/devices/oxkdeviceServices.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "utilities/atScopeEnd.h"

namespace nQZOXKAI100 {
namespace {

using namespace nDevices;

constexpr const char* kSource = nStatusSource::kJVAKSyncConnections;
constexpr uint32_t kRegistrationLine = 40;

// The scans running now, by key: the session each has open (0 before the
// open), and how many aborts of it are running.
class tAbortableCalls {
 public:
  static tAbortableCalls& instance() {
    static auto* calls = new tAbortableCalls;  // outlives every host thread that may still abort
    return *calls;
  }

  uintptr_t enter() {
    std::lock_guard guard(_lock);
    const uintptr_t key = _next++;
    _entries.emplace(key, tEntry{});
    return key;
  }
  void opened(uintptr_t key, uint32_t session) {
    std::lock_guard guard(_lock);
    _entries[key].session = session;
  }
  // Withdraws the entry once no abort of it runs.
  void leave(uintptr_t key) noexcept {
    std::unique_lock held(_lock);
    _idle.wait(held, [&] { return _entries[key].aborting == 0; });
    _entries.erase(key);
  }
  // `abort(session)` for the entry's open session; nothing for a key that
  // has no entry or a session not yet open.
  template <class Abort>
  void abort(uintptr_t key, Abort&& abort) {
    uint32_t session = 0;
    {
      std::lock_guard guard(_lock);
      auto it = _entries.find(key);
      if (it == _entries.end() || it->second.session == 0) return;
      session = it->second.session;
      ++it->second.aborting;
    }
    tAtScopeEnd done([&] {
      std::lock_guard guard(_lock);
      --_entries[key].aborting;
      _idle.notify_all();
    });
    abort(session);
  }

 private:
  struct tEntry {
    uint32_t session = 0;
    uint32_t aborting = 0;
  };
  std::mutex _lock;
  std::condition_variable _idle;
  std::map<uintptr_t, tEntry> _entries;
  uintptr_t _next = 1;
};

// Registered with the host while a scan blocks; returns the status to the host.
int32_t abortChassisSyncOperation(uintptr_t key) {
  return runFrame<kHostAbortForm>({.tracedName = "VyrAbortJVAKSyncOperation", .source = kSource},
                                  static_cast<const nQZMSAI100::tTask*>(nullptr), tTraceNothing{},
                                  [&](tStatus2& status) {
                                    tAbortableCalls::instance().abort(key, [&](uint32_t session) {
                                      nQZMSAI100::abortJVAKSyncSessionOperation(session, status);
                                    });
                                  });
}

int32_t runSync(const char* traced, LStrHandle errorText, auto&& traceParams, auto&& work, auto&& traceResults) {
  return runFrame<kTasklessHandleByValueForm>({.tracedName = traced, .errorText = errorText, .source = kSource},
                                             kNoObject, traceParams, work, traceResults);
}

using tChangeConnections = void (*)(const nQZMSAI100::tURL&, const tWideString&, tStatus2&);

int32_t changeConnections(const char* traced, uint32_t listLine, LStrArrayHandle* connections,
                          LStrHandle errorText, tChangeConnections change) {
  return runSync(
      traced, errorText, [&](tTraceDescriptors& d) { traceNames(d, "connections", connections); },
      [&](tStatus2& status) {
        tList<tWideString> names;
        readHostNames(connections, names, status);
        tWideString list;
        makeWorkingString(list, kSource, listLine, status);
        nQZMSAI100::cpVectorToStringWc(names, list, status);
        const nQZMSAI100::tURL location;
        change(location, list, status);
      },
      tTraceNothing{});
}

using tScan = void (*)(const uint32_t&, double, tWideString&, tStatus2&);

// Steps 1 to 6 of the top of this file; the connections the scan gave.
void scanSession(LStrHandle chassisDevicesPorts, double timeout, tScan scan, tList<tWideString>& found,
                 tStatus2& status) {
  tCaseInsensitiveWString ports;
  readTrimmedName(chassisDevicesPorts, ports, kSource, QZ_OWN_LINE, status);
  const nQZMSAI100::tURL location;
  tWideString result;
  makeWorkingString(result, kSource, QZ_OWN_LINE, status);
  tAbortableCalls& calls = tAbortableCalls::instance();
  const uintptr_t key = calls.enter();
  uint32_t session = 0;
  {
    tOXKAbortRegistrar registrar;
    tAtScopeEnd withdraw([&] {
      registrar.unregister();
      calls.leave(key);
    });
    nQZMSAI100::openJVAKSyncSession(location, ports.str(), session, status);
    calls.opened(key, session);
    registrar.registerCleanup(&abortChassisSyncOperation, key, status,
                              kErrorChassisSyncAbortRegistration, kSource, kRegistrationLine);
    scan(session, timeout, result, status);
  }
  nQZMSAI100::closeJVAKSyncSession(session, status);
  nQZMSAI100::cpStringWcToVector(result, found, status);
}

}  // namespace
}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrAddJVAKSyncConnections(LStrArrayHandle* connections, LStrHandle errorText) {
  return changeConnections("VyrAddJVAKSyncConnections", 72, connections, errorText,
                           nQZMSAI100::addJVAKSyncConnections);
}

QZOXKAI_API int32_t VyrRemoveJVAKSyncConnections(LStrArrayHandle* connections, LStrHandle errorText) {
  return changeConnections("VyrRemoveJVAKSyncConnections", 110, connections, errorText,
                           nQZMSAI100::removeJVAKSyncConnections);
}

QZOXKAI_API int32_t VyrAutoConfigureJVAKSyncConnections(LStrHandle chassisDevicesPorts, double timeout,
                                                        LStrArrayHandle* configuredConnectionsOut,
                                                        LStrHandle errorText) {
  return runSync(
      "VyrAutoConfigureJVAKSyncConnections", errorText,
      [&](tTraceDescriptors& d) {
        d.text("chassisDevicesPorts", chassisDevicesPorts);
        d.scalar("timeout", timeout, kTraceF64);
      },
      [&](tStatus2& status) {
        tList<tWideString> found;
        scanSession(chassisDevicesPorts, timeout, nQZMSAI100::doJVAKSyncAutoConfig, found, status);
        writeHostNames(found, configuredConnectionsOut, status);
      },
      [&](tTraceDescriptors& d) { traceNames(d, "configuredConnectionsOut", configuredConnectionsOut); });
}

QZOXKAI_API int32_t VyrAreConfiguredJVAKSyncConnectionsDisconnected(LStrHandle chassisDevicesPorts, double timeout,
                                                                    uint8_t* disconnectedPortsExistOut,
                                                                    LStrArrayHandle* disconnectedPortsOut,
                                                                    LStrHandle errorText) {
  return runSync(
      "VyrVerifyJVAKSyncConnections", errorText,
      [&](tTraceDescriptors& d) {
        d.text("chassisDevicesPorts", chassisDevicesPorts);
        d.scalar("timeout", timeout, kTraceF64);
      },
      [&](tStatus2& status) {
        tList<tWideString> found;
        scanSession(chassisDevicesPorts, timeout, nQZMSAI100::doJVAKSyncFindDisconnected, found, status);
        if (disconnectedPortsExistOut) *disconnectedPortsExistOut = found.empty() ? 0 : 1;
        writeHostNames(found, disconnectedPortsOut, status);
      },
      [&](tTraceDescriptors& d) {
        if (disconnectedPortsExistOut) d.scalar("*disconnectedPortsExistOut", *disconnectedPortsExistOut, kTraceBool);
        traceNames(d, "disconnectedPortsOut", disconnectedPortsOut);
      });
}

}  // extern "C"
