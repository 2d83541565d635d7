// Device capabilities: values that the hardware configuration gives for each
// device, by attribute identifier, which a set may replace for the life of
// the process.
#include <qzvyx/capabilities.h>

#include <initializer_list>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/enums.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzvyx/taskAttributes.h>

#include "attributes/attributeValueAccess.h"
#include "support/callLog.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMHWCF100::tDevice;

namespace {

// Serves reads, replacements and resets of device properties from a constant table whose rows pair
// an identifier with a function that works the value out of a device's configuration. The get, set
// and reset entry points all go through currentValue, which resolves the name and the row,
// computes the value and lays a stored replacement over it. Replacements sit in one process-wide
// map behind a mutex. currentValue takes and releases that mutex itself, so a caller may lock it
// only after currentValue has returned.
constexpr const char* kFile = "capabilities";

// 0 when the device has the capability (its value in `value`), else the
// code that says why not.
using tCompute = int32_t (*)(const tDevice& device, tValue& value);

// One row of the table. compute is a plain function pointer, so the lambdas that fill it cannot
// capture; what they need must come from the device.
struct tCapability {
  tAttributeID identifier;
  const char* name;
  tCompute compute;
};

// Asked before a list is built, this keeps two answers apart: a device without the subsystem gives
// kErrorAttributeNotSupported, while one that has it with nothing to list gives
// kErrorAttributeHasNoValue through giveList.
bool has(const tDevice& d, nQZMHWCF100::tSubsystem subsystem) { return d.subsystems[subsystem].present; }

// A list the device has: kErrorAttributeHasNoValue when it has no entries.
template <class V>
int32_t giveList(V&& list, tValue& value) {
  if (list.empty()) return kErrorAttributeHasNoValue;
  // The vector type of the list becomes the type of the value, which sameType later holds callers
  // to.
  value = tValue(list);
  return 0;
}

// Flattens to minimum, maximum pairs, so range i is at 2i and 2i + 1: the ranges -10 to 10 and -5
// to 5 become -10, 10, -5, 5.
tF64Vector rangesOf(const std::vector<nQZMHWCF100::tRange>& ranges) {
  tF64Vector flat;
  for (const nQZMHWCF100::tRange& range : ranges) {
    flat.push_back(range.minimum);
    flat.push_back(range.maximum);
  }
  return flat;
}

// Gives one entry per port: 3 ports of 8 lines become 8, 8, 8. A count of 0 gives an empty list,
// which giveList turns into kErrorAttributeHasNoValue.
tU32Vector repeated(uint32_t count, uint32_t value) {
  tU32Vector values;
  for (uint32_t i = 0; i < count; ++i) values.push_back(value);
  return values;
}

// Numbers the channels from 0: a device Dev1 with kind ai and count 2 gives Dev1/ai0 and Dev1/ai1.
tWStringVector channelNames(const tDevice& d, const char16_t* kind, uint32_t count) {
  tWStringVector names;
  for (uint32_t i = 0; i < count; ++i) {
    tWideString name = d.name + u"/" + kind;
    // std::to_string gives narrow characters; decimal digits have the same codes in UTF-16, so
    // widening them one by one is enough.
    for (char c : std::to_string(i)) name.push_back(char16_t(c));
    names.push_back(tAttributeWString(name));
  }
  return names;
}

// The enumeration values of the bits set, in the order of the pairs.
struct tBitValue {
  uint32_t bit;
  int32_t value;
};
// A bit that no pair names adds nothing, so a mask of only such bits gives an empty list.
tI32Vector valuesOfBits(uint32_t bits, std::initializer_list<tBitValue> pairs) {
  tI32Vector values;
  for (const tBitValue& pair : pairs)
    if (bits & pair.bit) values.push_back(pair.value);
  return values;
}

tI32Vector sampleModesOf(uint32_t bits) {
  return valuesOfBits(bits, {{nQZMHWCF100::kModeFinite, nQZVYXA100::kAcquisitionFinite},
                             {nQZMHWCF100::kModeContinuous, nQZVYXA100::kAcquisitionContinuous},
                             {nQZMHWCF100::kModeHardwareTimedSinglePoint, nQZVYXA100::kAcquisitionHWTimedSinglePoint}});
}

// The order of the pairs is also an order of preference, because CapAIDefaultTermCfg reports the
// first entry: a device with both the differential and the referenced single-ended bit defaults to
// kTerminalRSE. Reordering the pairs changes that default.
tI32Vector terminalConfigurationsOf(uint32_t bits) {
  return valuesOfBits(bits, {{nQZMHWCF100::kTerminalReferencedSingleEnded, nQZVYXA100::kTerminalRSE},
                             {nQZMHWCF100::kTerminalNonReferencedSingleEnded, nQZVYXA100::kTerminalNRSE},
                             {nQZMHWCF100::kTerminalDifferential, nQZVYXA100::kTerminalDifferential},
                             {nQZMHWCF100::kTerminalPseudoDifferential, nQZVYXA100::kTerminalPseudoDifferential}});
}

// Sorted by identifier.
const tCapability kCapabilities[] = {
    {0x7A50, "CapProductType", [](const tDevice& d, tValue& v) { return v = tValue(tAttributeWString(d.productType)), 0; }},
    {0x7A51, "CapProductNum", [](const tDevice& d, tValue& v) { return v = tValue(d.productNumber), 0; }},
    {0x7A52, "CapSerialNum", [](const tDevice& d, tValue& v) { return v = tValue(d.serialNumber), 0; }},
    {0x7A53, "CapIsSimulated",
     [](const tDevice& d, tValue& v) { return v = tValue(uint32_t(d.simulated), tAttributeValueType::kBool), 0; }},
    {0x7A54, "CapAIMaxRate",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogInput)) return kErrorAttributeNotSupported;
       // The comma expression assigns the value first and then returns 0, the code for success.
       return v = tValue(d.subsystems[nQZMHWCF100::kSubsystemAnalogInput].maximumRate), 0;
     }},
    {0x7A55, "CapAIVoltageRngs",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogInput)) return kErrorAttributeNotSupported;
       return giveList(rangesOf(d.analogInputRanges), v);
     }},
    {0x7A56, "CapAOVoltageRngs",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogOutput)) return kErrorAttributeNotSupported;
       return giveList(rangesOf(d.analogOutputRanges), v);
     }},
    {0x7A57, "CapAIPhysicalChans",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogInput)) return kErrorAttributeNotSupported;
       return giveList(channelNames(d, u"ai", d.analogInputs), v);
     }},
    {0x7A58, "CapAOPhysicalChans",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogOutput)) return kErrorAttributeNotSupported;
       return giveList(channelNames(d, u"ao", d.analogOutputs), v);
     }},
    {0x7A59, "CapTerminals",
     [](const tDevice& d, tValue& v) {
       tWStringVector names;
       // Terminal names start with a slash, as in /Dev1/PFI0, unlike the channel names above,
       // which start with the device name.
       for (const tWideString& terminal : d.terminals) names.push_back(tAttributeWString(u"/" + d.name + u"/" + terminal));
       return giveList(names, v);
     }},
    {0x7A5A, "CapAIChanCount", [](const tDevice& d, tValue& v) { return v = tValue(int32_t(d.analogInputs)), 0; }},
    {0x7A5B, "CapAISampModes",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogInput)) return kErrorAttributeNotSupported;
       return giveList(sampleModesOf(d.subsystems[nQZMHWCF100::kSubsystemAnalogInput].sampleModes), v);
     }},
    {0x7A5C, "CapAITermCfgs",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogInput)) return kErrorAttributeNotSupported;
       return giveList(terminalConfigurationsOf(d.terminalConfigurations), v);
     }},
    {0x7A5D, "CapPortWidths",
     [](const tDevice& d, tValue& v) { return giveList(repeated(d.ports, d.linesPerPort), v); }},
    {0x7A5E, "CapPortsBuffered",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemDigitalInput)) return kErrorAttributeNotSupported;
       // The configuration holds timing types for the whole subsystem, not by port, so each port
       // gets the same 1 or 0. The mask is applied before the conditional operator chooses.
       uint32_t buffered = d.subsystems[nQZMHWCF100::kSubsystemDigitalInput].timingTypes & nQZMHWCF100::kTimingSampleClock ? 1 : 0;
       return giveList(repeated(d.ports, buffered), v);
     }},
    {0x7A5F, "CapAIDefaultTermCfg",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogInput)) return kErrorAttributeNotSupported;
       tI32Vector configurations = terminalConfigurationsOf(d.terminalConfigurations);
       // With no known configuration bit this falls back to kTerminalDefault instead of failing,
       // where CapAITermCfgs for the same device gives kErrorAttributeHasNoValue.
       return v = tValue(int32_t(configurations.empty() ? nQZVYXA100::kTerminalDefault : configurations[0])), 0;
     }},
    {0x7A60, "CapCounterCount", [](const tDevice& d, tValue& v) { return v = tValue(d.counters), 0; }},
    {0x7A61, "CapAIMaxBufferSamps",
     [](const tDevice& d, tValue& v) {
       if (!has(d, nQZMHWCF100::kSubsystemAnalogInput)) return kErrorAttributeNotSupported;
       // 16 shifted left by 20 is 16,777,216, the same for each device with analog input. The
       // uint64_t fixes the type that a get or set must bring.
       return v = tValue(uint64_t(16) << 20), 0;
     }},
    {0x7A62, "CapTimeOffset", [](const tDevice&, tValue& v) { return v = tValue(int64_t(0)), 0; }},
};

// Scans from the front, so the lookup does not depend on the rows being sorted. The pointer leads
// into the constant table and stays valid; null means an unknown identifier.
const tCapability* findCapability(tAttributeID identifier) {
  for (const tCapability& capability : kCapabilities)
    if (capability.identifier == identifier) return &capability;
  return nullptr;
}

// The values sets gave, by folded device name and identifier.
struct tOverrides {
  std::mutex lock;
  // The key uses the configuration's own device name, folded, so session-qualified and plain names
  // of one device share an entry.
  std::map<std::pair<tWideString, tAttributeID>, tValue> values;
};
tOverrides& overrides() {
  static auto* o = new tOverrides;  // outlives every module that may still call in
  return *o;
}

// The device a session-qualified name names.
nQZMHWCF100::tDevicePtr findNamedDevice(const tWideString& name, tStatus2& status) {
  std::u16string_view device = name;
  // Without a marker find gives npos, and substr then keeps the whole name.
  device = device.substr(0, device.find(kSessionMarker));
  // The lookup reports into its own status, so that its code can be raised again on the caller's
  // with the device name as context.
  tStatus2 local;
  nQZMHWCF100::tDevicePtr found = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(device, local);
  if (!found) tErrorReport().context(device).raise(status, local.getCode(), kFile, __LINE__);
  return found;
}

// Whether two values are of one type as the capabilities hold them.
bool sameType(const tValue& a, const tValue& b) {
  // Two values match when one listed type can be got from both. A capability of a new type needs
  // its own pair here, or its gets and sets end in kErrorWrongClass.
  return (a.get<uint32_t>() && b.get<uint32_t>()) || (a.get<int32_t>() && b.get<int32_t>()) ||
         (a.get<uint64_t>() && b.get<uint64_t>()) || (a.get<int64_t>() && b.get<int64_t>()) ||
         (a.get<double>() && b.get<double>()) || (a.get<tAttributeWString>() && b.get<tAttributeWString>()) ||
         (a.get<tI32Vector>() && b.get<tI32Vector>()) || (a.get<tF64Vector>() && b.get<tF64Vector>()) ||
         (a.get<tWStringVector>() && b.get<tWStringVector>()) || (a.get<tU32Vector>() && b.get<tU32Vector>());
}

// The capability's current value: what a set gave, else the configuration's.
// False, with the code, when the device lacks it or the call fails.
bool currentValue(const tWideString& name, tAttributeID identifier, const tCapability*& capability,
                  tWideString& key, tValue& value, tStatus2& status) {
  capability = findCapability(identifier);
  nQZMHWCF100::tDevicePtr device = findNamedDevice(name, status);
  // The device is judged before the identifier, so when both are unknown the caller sees the
  // device's error.
  if (!device) return false;
  if (!capability) {
    tErrorReport().property(identifier).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
    return false;
  }
  int32_t code = 0;
  guardAllocation(status, kFile, __LINE__, [&] {
    key = foldName(device->name);
    code = capability->compute(*device, value);
  });
  // This must come before the test of code: an allocation that fails before compute returns leaves
  // code at 0, which alone would read as success.
  if (status.isFatal()) return false;
  // The device is asked before the stored replacements, so a set cannot give a device a capability
  // it lacks: without analog output, a set of CapAOVoltageRngs ends here.
  if (code) {
    tErrorReport().property(identifier).context(device->name).raise(status, code, kFile, __LINE__);
    return false;
  }
  tOverrides& o = overrides();
  std::lock_guard guard(o.lock);
  auto it = o.values.find({key, identifier});
  // Copied under the lock, since another thread may replace or erase the entry once it is
  // released.
  if (it != o.values.end()) value = it->second;
  // A failed copy shows as a flag on the value, so it is asked for here, for the computed value
  // and the stored one alike.
  if (value.allocationFailed()) setError(status, kErrorOutOfMemory, kFile, __LINE__);
  return status.isNotFatal();
}

}  // namespace

// The value is input as well as output: the type it holds on entry must be the capability's. It is
// left as it was on each early return.
void getDeviceCapabilitiesAttribute(const tWideString& device, const tAttributeID& attributeID, tValue& value,
                                    tStatus2& status) {
  tCallLogEntry("getDeviceCapabilitiesAttribute").text("device", device).number("attributeID", uint64_t(attributeID));
  if (status.isFatal()) return;
  const tCapability* capability = nullptr;
  tWideString key;
  tValue current;
  if (!currentValue(device, attributeID, capability, key, current, status)) return;
  if (!sameType(current, value)) return setBareCode(status, kErrorWrongClass);
  value = std::move(current);
}

void setDeviceCapabilitiesAttribute(const tWideString& device, const tAttributeID& attributeID, const tValue& value,
                                    tStatus2& status) {
  tCallLogEntry("setDeviceCapabilitiesAttribute").text("device", device).number("attributeID", uint64_t(attributeID));
  if (status.isFatal()) return;
  const tCapability* capability = nullptr;
  tWideString key;
  tValue current;
  if (!currentValue(device, attributeID, capability, key, current, status)) return;
  if (!sameType(current, value)) return setBareCode(status, kErrorWrongClass);
  // Copied before the lock is taken, so a failed copy returns with the map untouched and only a
  // move is left to do.
  tValue stored(value);
  if (stored.allocationFailed()) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  tOverrides& o = overrides();
  std::lock_guard guard(o.lock);
  // Indexing the map may allocate a new entry, hence the guard; a second set for the same key
  // overwrites the first.
  guardAllocation(status, kFile, __LINE__, [&] { o.values[{key, attributeID}] = std::move(stored); });
}

void resetDeviceCapabilitiesAttribute(const tWideString& device, const tAttributeID& attributeID, tStatus2& status) {
  tCallLogEntry("resetDeviceCapabilitiesAttribute").text("device", device).number("attributeID", uint64_t(attributeID));
  if (status.isFatal()) return;
  const tCapability* capability = nullptr;
  tWideString key;
  tValue current;
  // Called for its checks and the key; the value it gives is dropped. An unknown device or
  // identifier is thus an error even when there is nothing to erase.
  if (!currentValue(device, attributeID, capability, key, current, status)) return;
  tOverrides& o = overrides();
  std::lock_guard guard(o.lock);
  // Erasing a key that was never set does nothing, so a repeated reset succeeds.
  o.values.erase({key, attributeID});
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Forgets every capability a set replaced.
QZVYXFU_API void resetCapabilities() {
  nQZMSAI100::tOverrides& o = nQZMSAI100::overrides();
  std::lock_guard guard(o.lock);
  // Later reads give the configuration's values again, for all devices.
  o.values.clear();
}

}  // namespace qzvyxTesting
