/*
 * Reads and writes switch attributes picked by numeric identifier, either for one channel found by
 * its qualified name or for a device the caller already holds. Channel calls split the name into
 * device and channel index, then run a small callback on that device's state. Device calls first
 * decide whether the identifier is a switch attribute, and their bool result says whether it was
 * answered here, not whether it succeeded. Configured facts come from the device record; values
 * that change at run time come from the device state, where a channel without an entry reads as 0.
 * The overloads differ by value type, so an identifier served by one is reported as not supported
 * by another.
 */
#include "devices/namedSwitches.h"

#include <algorithm>
#include <chrono>

#include <qzvyx/tConfigSessionManager.h>

#include "devices/deviceServices.h"
#include "devices/deviceState.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "namedSwitches";

using nQZMHWCF100::tDevice;
using tLimits = tDevice::tSwitchChannelLimits;

// Returns void so that callbacks which return nothing can leave with `return notSupported(...)` in
// one statement.
void notSupported(std::u16string_view name, uint32_t identifier, tStatus2& status) {
  tErrorReport().property(identifier).context(name).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
}

// The switch and the channel's place among its channels.
bool findSwitchChannel(const tWideString& qualified, nQZMHWCF100::tDevicePtr& device, uint32_t& channel,
                       tStatus2& status) {
  if (status.isFatal()) return false;
  std::u16string_view name = qualified;
  // A name without the session marker gives npos, which min turns into the full length, so the
  // same line handles both forms of name.
  name = nQZMHWCF100::trimName(name.substr(0, std::min(name.find(kSessionMarker), name.size())));
  // Only the first slash splits: "Switch1/ch0" gives the device "Switch1" and the channel "ch0",
  // and a later slash would stay in the channel part.
  const size_t slash = name.find(u'/');
  device = findDeviceOfKind(name.substr(0, std::min(slash, name.size())),
                            [](const tDevice& d) { return d.isSwitch(); }, kErrorNotASwitch, status);
  if (!device) return false;
  // Without a slash the channel part is empty, so a bare device name is not itself compared with
  // the channel names.
  const std::u16string_view own = slash == std::u16string_view::npos ? std::u16string_view() : name.substr(slash + 1);
  // The output parameter is the loop counter. It is the channel's index on a match, but equals the
  // channel count after a failed search, so callers must not use it when the result is false.
  for (channel = 0; channel < device->switchChannels.size(); ++channel)
    if (nQZMHWCF100::namesEqual(device->switchChannels[channel], own)) return true;
  tErrorReport().context(name).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
  return false;
}

// Runs `use(device, channel, state)` on the named channel's switch state.
template <class Use>
void useChannel(const tWideString& name, tStatus2& status, Use&& use) {
  nQZMHWCF100::tDevicePtr device;
  uint32_t channel = 0;
  if (!findSwitchChannel(name, device, channel, status)) return;
  // The local device pointer holds the device while the callback uses references to it and its
  // state.
  useDeviceState(*device, [&](tDeviceState& state) { use(*device, channel, state); }, status);
}

// Maps an identifier to the field that holds it, as a read-only pointer to member; null means the
// identifier is no limit. The identifiers do not follow the order of the fields, so each needs its
// own case.
const double tLimits::*limitOf(uint32_t identifier) {
  switch (identifier) {
    case 0x648: return &tLimits::maxACCarryCurrent;
    case 0x646: return &tLimits::maxACSwitchCurrent;
    case 0x642: return &tLimits::maxACCarryPower;
    case 0x644: return &tLimits::maxACSwitchPower;
    case 0x647: return &tLimits::maxDCCarryCurrent;
    case 0x645: return &tLimits::maxDCSwitchCurrent;
    case 0x643: return &tLimits::maxDCCarryPower;
    case 0x649: return &tLimits::maxDCSwitchPower;
    case 0x651: return &tLimits::maxACVoltage;
    case 0x650: return &tLimits::maxDCVoltage;
    case 0x640: return &tLimits::bandwidth;
    case 0x641: return &tLimits::impedance;
    default: return nullptr;
  }
}

tWideString joined(const std::vector<tWideString>& names) {
  tWideString text;
  // The separator goes before each name but the first: "ch0" and "ch1" give "ch0, ch1", and an
  // empty list gives an empty text.
  for (size_t i = 0; i < names.size(); ++i) text += (i ? u", " : u"") + names[i];
  return text;
}

// The identifiers of all value types together. One missing here makes the device calls return
// false before they reach their own cases, so a new attribute must be added in both places.
bool isSwitchDeviceAttribute(uint32_t identifier) {
  switch (identifier) {
    case 0x1244: case 0x17DA: case 0x22DB: case 0x1243: case 0x17DC: case 0x18E6: case 0x18E7: case 0x18E8:
    case 0x18E9: case 0x18EA: case 0x193D: case 0x301A: return true;
    default: return false;
  }
}

// A switch attribute of a device that is no switch: not supported.
bool switchOnly(const tDevice& device, uint32_t identifier, tStatus2& status) {
  // True means the identifier belongs here, even when the device is no switch and the error has
  // just been raised; callers must look at the status as well.
  if (!isSwitchDeviceAttribute(identifier)) return false;
  if (!device.isSwitch()) notSupported(device.name, identifier, status);
  return true;
}

}  // namespace

void namedSwitchChannelGet(uint32_t identifier, const tWideString& name, int32_t& value, tStatus2& status) {
  useChannel(name, status, [&](const tDevice& d, uint32_t channel, tDeviceState& state) {
    if (identifier != 0x18E4) return notSupported(d.name, identifier, status);
    auto found = state.channelUsage.find(channel);
    // Looks up with find rather than operator[], so reading a channel that was never set leaves no
    // entry behind.
    value = found == state.channelUsage.end() ? 0 : found->second;
  });
}

void namedSwitchChannelGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status) {
  useChannel(name, status, [&](const tDevice& d, uint32_t channel, tDeviceState& state) {
    // The cast to void gives this return the same type as the other ones, as the lambda's return
    // type is deduced.
    if (identifier == 0x18E5) return void(value = d.switchLimits.wireMode);
    if (identifier != 0x2F9E) return notSupported(d.name, identifier, status);
    auto found = state.analogBusSharing.find(channel);
    value = found == state.analogBusSharing.end() ? 0 : found->second;
  });
}

void namedSwitchChannelGet(uint32_t identifier, const tWideString& name, double& value, tStatus2& status) {
  useChannel(name, status, [&](const tDevice& d, uint32_t, tDeviceState&) {
    const double tLimits::*limit = limitOf(identifier);
    if (!limit) return notSupported(d.name, identifier, status);
    // The limits belong to the device, so each channel of one switch reads the same numbers; the
    // channel is resolved only to check the name.
    value = d.switchLimits.*limit;
  });
}

void namedSwitchChannelSet(uint32_t identifier, const tWideString& name, int32_t value, tStatus2& status) {
  useChannel(name, status, [&](const tDevice& d, uint32_t channel, tDeviceState& state) {
    if (identifier != 0x18E4) return notSupported(d.name, identifier, status);
    // A first set for a channel inserts a map entry, which can run out of memory, hence the guard.
    guardAllocation(status, kFile, __LINE__, [&] { state.channelUsage[channel] = value; });
  });
}

void namedSwitchChannelSet(uint32_t identifier, const tWideString& name, uint32_t value, tStatus2& status) {
  useChannel(name, status, [&](const tDevice& d, uint32_t channel, tDeviceState& state) {
    if (identifier != 0x2F9E) return notSupported(d.name, identifier, status);
    // Any nonzero value is kept as 1, so a set of 5 reads back as 1.
    guardAllocation(status, kFile, __LINE__, [&] { state.analogBusSharing[channel] = value != 0 ? 1 : 0; });
  });
}

bool switchDeviceGet(const tDevice& d, uint32_t identifier, uint32_t& value, tStatus2& status) {
  // Two cases leave here: a foreign identifier returns false, while a switch attribute returns
  // true when the status is fatal, whether from before or from switchOnly just now.
  if (!switchOnly(d, identifier, status) || status.isFatal()) return isSwitchDeviceAttribute(identifier);
  switch (identifier) {
    case 0x18E6: value = uint32_t(d.relays.size()); break;
    case 0x18E8: value = uint32_t(d.switchChannels.size()); break;
    case 0x18E9: value = uint32_t(d.switchRows.size()); break;
    case 0x18EA: value = uint32_t(d.switchColumns.size()); break;
    case 0x17DA: useDeviceState(d, [&](tDeviceState& s) { value = s.autoConnectAnalogBus; }, status); break;
    case 0x22DB: useDeviceState(d, [&](tDeviceState& s) { value = s.powerDownLatchingRelays; }, status); break;
    // Settling is worked out at the moment of the read by comparing the clock with settledAt, so
    // no timer has to flip a flag.
    case 0x1243:
      useDeviceState(d, [&](tDeviceState& s) { value = std::chrono::steady_clock::now() >= s.settledAt ? 1 : 0; },
                     status);
      break;
    // Reached by switch attributes of another value type, such as 0x301A, which the double
    // overload reads.
    default: notSupported(d.name, identifier, status);
  }
  return true;
}

bool switchDeviceGet(const tDevice& d, uint32_t identifier, double& value, tStatus2& status) {
  if (!switchOnly(d, identifier, status) || status.isFatal()) return isSwitchDeviceAttribute(identifier);
  if (identifier == 0x301A) value = d.temperature;
  else if (identifier == 0x1244) useDeviceState(d, [&](tDeviceState& s) { value = settlingTimeOf(d, s); }, status);
  else notSupported(d.name, identifier, status);
  return true;
}

bool switchDeviceGet(const tDevice& d, uint32_t identifier, tWideString& value, tStatus2& status) {
  if (!switchOnly(d, identifier, status) || status.isFatal()) return isSwitchDeviceAttribute(identifier);
  guardAllocation(status, kFile, __LINE__, [&] {
    if (identifier == 0x17DC) value = joined(d.relays);
    else if (identifier == 0x18E7) value = joined(d.switchChannels);
    else if (identifier == 0x193D)
      useDeviceState(d, [&](tDeviceState& s) {
        // A topology in the state wins, then the first configured one; the emptiness test comes
        // before the index so that a switch without topologies gives an empty text.
        value = !s.topology.empty() ? s.topology : d.switchTopologies.empty() ? tWideString() : d.switchTopologies[0];
      }, status);
    else notSupported(d.name, identifier, status);
  });
  return true;
}

bool switchDeviceSet(const tDevice& d, uint32_t identifier, uint32_t value, tStatus2& status) {
  if (!switchOnly(d, identifier, status) || status.isFatal()) return isSwitchDeviceAttribute(identifier);
  if (identifier == 0x17DA) useDeviceState(d, [&](tDeviceState& s) { s.autoConnectAnalogBus = value ? 1 : 0; }, status);
  else if (identifier == 0x22DB)
    useDeviceState(d, [&](tDeviceState& s) { s.powerDownLatchingRelays = value ? 1 : 0; }, status);
  else notSupported(d.name, identifier, status);
  return true;
}

bool switchDeviceSet(const tDevice& d, uint32_t identifier, double value, tStatus2& status) {
  if (!switchOnly(d, identifier, status) || status.isFatal()) return isSwitchDeviceAttribute(identifier);
  // The comma runs the void call and then yields true, since the identifier was answered even
  // though it failed.
  if (identifier != 0x1244) return notSupported(d.name, identifier, status), true;
  // A time to settle is never negative (nor not a number).
  if (!(value >= 0))
    return tErrorReport().property(identifier).number(nQZMDBG100::kReportKeyAttributeValue, value)
               .raise(status, kErrorValueNotSupported, kFile, __LINE__),
           true;
  // Only the duration is kept; settledAt stays as it was.
  useDeviceState(d, [&](tDeviceState& s) { s.settlingTime = value; }, status);
  return true;
}

}  // namespace nQZMSAI100
