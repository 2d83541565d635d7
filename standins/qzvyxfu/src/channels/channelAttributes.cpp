// Channel settings as attribute objects, and the channel list's side of them.
#include "channels/channelAttributes.h"

#include <new>
#include <type_traits>

#include <qzvyx/channelApi.h>
#include <qzvyx/statusCodes.h>

#include "attributes/attributeValueAccess.h"
#include "channels/customScales.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using nQZMEL200::tAttributeWString;

namespace {

// Goes with __LINE__ into the errors set here, so that they can be traced to their place.
constexpr const char* kFile = "channelAttributes";

// The order counts: refreshChannelFields takes the units from the first of these that a channel
// holds. An attribute left out is unknown to isUnitsAttribute, and a change to it would not reach
// the channel's `units` field.
constexpr tAttributeID kUnitsAttributes[] = {
    kAttributeAIVoltageUnits,  kAttributeAIVoltageRMSUnits, kAttributeAICurrentUnits, kAttributeAICurrentRMSUnits,
    kAttributeAITemperatureUnits, kAttributeFrequencyUnits, kAttributeResistanceUnits, kAttributeChargeUnits,
    kAttributeStrainUnits,     kAttributeBridgeUnits,       kAttributeForceUnits,     kAttributePressureUnits,
    kAttributeTorqueUnits,     kAttributeLVDTUnits,         kAttributeRVDTUnits,      kAttributeEddyUnits,
    kAttributeAccelUnits,      kAttributeVelocityUnits,     kAttributeSoundPressureUnits, kAttributeAOVoltageUnits,
    kAttributeAOCurrentUnits,
};

// The switch has no default, so a compiler can warn of a kind without a case; the return after it
// serves a value that matches none of them.
int32_t channelTypeOf(tChannelKind kind) {
  switch (kind) {
    case kChannelAnalogInput: return nQZVYXA100::kChannelTypeAI;
    case kChannelAnalogOutput: return nQZVYXA100::kChannelTypeAO;
    case kChannelDigitalInput: return nQZVYXA100::kChannelTypeDI;
    case kChannelDigitalOutput: return nQZVYXA100::kChannelTypeDO;
    case kChannelCounterInput: return nQZVYXA100::kChannelTypeCI;
    case kChannelCounterOutput: return nQZVYXA100::kChannelTypeCO;
  }
  return nQZVYXA100::kChannelTypeAI;
}

// The attribute's coerced value as T; false when it holds no T.
template <class T>
bool readValue(const tAttributeOwner& owner, tAttributeID identifier, T& out) {
  // The type must match exactly: an int32_t attribute is not read as a uint32_t or a double. On
  // false, `out` keeps what it held, which refreshChannelFields relies on. The attribute's state
  // is not looked at, so a default is read like a value that was set.
  iAttribute* attribute = owner.getAttribute(identifier);
  if (!attribute) return false;
  bool read = false;
  withTypedAttribute(*attribute, [&](auto& typed) {
    // Decided at compile time, because the lambda is built for each attribute type and the
    // assignment would not compile for types that do not convert to T.
    if constexpr (std::is_same_v<typename std::remove_reference_t<decltype(typed)>::value_type, T>) {
      out = typed.coercedValue;
      read = true;
    }
  });
  return read;
}

// A missing text is normal and leaves a field alone, while a failed copy must become an error; a
// bool could not tell them apart.
enum class tTextRead { kAbsent, kRead, kFailed };

// The text attribute's value into `out`; kAbsent when the owner holds no
// such text, kFailed when a copy could not get its storage.
tTextRead readText(const tAttributeOwner& owner, tAttributeID identifier, tWideString& out) {
  // Two copies are made, and each reports a lack of storage in its own way: the attribute's text
  // by a flag, the wide string by an exception.
  tAttributeWString text;
  if (!readValue(owner, identifier, text)) return tTextRead::kAbsent;
  if (text.allocationFailed()) return tTextRead::kFailed;
  try {
    out.assign(text.view());
  } catch (const std::bad_alloc&) {
    return tTextRead::kFailed;
  }
  return tTextRead::kRead;
}

// A setting of a value built from `made`, marked when either lacks storage.
template <class T>
tChannelSetting settingOf(tAttributeID identifier, const T& made) {
  // The failure is noted in the setting and not raised, as there is no status here;
  // makeChannelAttributes turns it into an error.
  tChannelSetting setting(identifier, tValue(made));
  setting.allocationFailed = nQZMEL200::attributeValueAllocationFailed(made);
  return setting;
}

}  // namespace

bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, double& out) {
  return readValue(owner, identifier, out);
}
bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, int32_t& out) {
  return readValue(owner, identifier, out);
}
bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, uint32_t& out) {
  return readValue(owner, identifier, out);
}
// Absent and failed both come out as false here; a caller that has to tell them apart needs
// readText.
bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, tWideString& out) {
  return readText(owner, identifier, out) == tTextRead::kRead;
}

tChannelSetting enumSetting(tAttributeID identifier, int32_t value) { return {identifier, tValue(value)}; }
tChannelSetting realSetting(tAttributeID identifier, double value) { return {identifier, tValue(value)}; }
// The type is named because a uint32_t alone does not say that it is a flag.
tChannelSetting flagSetting(tAttributeID identifier, uint32_t value) {
  return {identifier, tValue(value, tAttributeValueType::kBool)};
}
tChannelSetting textSetting(tAttributeID identifier, const tWideString& text) {
  return settingOf(identifier, tAttributeWString(text));
}
// Copied value by value into the attribute's own vector type; settingOf then looks at the finished
// vector for a lack of storage.
tChannelSetting realsSetting(tAttributeID identifier, const std::vector<double>& values) {
  tF64Vector vector;
  for (double v : values) vector.push_back(v);
  return settingOf(identifier, vector);
}
tChannelSetting integersSetting(tAttributeID identifier, const std::vector<int32_t>& values) {
  tI32Vector vector;
  for (int32_t v : values) vector.push_back(v);
  return settingOf(identifier, vector);
}

bool isUnitsAttribute(tAttributeID identifier) {
  for (tAttributeID units : kUnitsAttributes)
    if (units == identifier) return true;
  return false;
}

// A power channel is told by its power kind, whatever its `kind` says, so that is asked first.
int32_t channelTypeOf(const tChannel& channel) {
  return channel.power.kind != tPowerChannel::kNone ? int32_t(nQZVYXA100::kChannelTypePower)
                                                    : channelTypeOf(channel.kind);
}

// The settings a channel has whatever it measures. Digital and counter channels get the three
// texts and types below; analog ones also get range, terminal, scale and units.
tChannelSettings commonChannelSettings(const tChannel& channel, tAttributeID unitsAttribute) {
  tChannelSettings settings{textSetting(kAttributePhysicalChannel, channel.physicalChannel),
                            textSetting(kAttributeChannelName, channel.name),
                            enumSetting(kAttributeChannelType, channelTypeOf(channel))};
  // Input and output keep the same five things under different identifiers; picking one set lets a
  // single block serve both.
  struct tAnalog {
    tAttributeID minimum, maximum, terminal, scale, units;
  };
  static constexpr tAnalog kInput{kAttributeAIMinimum, kAttributeAIMaximum, kAttributeAITerminalConfiguration,
                                  kAttributeCustomScaleName, kAttributeAIVoltageUnits};
  static constexpr tAnalog kOutput{kAttributeAOMinimum, kAttributeAOMaximum, kAttributeAOTerminalConfiguration,
                                   kAttributeAOCustomScaleName, kAttributeAOVoltageUnits};
  if (channel.kind == kChannelAnalogInput || channel.kind == kChannelAnalogOutput) {
    const tAnalog& a = channel.kind == kChannelAnalogInput ? kInput : kOutput;
    settings.push_back(realSetting(a.minimum, channel.minimum));
    settings.push_back(realSetting(a.maximum, channel.maximum));
    settings.push_back(enumSetting(a.terminal, channel.terminalConfiguration));
    settings.push_back(textSetting(a.scale, channel.customScale));
    // Zero stands for "not given" in both places: without a units attribute the voltage one of the
    // direction is used, and without units, volts.
    settings.push_back(enumSetting(unitsAttribute ? unitsAttribute : a.units,
                                   channel.units ? channel.units : nQZVYXA100::kVoltageUnitsVolts));
  }
  // An input's calibration dates start at their default, as no one set them.
  if (channel.kind == kChannelAnalogInput) {
    // An empty value makes makeChannelAttributes add the attribute and leave its default in place.
    settings.push_back({kAttributeAICalibrationDate, tValue()});
    settings.push_back({kAttributeAICalibrationExpiration, tValue()});
  }
  return settings;
}

// Sets without coercion: the same value goes in as desired and as coerced, so the caller must have
// checked it.
void setAttributeValue(iAttribute& attribute, const tValue& value, tStatus2& status) {
  if (status.isFatal()) return;
  bool typeMatches = false;
  bool known = withTypedAttribute(attribute, [&](auto& typed) {
    using T = typename std::remove_reference_t<decltype(typed)>::value_type;
    // Null when the value holds another type than the attribute; typeMatches then stays false and
    // the error below is set.
    const T* given = value.get<T>();
    if (!given) return;
    // Set before the copies, so that a lack of storage is not reported as a wrong class on top.
    typeMatches = true;
    nQZMEL200::copyAttributeValue(typed.desiredValue, *given);
    nQZMEL200::copyAttributeValue(typed.coercedValue, *given);
    // Leaves before the state changes, so an attribute whose copy failed is not marked as set by
    // this call.
    if (nQZMEL200::attributeValueAllocationFailed(typed.desiredValue) ||
        nQZMEL200::attributeValueAllocationFailed(typed.coercedValue))
      return setError(status, kErrorOutOfMemory, kFile, __LINE__);
    typed.state = nQZMEL200::kAttributeStateSet;
    typed.flag = 1;  // the creation checked it
  });
  if (!known || !typeMatches) setError(status, kErrorWrongClass, kFile, __LINE__);
}

namespace {

// What the calibrations of a task's channels keep on a channel, at their
// defaults until a calibration sets them: a bridge's initial voltage (the
// nulled imbalance) and shunt gain adjustment, a thermocouple's lead offset.
void addTaskCalibrationAttributes(tAttributeOwner& owner, tStatus2& status) {
  // The measurement type decides what is added, so the owner must already have its settings.
  // Without one, as on a digital channel, nothing is added.
  int32_t usage = 0;
  if (!readValue(owner, kAttributeAIMeasurementType, usage)) return;
  std::vector<tAttributeID> identifiers;
  if (isBridgeUsage(usage)) identifiers = {kAttributeBridgeInitialVoltage, kAttributeBridgeShuntGainAdjustment};
  if (usage == nQZVYXA100::kUsageThermocouple) identifiers = {kAttributeThermocoupleLeadOffset};
  for (tAttributeID identifier : identifiers) {
    // An attribute that came with the settings, as in a copy of a channel, keeps its calibrated
    // value.
    if (owner.getAttribute(identifier)) continue;
    if (const tAttributeCatalogueEntry* entry = findAttributeCatalogueEntry(identifier)) owner.addAttribute(*entry, status);
  }
}

}  // namespace

// Voltage with excitation is not among them, although it is created as a bridge measurement, so
// such a channel gets no bridge calibration attributes.
bool isBridgeUsage(int32_t usage) {
  using namespace nQZVYXA100;
  return usage == kUsageBridge || usage == kUsageStrainGage || usage == kUsageForceBridge ||
         usage == kUsagePressureBridge || usage == kUsageTorqueBridge;
}

// Gives a complete owner or null with the error in `status`; a half-filled one is released on the
// way out.
std::shared_ptr<tAttributeOwner> makeChannelAttributes(tAttributeOwner& parent, const tChannelSettings& settings,
                                                       tStatus2& status) {
  if (status.isFatal()) return nullptr;
  std::shared_ptr<tAttributeOwner> owner;
  try {
    owner = std::make_shared<tAttributeOwner>(tAttributeOwnerKind::kChannel, &parent);
  } catch (const std::bad_alloc&) {
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
    return nullptr;
  }
  for (const tChannelSetting& setting : settings) {
    const tAttributeCatalogueEntry* entry = findAttributeCatalogueEntry(setting.identifier);
    // Refuses an identifier that the catalogue lacks or that belongs to another kind of owner than
    // a channel.
    if (!entry || entry->owner != tAttributeOwnerKind::kChannel) {
      setError(status, kErrorWrongClass, kFile, __LINE__);
      return nullptr;
    }
    // Ahead of addAttribute, so that a value cut short by a lack of storage never gets into an
    // attribute.
    if (setting.lacksValue()) {
      setError(status, kErrorOutOfMemory, kFile, __LINE__);
      return nullptr;
    }
    iAttribute* attribute = owner->addAttribute(*entry, status);
    // A setting without a value keeps the attribute's default.
    if (attribute && !setting.value.isEmpty()) setAttributeValue(*attribute, setting.value, status);
    if (status.isFatal()) return nullptr;
  }
  // Last, because it reads the measurement type that the loop has just set.
  addTaskCalibrationAttributes(*owner, status);
  if (status.isFatal()) return nullptr;
  return owner;
}

// Reads each attribute into a setting and builds a new owner from them under `parent`; `from`
// stays as it is.
std::shared_ptr<tAttributeOwner> copyChannelAttributes(const tAttributeOwner& from, tAttributeOwner& parent,
                                                       tStatus2& status) {
  tChannelSettings settings;
  try {
    for (size_t i = 0; i < from.getAttributeCount() && status.isNotFatal(); ++i) {
      iAttribute* attribute = from.getAttributeAt(i);
      tValue value;
      getAttributeValue(*attribute, value, status);
      settings.push_back({attribute->getID(status), value});
    }
  } catch (const std::bad_alloc&) {
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
  }
  // Also reached after an error: makeChannelAttributes returns null at once on a fatal status.
  return makeChannelAttributes(parent, settings, status);
}

// Brings the channel's plain fields in line with its attributes. An attribute the owner lacks
// leaves its field unchanged.
void refreshChannelFields(tChannel& channel, tStatus2& status) {
  if (!channel.attributes || status.isFatal()) return;
  const tAttributeOwner& owner = *channel.attributes;
  const bool output = channel.kind == kChannelAnalogOutput;
  // The texts first, so that a copy that fails leaves every field as it was.
  struct tText {
    tAttributeID identifier;
    tWideString& field;
    tWideString value;
    tTextRead read;
  } texts[] = {{kAttributeChannelName, channel.name, {}, {}},
               {kAttributePhysicalChannel, channel.physicalChannel, {}, {}},
               {output ? kAttributeAOCustomScaleName : kAttributeCustomScaleName, channel.customScale, {}, {}}};
  for (tText& text : texts) {
    // Read into `value` and not into the field; the fields are moved into once the three reads are
    // over.
    text.read = readText(owner, text.identifier, text.value);
    if (text.read == tTextRead::kFailed) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  }
  for (tText& text : texts)
    if (text.read == tTextRead::kRead) text.field = std::move(text.value);
  // The old range, kept to tell below whether the attributes have changed it.
  const double minimum = channel.minimum, maximum = channel.maximum;
  readValue(owner, output ? kAttributeAOMinimum : kAttributeAIMinimum, channel.minimum);
  readValue(owner, output ? kAttributeAOMaximum : kAttributeAIMaximum, channel.maximum);
  // A channel of a custom scale simulates and puts out the reverse scale of
  // its range: a range set later moves that with it.
  if (channel.scale && (channel.minimum != minimum || channel.maximum != maximum)) {
    // Local, so that a reverse scaling that fails leaves the pre-scaled fields as they were.
    double low = 0.0, high = 0.0;
    if (!preScaledRange(*channel.scale, channel.minimum, channel.maximum, low, high, status)) return;
    channel.preScaledMinimum = low;
    channel.preScaledMaximum = high;
  }
  readValue(owner, output ? kAttributeAOTerminalConfiguration : kAttributeAITerminalConfiguration,
            channel.terminalConfiguration);
  // Stops at the first one found, as a channel has one field for its units.
  for (tAttributeID units : kUnitsAttributes)
    if (readValue(owner, units, channel.units)) break;
}

// --- The channel list's side ---

void tChannelList::adoptAttributes(tAttributeOwner& parent, tStatus2& status) {
  // Puts the channels' attributes under `parent`: those already there are kept, those under
  // another parent are copied, and a channel without them gets a set made from its fields.
  for (tChannel& channel : _channels) {
    if (status.isFatal()) return;
    if (channel.attributes && channel.attributes->getParent() == &parent) continue;
    channel.attributes = channel.attributes ? copyChannelAttributes(*channel.attributes, parent, status)
                                            : makeChannelAttributes(parent, commonChannelSettings(channel), status);
  }
}

void tChannelList::refreshFromAttributes(tStatus2& status) {
  // Dropped before the names are rewritten, so that no lookup goes by an old one.
  forgetIndex();  // names may change
  // Once the status is fatal the remaining calls return at once: channels before the failure are
  // refreshed, those after it are not.
  for (tChannel& channel : _channels) refreshChannelFields(channel, status);
}

}  // namespace nQZMSAI100
