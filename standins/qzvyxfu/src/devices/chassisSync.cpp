// Chassis synchronisation (qzvyx/chassisSync.h): the configured
// connections, the cables the testing header lays, and the sessions whose
// scans block until they finish, time out or are aborted.
#include <qzvyx/chassisSync.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>

#include "status/frameworkStatus.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

namespace {

// Answers cabling questions from one process-wide state object behind a single mutex. Lists given
// as text are turned into canonical names against the hardware configuration before the mutex is
// taken, so configured connections and cables can be compared as whole texts. An operation needs a
// session opened beforehand: it waits out the scan on the condition variable, which lets go of the
// mutex meanwhile, and computes its answer once the mutex is held again. Closing, aborting and
// resetting wake the waiting scans, which look their session up again to learn how they ended.
constexpr const char* kFile = "chassisSync";
constexpr uint32_t kDefaultScanMilliseconds = 50;
constexpr std::u16string_view kArrow = u"->";

using nQZMHWCF100::foldName;
using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tDevicePtr;
using nQZMHWCF100::tHardwareConfiguration;

struct tSession {
  std::set<tWideString> ports;  // folded
  // Set under the lock by an abort and not cleared afterwards, so a scan begun later in the same
  // session ends at once too.
  bool aborted = false;
};

// The mutex covers every field. A thread that erases or aborts a session has to notify, or a scan
// sleeps on to the end of its time.
struct tChassisSync {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<tWideString> configured;  // canonical connections, in the order configured
  // Kept in the same canonical form as configured, because holds compares whole connections.
  std::vector<tWideString> cables;
  std::map<uint32_t, tSession> sessions;
  uint32_t nextSession = 1;
  uint32_t scanMilliseconds = kDefaultScanMilliseconds;
};
tChassisSync& chassisSync() {
  static auto* state = new tChassisSync;  // outlives every module that may still call in
  return *state;
}

bool isChassis(const tDevicePtr& device) { return device && namesEqual(device->category, u"Chassis"); }

// The canonical name of a port ("Chassis1/SyncOut0"), or false.
bool canonicalPort(std::u16string_view text, tWideString& port) {
  text = nQZMHWCF100::trimName(text);
  const size_t slash = text.find(u'/');
  if (slash == std::u16string_view::npos) return false;
  // The lookup's error stays in this local status; callers raise their own, with the whole element
  // as context.
  tStatus2 local;
  tDevicePtr device = tHardwareConfiguration::getInstance().findDevice(text.substr(0, slash), local);
  if (!isChassis(device)) return false;
  for (const tWideString& own : device->syncPorts)
    if (namesEqual(own, nQZMHWCF100::trimName(text.substr(slash + 1)))) {
      // Built from the stored spellings, so texts that namesEqual accepts as the same port give
      // one result.
      port = device->name + u"/" + own;
      return true;
    }
  return false;
}

// The connections of a list, canonical; kErrorSyncPortNotFound naming the
// first that is not "<port>-><port>" of existing ports.
bool readConnections(const tWideString& list, std::vector<tWideString>& connections, tStatus2& status) {
  tVector<tWideString> elements;
  cpStringWcToVector(list, elements, status);
  if (status.isFatal()) return false;
  for (const tWideString& element : elements) {
    // Splits at the first arrow. In "Chassis1/SyncOut0->Chassis2/SyncIn0" it is at 17, so the
    // second port starts at 17 + 2 = 19. The npos test below comes first and keeps substr off a
    // missing arrow.
    const size_t arrow = element.find(kArrow);
    tWideString from, to;
    if (arrow == tWideString::npos || !canonicalPort(std::u16string_view(element).substr(0, arrow), from) ||
        !canonicalPort(std::u16string_view(element).substr(arrow + kArrow.size()), to)) {
      // Elements before the bad one are already in connections, so a caller that wants all or
      // nothing must check the result.
      tErrorReport().context(element).raise(status, kErrorSyncPortNotFound, kFile, __LINE__);
      return false;
    }
    connections.push_back(from + tWideString(kArrow) + to);
  }
  return true;
}

// Both ends of a connection among the ports.
bool within(const tWideString& connection, const std::set<tWideString>& ports) {
  // Expects an arrow in the connection, as readConnections builds it. The set holds folded names,
  // so each end is folded before the lookup.
  const size_t arrow = connection.find(kArrow);
  return ports.count(foldName(connection.substr(0, arrow))) != 0 &&
         ports.count(foldName(connection.substr(arrow + kArrow.size()))) != 0;
}

// Direction counts: the whole text is compared, so "A->B" does not match "B->A".
bool holds(const std::vector<tWideString>& connections, const tWideString& connection) {
  for (const tWideString& kept : connections)
    if (namesEqual(kept, connection)) return true;
  return false;
}

// The ports a session's text names: a chassis stands for its ports, an
// empty text for every chassis's.
bool readSessionPorts(const tWideString& text, std::set<tWideString>& ports, tStatus2& status) {
  tVector<tWideString> elements;
  cpStringWcToVector(text, elements, status);
  if (status.isFatal()) return false;
  // Stores the same folded "chassis/port" form that within looks up. The set drops a port named
  // twice, for example by itself and through its chassis.
  auto addChassis = [&](const nQZMHWCF100::tDevice& device) {
    for (const tWideString& port : device.syncPorts) ports.insert(foldName(device.name + u"/" + port));
  };
  if (elements.empty())
    for (const tDevicePtr& device : tHardwareConfiguration::getInstance().getDevices())
      if (isChassis(device)) addChassis(*device);
  for (const tWideString& element : elements) {
    tStatus2 local;
    tDevicePtr device = tHardwareConfiguration::getInstance().findDevice(element, local);
    tWideString port;
    if (isChassis(device))
      addChassis(*device);
    else if (canonicalPort(element, port))
      ports.insert(foldName(port));
    else
      return tErrorReport().context(element).raise(status, kErrorSyncPortNotFound, kFile, __LINE__), false;
  }
  return true;
}

void joinInto(const std::vector<tWideString>& connections, tWideString& text, tStatus2& status) {
  tVector<tWideString> list;
  for (const tWideString& connection : connections)
    if (!list.push_back(connection)) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  cpVectorToStringWc(list, text, status);
}

// Scans the session's cabling: false, with the error, when it is not open,
// is aborted or takes longer than the timeout.
bool scan(tChassisSync& sync, std::unique_lock<std::mutex>& held, uint32_t session, double timeout,
          tStatus2& status) {
  using namespace std::chrono;
  // Read once under the lock, so a scan time set during the wait applies to later scans.
  const milliseconds takes(sync.scanMilliseconds);
  // A negative timeout means no limit. With a scan time of 50 ms, a timeout of 0.02 gives 20 < 50,
  // so the wait lasts 20 ms and ends as timed out; 0.1 gives 100, so the full 50 ms pass and the
  // scan completes.
  const bool limited = timeout >= 0 && timeout * 1000.0 < double(takes.count());
  const auto waitFor = limited ? duration_cast<steady_clock::duration>(duration<double>(timeout)) : takes;
  // Looks the session up afresh each time, since it may be erased while the wait has the mutex
  // released, and an iterator kept from before would dangle.
  auto over = [&] {
    auto it = sync.sessions.find(session);
    return it == sync.sessions.end() || it->second.aborted;
  };
  // The predicate is tested before sleeping, so an unknown or already aborted session returns
  // without waiting.
  sync.changed.wait_for(held, waitFor, over);
  auto it = sync.sessions.find(session);
  if (it == sync.sessions.end())
    return setError(status, kErrorChassisSyncSessionInvalid, kFile, __LINE__), false;
  // Tested before the timeout, so an aborted session is reported as aborted even when the timeout
  // was shorter than the scan.
  if (it->second.aborted) return setError(status, kErrorChassisSyncAborted, kFile, __LINE__), false;
  if (limited) return setError(status, kErrorChassisSyncTimedOut, kFile, __LINE__), false;
  return true;
}

// The scan and then `answer(ports)`, the connections it gives joined into `text`.
template <class Answer>
void operate(const char* entryPoint, const uint32_t& session, double timeout, tWideString& text, tStatus2& status,
             Answer&& answer) {
  tCallLogEntry(entryPoint).number("session", session).number("timeout", timeout);
  if (status.isFatal()) return;
  tChassisSync& sync = chassisSync();
  std::vector<tWideString> found;
  {
    // One lock object covers the scan and the answer. After a successful scan the mutex is held
    // and the session is present, so the operator[] below finds it and does not insert an empty
    // one.
    std::unique_lock held(sync.lock);
    if (!scan(sync, held, session, timeout, status)) return;
    guardAllocation(status, kFile, __LINE__, [&] { found = answer(sync, sync.sessions[session].ports); });
  }
  // Works on the local copy, so the mutex is already free while the text is built.
  guardAllocation(status, kFile, __LINE__, [&] { joinInto(found, text, status); });
}

// Reads the connections of a list and, when all are good, changes the
// configured ones with them.
template <class Change>
void changeConfigured(const char* entryPoint, const tURL& location, const tWideString& connections,
                      tStatus2& status, Change&& change) {
  tCallLogEntry(entryPoint).text("location", location.location).text("connections", connections);
  if (status.isFatal()) return;
  tChassisSync& sync = chassisSync();
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tWideString> read;
    // The list is read in full before the lock is taken, so one bad element leaves the configured
    // connections as they were.
    if (!readConnections(connections, read, status)) return;
    std::lock_guard guard(sync.lock);
    change(sync.configured, read);
  });
}

}  // namespace

// holds looks at the list as it grows, so with A->B configured, adding A->B, C->D, C->D leaves
// A->B, C->D.
void addJVAKSyncConnections(const tURL& location, const tWideString& connections, tStatus2& status) {
  changeConfigured("addJVAKSyncConnections", location, connections, status,
                   [](std::vector<tWideString>& configured, const std::vector<tWideString>& read) {
                     for (const tWideString& connection : read)
                       if (!holds(configured, connection)) configured.push_back(connection);
                   });
}

// A connection that is not configured is passed over without an error, though its ports must
// exist, since readConnections checks them first.
void removeJVAKSyncConnections(const tURL& location, const tWideString& connections, tStatus2& status) {
  changeConfigured("removeJVAKSyncConnections", location, connections, status,
                   [](std::vector<tWideString>& configured, const std::vector<tWideString>& read) {
                     std::erase_if(configured, [&](const tWideString& kept) { return holds(read, kept); });
                   });
}

void openJVAKSyncSession(const tURL& location, const tWideString& ports, uint32_t& session, tStatus2& status) {
  tCallLogEntry("openJVAKSyncSession").text("location", location.location).text("ports", ports);
  if (status.isFatal()) return;
  tChassisSync& sync = chassisSync();
  guardAllocation(status, kFile, __LINE__, [&] {
    tSession opened;
    // On a failure the session argument is not written and no number is used up.
    if (!readSessionPorts(ports, opened.ports, status)) return;
    std::lock_guard guard(sync.lock);
    session = sync.nextSession++;
    // After 4294967295 the counter wraps to 0 and is moved on to 1, so 0 is never handed out.
    if (sync.nextSession == 0) sync.nextSession = 1;
    sync.sessions[session] = std::move(opened);
  });
}

// Reports each cable between the session's ports, including one configured earlier, and configures
// those that were not. With cables A->B and C->D in reach and A->B configured, the answer is both
// and C->D is added.
void doJVAKSyncAutoConfig(const uint32_t& session, double timeout, tWideString& connections, tStatus2& status) {
  operate("doJVAKSyncAutoConfig", session, timeout, connections, status,
          [](tChassisSync& sync, const std::set<tWideString>& ports) {
            std::vector<tWideString> cabled;
            for (const tWideString& cable : sync.cables)
              if (within(cable, ports)) {
                cabled.push_back(cable);
                if (!holds(sync.configured, cable)) sync.configured.push_back(cable);
              }
            return cabled;
          });
}

// Compares the other way round: with A->B and C->D configured and just A->B cabled, the answer is
// C->D. A cable laid as D->C does not count for it.
void doJVAKSyncFindDisconnected(const uint32_t& session, double timeout, tWideString& connections,
                                tStatus2& status) {
  operate("doJVAKSyncFindDisconnected", session, timeout, connections, status,
          [](tChassisSync& sync, const std::set<tWideString>& ports) {
            std::vector<tWideString> disconnected;
            for (const tWideString& connection : sync.configured)
              if (within(connection, ports) && !holds(sync.cables, connection)) disconnected.push_back(connection);
            return disconnected;
          });
}

// Goes on even when status already holds an error, so a session can be closed after a failed
// operation. Session 0 is accepted without an error.
void closeJVAKSyncSession(const uint32_t& session, tStatus2& status) {
  tCallLogEntry("closeJVAKSyncSession").number("session", session);
  tChassisSync& sync = chassisSync();
  std::lock_guard guard(sync.lock);
  if (sync.sessions.erase(session) == 0 && session != 0)
    setError(status, kErrorChassisSyncSessionInvalid, kFile, __LINE__);
  // A scan still waiting in this session wakes, finds it gone and returns
  // kErrorChassisSyncSessionInvalid.
  sync.changed.notify_all();
}

// Marks the session instead of erasing it, so the scan can report kErrorChassisSyncAborted and the
// session stays open until it is closed.
void abortJVAKSyncSessionOperation(const uint32_t& session, tStatus2&) {
  tCallLogEntry("abortJVAKSyncSessionOperation").number("session", session);
  tChassisSync& sync = chassisSync();
  std::lock_guard guard(sync.lock);
  auto it = sync.sessions.find(session);
  if (it == sync.sessions.end()) return;  // closed meanwhile: nothing runs to abort
  it->second.aborted = true;
  sync.changed.notify_all();
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

using nQZMSAI100::chassisSync;
using nQZMSAI100::tChassisSync;

// Replaces the cables as a whole. The status of each entry is dropped, so an unreadable entry adds
// nothing beyond the connections read before its bad element.
QZVYXFU_API void setChassisSyncCables(const std::vector<std::u16string>& cables) {
  tChassisSync& sync = chassisSync();
  std::vector<std::u16string> canonical;
  for (const std::u16string& cable : cables) {
    nQZMDBG100::tStatus2 status;
    std::vector<std::u16string> read;
    nQZMSAI100::readConnections(cable, read, status);
    canonical.insert(canonical.end(), read.begin(), read.end());
  }
  std::lock_guard guard(sync.lock);
  sync.cables = std::move(canonical);
}

QZVYXFU_API void setChassisSyncScanTime(uint32_t milliseconds) {
  tChassisSync& sync = chassisSync();
  std::lock_guard guard(sync.lock);
  sync.scanMilliseconds = milliseconds;
}

QZVYXFU_API std::vector<std::u16string> chassisSyncConnections() {
  tChassisSync& sync = chassisSync();
  std::lock_guard guard(sync.lock);
  // The copy is made before the guard is released, so the caller reads it without the lock.
  return sync.configured;
}

QZVYXFU_API size_t openChassisSyncSessions() {
  tChassisSync& sync = chassisSync();
  std::lock_guard guard(sync.lock);
  return sync.sessions.size();
}

// nextSession is kept, so a number from before the reset does not name a session opened soon after
// it. Scans still waiting wake and find their session gone.
QZVYXFU_API void resetChassisSync() {
  tChassisSync& sync = chassisSync();
  std::lock_guard guard(sync.lock);
  sync.configured.clear();
  sync.cables.clear();
  sync.sessions.clear();
  sync.scanMilliseconds = nQZMSAI100::kDefaultScanMilliseconds;
  sync.changed.notify_all();
}

}  // namespace qzvyxTesting
