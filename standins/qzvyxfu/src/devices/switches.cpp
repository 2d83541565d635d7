// Switches outside any task: connections of rows to columns through the
// relays between them, relays opened and closed by name, topologies, and the
// settling of relays that moved. Each operation finds every channel and
// relay first and works on a copy of the relays of its devices, which it
// keeps only when the whole operation succeeded; waiting for the relays to
// settle happens after the devices' states are released.
#include <algorithm>
#include <thread>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/deviceServicesApi.h>

#include "devices/deviceServices.h"
#include "devices/deviceState.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"

namespace nQZMSAI100 {

namespace {

using nQZMHWCF100::namesEqual;
using nQZMHWCF100::tDevicePtr;
using tClock = std::chrono::steady_clock;

// Passed with __LINE__ to each error raised here, so a report can be traced to its place.
constexpr const char* kFile = "switches";

// A switch device by name; null with kErrorDeviceNotFound or kErrorNotASwitch.
tDevicePtr findSwitch(std::u16string_view name, tStatus2& status) {
  // The predicate decides what counts as a switch, and kErrorNotASwitch is the error handed over
  // for a device that fails it.
  return findDeviceOfKind(name, [](const nQZMHWCF100::tDevice& d) { return d.isSwitch(); }, kErrorNotASwitch, status);
}

// Returns names.size() when nothing matches, so callers compare the result with the size before
// using it as an index. The first match wins.
size_t indexOf(const std::vector<tWideString>& names, std::u16string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (namesEqual(names[i], name)) return i;
  return names.size();
}

// The device part and the rest of "device/name".
std::u16string_view devicePart(std::u16string_view name) { return name.substr(0, name.find(u'/')); }
// "Switch1/r0" gives "r0". Without a slash this is empty while devicePart gives the whole name, so
// a bare device name is still looked up as a device. Both return views into the caller's string,
// which must outlive them.
std::u16string_view ownPart(std::u16string_view name) {
  size_t slash = name.find(u'/');
  return slash == std::u16string_view::npos ? std::u16string_view() : name.substr(slash + 1);
}

// A channel of a switch: a row or a column.
struct tSwitchChannel {
  // Compared by pointer to decide whether two channels belong to the same switch.
  tDevicePtr device;
  // Chooses the table that index refers to: switchRows when true, switchColumns when false.
  bool row = false;
  size_t index = 0;
};

// Rows are searched before columns, so a name present in both tables resolves to the row. The
// channel is filled in step by step and is meaningful only when this returns true.
bool findChannel(std::u16string_view name, tSwitchChannel& channel, tStatus2& status) {
  name = nQZMHWCF100::trimName(name);
  channel.device = findSwitch(devicePart(name), status);
  if (!channel.device) return false;
  const nQZMHWCF100::tDevice& d = *channel.device;
  // The index is assigned inside the condition and kept when it is in range; the comma expression
  // then sets the kind and returns true.
  if ((channel.index = indexOf(d.switchRows, ownPart(name))) < d.switchRows.size())
    return channel.row = true, true;
  if ((channel.index = indexOf(d.switchColumns, ownPart(name))) < d.switchColumns.size())
    return channel.row = false, true;
  tErrorReport().context(name).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
  return false;
}

// Builds the name from the device's own tables, so errors and found paths show the configured
// spelling and not the caller's. The index must be in range for the channel's kind.
std::u16string channelName(const tSwitchChannel& c) {
  return c.device->name + u'/' + (c.row ? c.device->switchRows : c.device->switchColumns)[c.index];
}

// One relay of one device.
struct tRelay {
  tDevicePtr device;
  // Position in the device's relays, and equally in the relayClosed and relayClosures vectors of
  // its state.
  size_t index = 0;
};

// The relay between two neighbouring channels of a path; false with
// kErrorNoSwitchPath when they are not a row and a column of one switch.
bool relayBetween(const tSwitchChannel& a, const tSwitchChannel& b, tRelay& relay, tStatus2& status) {
  // A switch without relays joins nothing, even when it has both rows and columns.
  const bool joined = a.device == b.device && a.row != b.row && !a.device->relays.empty();
  if (!joined) {
    tErrorReport().context(channelName(a)).text(nQZMDBG100::kReportKeyName, channelName(b))
        .raise(status, kErrorNoSwitchPath, kFile, __LINE__);
    return false;
  }
  // The two channels may come in either order, so they are sorted into row and column before the
  // index is computed.
  const tSwitchChannel& row = a.row ? a : b;
  const tSwitchChannel& column = a.row ? b : a;
  // Relays are numbered row by row. With 4 columns, row 2 and column 1 meet at relay 2 * 4 + 1 =
  // 9. tSwitchWork::inUse reverses this formula, so the two must change together.
  relay = tRelay{a.device, row.index * a.device->switchColumns.size() + column.index};
  return true;
}

// The relays of a list of names ("Switch1/k0:3, Switch1/k7"), in order.
bool findRelays(const tWideString& list, std::vector<tRelay>& relays, tStatus2& status) {
  tVector<tWideString> names;
  parseColonSyntaxStringToVectorW(list, names, status);
  if (status.isFatal()) return false;
  if (names.empty()) {
    tErrorReport().context(list).raise(status, kErrorInvalidListSyntax, kFile, __LINE__);
    return false;
  }
  // Relays named twice are kept twice, because readRelays returns one value per name in the order
  // of the list.
  for (const tWideString& name : names) {
    tDevicePtr device = findSwitch(devicePart(name), status);
    if (!device) return false;
    size_t index = indexOf(device->relays, ownPart(name));
    if (index == device->relays.size()) {
      tErrorReport().context(name).raise(status, kErrorRelayNotFound, kFile, __LINE__);
      return false;
    }
    // Relays found before a failing name stay in the vector, so callers discard it when this
    // returns false.
    relays.push_back(tRelay{device, index});
  }
  return true;
}

// The paths of a connection list: for each, its relays and its channels.
struct tPath {
  std::vector<tRelay> relays;
  std::vector<tSwitchChannel> channels;
};

bool findPaths(const std::vector<tWideString>& entries, std::vector<tPath>& paths, tStatus2& status) {
  // An error already present stops here, before the entries are scanned.
  if (status.isFatal()) return false;
  std::vector<tWideString> endpoints;
  // The endpoints of all entries lie in one flat vector; sizes says how many belong to each entry.
  std::vector<size_t> sizes;
  if (entries.empty() || !scanListEndpoints(entries, endpoints, &sizes)) {
    tErrorReport().context(entries.empty() ? tWideString() : entries.front())
        .raise(status, kErrorInvalidListSyntax, kFile, __LINE__);
    return false;
  }
  // Offset of the current entry's first endpoint. With sizes 2 and 3, the first path takes
  // endpoints 0 to 1 and the second 2 to 4.
  size_t next = 0;
  for (size_t size : sizes) {
    tPath path;
    for (size_t i = 0; i < size; ++i) {
      tSwitchChannel channel;
      if (!findChannel(endpoints[next + i], channel, status)) return false;
      // Each channel after the first is joined to the one before it, so a path of n channels has n
      // - 1 relays. Row, column, row gives two relays that share the column.
      if (!path.channels.empty()) {
        tRelay relay;
        if (!relayBetween(path.channels.back(), channel, relay, status)) return false;
        path.relays.push_back(relay);
      }
      path.channels.push_back(channel);
    }
    next += size;
    paths.push_back(std::move(path));
  }
  return true;
}

// The relays of the devices an operation touches, copied to work on.
class tSwitchWork {
 public:
  // states[i] must belong to devices[i]. The closed flags are copied here, so later changes stay
  // in this object until commit.
  tSwitchWork(std::vector<tDeviceState*> states, std::vector<tDevicePtr> devices)
      : _states(std::move(states)), _devices(std::move(devices)) {
    for (size_t i = 0; i < _states.size(); ++i) {
      std::vector<uint8_t> closed = _states[i]->relayClosed;
      // Relays the state has no entry for yet count as open.
      closed.resize(_devices[i]->relays.size(), 0);  // a configuration replaced since
      _closed.push_back(std::move(closed));
    }
  }

  // Refers to the working copy, so writing through it does not touch the device's state.
  std::vector<uint8_t>& closed(const tDevicePtr& device) { return _closed[slotOf(device)]; }
  bool isClosed(const tRelay& relay) { return closed(relay.device)[relay.index] != 0; }
  void set(const tRelay& relay, bool close) { closed(relay.device)[relay.index] = close ? 1 : 0; }

  // Whether a relay other than those given is closed on the channel's row or column.
  bool inUse(const tSwitchChannel& channel, const std::vector<tRelay>& own) {
    // Reads the working copy, so relays closed earlier in the same operation already count.
    const std::vector<uint8_t>& relays = closed(channel.device);
    const size_t columns = channel.device->switchColumns.size();
    for (size_t r = 0; r < relays.size(); ++r) {
      // With 4 columns, relay 9 lies on row 9 / 4 = 2 and on column 9 % 4 = 1.
      const bool touches = channel.row ? r / columns == channel.index : r % columns == channel.index;
      if (!touches || !relays[r]) continue;
      bool mine = false;
      // The device is compared as well as the index, since relays of different switches can share
      // an index.
      for (const tRelay& relay : own) mine = mine || (relay.device == channel.device && relay.index == r);
      if (!mine) return true;
    }
    return false;
  }

  // Keeps the copy: every relay that moved counts its closures and makes
  // its device settle. The latest time a device settles at.
  tClock::time_point commit() {
    // Read once, so that all devices moved by one operation settle from the same moment.
    const tClock::time_point now = tClock::now();
    tClock::time_point settled = now;
    for (size_t i = 0; i < _states.size(); ++i) {
      tDeviceState& state = *_states[i];
      // The state's vectors are brought to the size of the copy first, which keeps the indexing
      // below in range; added entries start open with a count of zero.
      state.relayClosed.resize(_closed[i].size(), 0);
      state.relayClosures.resize(_closed[i].size(), 0);
      bool moved = false;
      for (size_t r = 0; r < _closed[i].size(); ++r) {
        // Closing a relay that is already closed, or opening an open one, changes neither its
        // count nor the settling time.
        if (state.relayClosed[r] == _closed[i][r]) continue;
        moved = true;
        // Only the step from open to closed is counted; opening leaves the count as it is.
        if (_closed[i][r]) ++state.relayClosures[r];
        state.relayClosed[r] = _closed[i][r];
      }
      // settlingTimeOf gives seconds as a double, converted here to clock ticks. A device where
      // nothing moved keeps its earlier settledAt.
      if (moved)
        state.settledAt = now + std::chrono::duration_cast<tClock::duration>(
                                    std::chrono::duration<double>(settlingTimeOf(*_devices[i], state)));
      // Devices that did not move are included, so a wait also covers earlier operations. If one
      // device moves now and settles in 20 ms while another still needs 50 ms, the result lies 50
      // ms ahead. Without any pending settling it is the current time.
      settled = std::max(settled, state.settledAt);
    }
    return settled;
  }

 private:
  // The slot found in _devices is also valid in _states and _closed.
  size_t slotOf(const tDevicePtr& device) {
    for (size_t i = 0; i < _devices.size(); ++i)
      if (_devices[i] == device) return i;
    return 0;  // every device of an operation is among its own
  }
  // These three vectors run in parallel, one slot per device. The state pointers are used only
  // inside the useDeviceStates callback that supplied them.
  std::vector<tDeviceState*> _states;
  std::vector<tDevicePtr> _devices;
  std::vector<std::vector<uint8_t>> _closed;
};

// Runs `change` on a copy of the devices' relays, under their states'
// lock, and keeps it when the status holds no error then; waits for the
// relays to settle afterwards when asked.
template <class Change>
void changeSwitches(const std::vector<tDevicePtr>& devices, uint32_t waitForSettling, tStatus2& status,
                    Change&& change) {
  // With an error already present, no state is touched and nothing is waited for.
  if (status.isFatal()) return;
  // Set inside the callback and read after useDeviceStates has returned, so the sleep does not
  // hold up other users of the devices.
  tClock::time_point settled{};
  useDeviceStates(devices,
                  [&](const std::vector<tDeviceState*>& states) {
                    // The copy is taken and committed within one callback, so no other user of the
                    // states can change relays in between.
                    tSwitchWork work(states, devices);
                    change(work);
                    // An error raised by change skips the commit. The copy is then dropped and the
                    // relays of all devices stay as they were.
                    if (status.isNotFatal()) settled = work.commit();
                  },
                  status);
  // A sleep may end a little early on some platforms: the wait lasts until
  // the monotonic clock has passed the time.
  if (status.isNotFatal() && waitForSettling != 0)
    while (tClock::now() < settled) std::this_thread::sleep_until(settled);
}

// Each device must appear once. A second slot for the same switch would hold its own unchanged
// copy, and commit would write that over the changes made through the first slot.
void addDevice(std::vector<tDevicePtr>& devices, const tDevicePtr& device) {
  if (std::find(devices.begin(), devices.end(), device) == devices.end()) devices.push_back(device);
}

// Collected from the channels, in order of first appearance; the states passed to the callback
// follow this order.
std::vector<tDevicePtr> devicesOf(const std::vector<tPath>& paths) {
  std::vector<tDevicePtr> devices;
  for (const tPath& path : paths)
    for (const tSwitchChannel& channel : path.channels) addDevice(devices, channel.device);
  return devices;
}

// readRelays relies on this list holding the device of each relay it was built from.
std::vector<tDevicePtr> devicesOf(const std::vector<tRelay>& relays) {
  std::vector<tDevicePtr> devices;
  for (const tRelay& relay : relays) addDevice(devices, relay.device);
  return devices;
}

// Connects or disconnects the paths of a connection list, each in turn.
void connectPaths(const std::vector<tWideString>& entries, bool connect, uint32_t waitForSettling, tStatus2& status) {
  std::vector<tPath> paths;
  guardAllocation(status, kFile, __LINE__, [&] {
    // All names are resolved before any state is locked, so an unknown channel at the end of the
    // list changes nothing.
    if (!findPaths(entries, paths, status)) return;
    changeSwitches(devicesOf(paths), waitForSettling, status, [&](tSwitchWork& work) {
      // Each path sees the paths before it. In "r0->c0, r1->c0" the first closes its relay in the
      // copy, so the second finds c0 in use and raises an error, and neither connection is kept.
      for (const tPath& path : paths) {
        for (const tRelay& relay : path.relays) {
          // One closed relay is enough to refuse the whole path, even when its other relays are
          // open.
          if (connect && work.isClosed(relay))
            return tErrorReport().context(channelName(path.channels.front()))
                .text(nQZMDBG100::kReportKeyName, channelName(path.channels.back()))
                .raise(status, kErrorSwitchChannelsConnected, kFile, __LINE__);
          // Disconnecting needs each relay of the path closed; a partly closed path is refused.
          if (!connect && !work.isClosed(relay))
            return tErrorReport().context(channelName(path.channels.front()))
                .text(nQZMDBG100::kReportKeyName, channelName(path.channels.back()))
                .raise(status, kErrorSwitchChannelsNotConnected, kFile, __LINE__);
        }
        // Checked only when connecting, since opening a relay cannot join channels that were
        // apart.
        if (connect)
          for (const tSwitchChannel& channel : path.channels)
            if (work.inUse(channel, path.relays))
              return tErrorReport().context(channelName(channel))
                  .raise(status, kErrorSwitchChannelInUse, kFile, __LINE__);
        // Reached after the checks of the whole path have passed; the earlier returns leave the
        // lambda with the error set.
        for (const tRelay& relay : path.relays) work.set(relay, connect);
      }
    });
  });
}

void setRelays(const tWideString& list, bool close, uint32_t waitForSettling, tStatus2& status) {
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tRelay> relays;
    // Unlike connectPaths, this does not check whether channels are in use or relays already stand
    // as asked, so repeating a call is not an error and moves nothing.
    if (!findRelays(list, relays, status)) return;
    changeSwitches(devicesOf(relays), waitForSettling, status, [&](tSwitchWork& work) {
      for (const tRelay& relay : relays) work.set(relay, close);
    });
  });
}

// The switches of a device list ("Switch1, Switch2").
bool findSwitches(const tWideString& list, std::vector<tDevicePtr>& devices, tStatus2& status) {
  tVector<tWideString> names;
  cpStringWcToVector(list, names, status);
  if (status.isFatal()) return false;
  // A list without names is an error here, so callers have at least one switch to work on.
  if (names.empty()) {
    tErrorReport().context(list).raise(status, kErrorDeviceNotFound, kFile, __LINE__);
    return false;
  }
  for (const tWideString& name : names) {
    tDevicePtr device = findSwitch(name, status);
    if (!device) return false;
    // A switch named twice is kept once.
    addDevice(devices, device);
  }
  return true;
}

// What each relay of a list reads, through `read` of its state.
template <class Value, class Read>
void readRelays(const tWideString& list, tVector<Value>& values, tStatus2& status, Read&& read) {
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tRelay> relays;
    if (!findRelays(list, relays, status)) return;
    // Each device is locked once even when many of its relays are listed; the relays keep the
    // order and repeats of the list.
    std::vector<tDevicePtr> devices = devicesOf(relays);
    useDeviceStates(devices,
                    [&](const std::vector<tDeviceState*>& states) {
                      for (const tRelay& relay : relays) {
                        // The search succeeds because devices was built from these same relays,
                        // and its position matches that of the state.
                        size_t slot = size_t(std::find(devices.begin(), devices.end(), relay.device) - devices.begin());
                        const tDeviceState& state = *states[slot];
                        // Values are appended, so what the caller's vector already held stays in
                        // front. A failed push_back is reported as out of memory and ends the
                        // reading.
                        if (!values.push_back(read(state, relay.index))) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
                      }
                    },
                    status);
  });
}

// The state's vector may be shorter than the device's relay list until a commit has resized it; a
// relay beyond its end reads as open.
int32_t positionOf(const tDeviceState& state, size_t relay) {
  return relay < state.relayClosed.size() && state.relayClosed[relay] ? kRelayClosed : kRelayOpen;
}
// A relay beyond the end of the vector has no counted closure yet and reads as zero.
uint32_t closuresOf(const tDeviceState& state, size_t relay) {
  return relay < state.relayClosures.size() ? state.relayClosures[relay] : 0;
}

}  // namespace

void MAPISwitchSetTopologyAndReset(const tWideString& devices, const tWideString& topology, tStatus2& status) {
  tCallLogEntry("MAPISwitchSetTopologyAndReset").text("devices", devices).text("topology", topology);
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tDevicePtr> switches;
    if (!findSwitches(devices, switches, status)) return;
    const std::u16string_view wanted = nQZMHWCF100::trimName(topology);
    // All switches are checked before any is changed, so one that lacks the topology leaves the
    // others as they are.
    for (const tDevicePtr& device : switches)
      if (indexOf(device->switchTopologies, wanted) == device->switchTopologies.size())
        return tErrorReport().context(device->name).text(nQZMDBG100::kReportKeyName, wanted)
            .raise(status, kErrorTopologyNotSupported, kFile, __LINE__);
    useDeviceStates(switches,
                    [&](const std::vector<tDeviceState*>& states) {
                      // Stores the name as the device's own table spells it, not as the caller
                      // wrote it.
                      for (size_t i = 0; i < states.size(); ++i)
                        states[i]->topology = switches[i]->switchTopologies[indexOf(switches[i]->switchTopologies, wanted)];
                    },
                    status);
    // Runs under a second lock after the topologies are stored, and does nothing if storing them
    // failed. It does not wait, but relays that open here set the settling time, which
    // MAPISwitchWaitForSettling can wait for later.
    changeSwitches(switches, 0, status, [&](tSwitchWork& work) {
      for (const tDevicePtr& device : switches) std::fill(work.closed(device).begin(), work.closed(device).end(), 0);
    });
  });
}

void MAPISwitchConnect(const tWideString& channel1, const tWideString& channel2, uint32_t waitForSettling,
                       tStatus2& status) {
  tCallLogEntry("MAPISwitchConnect").text("channel1", channel1).text("channel2", channel2)
      .number("waitForSettling", waitForSettling);
  // The pair becomes a single entry such as "Switch1/r0->Switch1/c0". The guard is needed here
  // too, because the strings are joined before connectPaths enters its own.
  guardAllocation(status, kFile, __LINE__, [&] { connectPaths({channel1 + u"->" + channel2}, true, waitForSettling, status); });
}

void MAPISwitchDisconnect(const tWideString& channel1, const tWideString& channel2, uint32_t waitForSettling,
                          tStatus2& status) {
  tCallLogEntry("MAPISwitchDisconnect").text("channel1", channel1).text("channel2", channel2)
      .number("waitForSettling", waitForSettling);
  // Fails with kErrorSwitchChannelsNotConnected when the relay between the two channels is open.
  guardAllocation(status, kFile, __LINE__, [&] { connectPaths({channel1 + u"->" + channel2}, false, waitForSettling, status); });
}

void MAPISwitchConnectMultiple(const tWideString& connections, uint32_t waitForSettling, tStatus2& status) {
  tCallLogEntry("MAPISwitchConnectMultiple").text("connections", connections).number("waitForSettling", waitForSettling);
  // The entries form one operation: if one of them fails, none of the connections is kept.
  guardAllocation(status, kFile, __LINE__, [&] {
    connectPaths(connectionListEntries(connections, true), true, waitForSettling, status);
  });
}

void MAPISwitchDisconnectMultiple(const tWideString& connections, uint32_t waitForSettling, tStatus2& status) {
  tCallLogEntry("MAPISwitchDisconnectMultiple").text("connections", connections)
      .number("waitForSettling", waitForSettling);
  // A connection listed twice fails at its second mention, because the first has already opened
  // the relay in the copy; nothing is then disconnected.
  guardAllocation(status, kFile, __LINE__, [&] {
    connectPaths(connectionListEntries(connections, true), false, waitForSettling, status);
  });
}

void MAPISwitchFindPath(const tWideString& channel1, const tWideString& channel2, tWideString& path,
                        int32_t& pathStatus, tStatus2& status) {
  tCallLogEntry("MAPISwitchFindPath").text("channel1", channel1).text("channel2", channel2);
  guardAllocation(status, kFile, __LINE__, [&] {
    tSwitchChannel a, b;
    // path and pathStatus are written only at the end, so each error before that leaves them
    // unchanged.
    if (!findChannel(channel1, a, status) || !findChannel(channel2, b, status)) return;
    // A row and a column meet at one relay; two rows (or two columns) of one
    // switch are joined through a channel of the other kind, the first whose
    // path exists, else the first free, else the first (in use).
    std::vector<tSwitchChannel> via;
    // The same channel given twice gets no candidates and ends as an error in relayBetween, as do
    // channels of different switches.
    if (a.device == b.device && a.row == b.row && a.index != b.index &&
        !a.device->relays.empty()) {
      // Two rows are joined through a column and two columns through a row, so the other kind is
      // counted.
      const size_t count = a.row ? a.device->switchColumns.size() : a.device->switchRows.size();
      for (size_t i = 0; i < count; ++i) via.push_back(tSwitchChannel{a.device, !a.row, i});
    }
    std::vector<tSwitchChannel> hops;  // the chosen path's channels
    std::vector<tRelay> relays;
    int32_t found = kPathAvailable;
    // A path exists when all its own relays are closed, whatever else touches its channels.
    // Otherwise a foreign closed relay on one of the channels makes it in use. A path with only
    // some of its relays closed can therefore still be available.
    auto judge = [&](tSwitchWork& work, const std::vector<tSwitchChannel>& channels, const std::vector<tRelay>& own) {
      bool closed = true;
      for (const tRelay& relay : own) closed = closed && work.isClosed(relay);
      if (closed) return kPathExists;
      for (const tSwitchChannel& channel : channels)
        if (work.inUse(channel, own)) return kPathChannelInUse;
      return kPathAvailable;
    };
    if (via.empty()) {
      tRelay relay;
      if (!relayBetween(a, b, relay, status)) return;
      hops = {a, b};
      relays = {relay};
    }
    useDeviceStates({a.device},
                    [&](const std::vector<tDeviceState*>& states) {
                      // This copy is only read and never committed, so searching for a path moves
                      // no relay.
                      tSwitchWork work(states, {a.device});
                      if (via.empty()) {
                        found = judge(work, hops, relays);
                        return;
                      }
                      // Starting below the lowest rank lets the first candidate be taken even when
                      // it is in use.
                      int32_t best = 0;  // the rank of the chosen: exists 3, available 2, in use 1
                      for (const tSwitchChannel& x : via) {
                        tRelay first, second;
                        if (!relayBetween(a, x, first, status) || !relayBetween(x, b, second, status)) return;
                        const int32_t judged = judge(work, {a, x, b}, {first, second});
                        const int32_t rank = judged == kPathExists ? 3 : judged == kPathAvailable ? 2 : 1;
                        // An equal rank does not replace an earlier candidate. For ranks 1, 2, 2,
                        // 3 the first, second and fourth are taken in turn, and the fourth is the
                        // result.
                        if (rank <= best) continue;
                        best = rank;
                        found = judged;
                        hops = {a, x, b};
                        relays = {first, second};
                        // No later candidate can outrank an existing path.
                        if (rank == 3) break;
                      }
                    },
                    status);
    if (status.isFatal()) return;
    if (hops.empty()) {  // a switch without channels of the other kind
      tErrorReport().context(channelName(a)).text(nQZMDBG100::kReportKeyName, channelName(b))
          .raise(status, kErrorNoSwitchPath, kFile, __LINE__);
      return;
    }
    tWideString text;
    // Gives full names joined in order, such as "Switch1/r0->Switch1/c0->Switch1/r1".
    for (const tSwitchChannel& channel : hops) text += (text.empty() ? u"" : u"->") + channelName(channel);
    path = std::move(text);
    pathStatus = found;
  });
}

void MAPISwitchOpenRelays(const tWideString& relays, uint32_t waitForSettling, tStatus2& status) {
  tCallLogEntry("MAPISwitchOpenRelays").text("relays", relays).number("waitForSettling", waitForSettling);
  // Relays that are already open are accepted and do not restart the settling time.
  setRelays(relays, false, waitForSettling, status);
}

void MAPISwitchCloseRelays(const tWideString& relays, uint32_t waitForSettling, tStatus2& status) {
  tCallLogEntry("MAPISwitchCloseRelays").text("relays", relays).number("waitForSettling", waitForSettling);
  // Closes by name without the in-use check of the connect functions, so several relays on one row
  // or column can be closed together.
  setRelays(relays, true, waitForSettling, status);
}

void MAPISwitchWaitForSettling(const tWideString& devices, tStatus2& status) {
  tCallLogEntry("MAPISwitchWaitForSettling").text("devices", devices);
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tDevicePtr> switches;
    if (!findSwitches(devices, switches, status)) return;
    // The empty change moves nothing, so commit returns the latest settling time already recorded
    // for these switches, and the 1 asks for the wait.
    changeSwitches(switches, 1, status, [](tSwitchWork&) {});
  });
}

void MAPISwitchGetSingleRelayPosition(const tWideString& relay, int32_t& position, tStatus2& status) {
  tCallLogEntry("MAPISwitchGetSingleRelayPosition").text("relay", relay);
  tVector<int32_t> positions;
  readRelays(relay, positions, status, positionOf);
  // A list that expands to several relays is refused, and position keeps its old value.
  if (status.isNotFatal() && positions.size() != 1)
    return tErrorReport().context(relay).raise(status, kErrorInvalidListSyntax, kFile, __LINE__);
  if (status.isNotFatal()) position = positions[0];
}

void MAPISwitchGetSingleRelayCount(const tWideString& relay, uint32_t& count, tStatus2& status) {
  tCallLogEntry("MAPISwitchGetSingleRelayCount").text("relay", relay);
  tVector<uint32_t> counts;
  readRelays(relay, counts, status, closuresOf);
  // As with the single position, exactly one relay must be named and count is untouched on an
  // error.
  if (status.isNotFatal() && counts.size() != 1)
    return tErrorReport().context(relay).raise(status, kErrorInvalidListSyntax, kFile, __LINE__);
  if (status.isNotFatal()) count = counts[0];
}

void MAPISwitchGetMultipleRelayPositions(const tWideString& relays, tVector<int32_t>& positions, tStatus2& status) {
  tCallLogEntry("MAPISwitchGetMultipleRelayPositions").text("relays", relays);
  // Gives one position per listed relay, all of them read under a single lock.
  readRelays(relays, positions, status, positionOf);
}

void MAPISwitchGetMultipleRelayCounts(const tWideString& relays, tVector<uint32_t>& counts, tStatus2& status) {
  tCallLogEntry("MAPISwitchGetMultipleRelayCounts").text("relays", relays);
  readRelays(relays, counts, status, closuresOf);
}

void MAPISwitchDisconnectAll(const tWideString& device, uint32_t waitForSettling, tStatus2& status) {
  tCallLogEntry("MAPISwitchDisconnectAll").text("device", device).number("waitForSettling", waitForSettling);
  guardAllocation(status, kFile, __LINE__, [&] {
    tDevicePtr found = findSwitch(nQZMHWCF100::trimName(device), status);
    if (!found) return;
    // Opens the relays whether or not they were closed, so a switch with nothing connected is not
    // an error. The topology stays as it is.
    changeSwitches({found}, waitForSettling, status, [&](tSwitchWork& work) {
      std::fill(work.closed(found).begin(), work.closed(found).end(), 0);
    });
  });
}

}  // namespace nQZMSAI100
