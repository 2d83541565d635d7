// A channel's settings as attribute objects: each channel of a task holds
// one attribute owner of kind kChannel, whose parent is the task's owner,
// with one attribute of the catalogue (codegen/attributeCatalogue.tsv, the
// channel rows) per setting its kind has. Every channel holds its physical
// channel, name and channel type; analog channels their range, terminal
// configuration, units (the kind's own units attribute), measurement or
// output type and custom scale; each kind adds its own settings.
//
// The attributes are the truth: the fields of tChannel that the simulation
// reads are copied from them whenever they change (refreshChannelFields).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/attributes/tValue.h>
#include <qzvyx/taskSettings.h>

namespace nQZMSAI100 {

struct tChannelSetting {
  tChannelSetting(tAttributeID identifier_, tValue value_) noexcept
      : identifier(identifier_), value(std::move(value_)) {}
  // A copy of a setting that lacks its value lacks it too (a copy of an
  // empty text or vector would not tell).
  tChannelSetting(const tChannelSetting& other) noexcept
      : identifier(other.identifier), value(other.value), allocationFailed(other.lacksValue()) {}
  tChannelSetting& operator=(const tChannelSetting& other) noexcept {
    identifier = other.identifier;
    value = other.value;
    allocationFailed = other.lacksValue();
    return *this;
  }
  tChannelSetting(tChannelSetting&&) noexcept = default;
  tChannelSetting& operator=(tChannelSetting&&) noexcept = default;

  // Whether a string or vector of the value could not get its storage,
  // here or in a setting it was copied from.
  bool lacksValue() const noexcept { return allocationFailed || value.allocationFailed(); }

  tAttributeID identifier;
  tValue value;
  bool allocationFailed = false;
};
using tChannelSettings = std::vector<tChannelSetting>;

// Settings as values of their attributes' types; a text or vector that
// cannot be stored marks the setting (makeChannelAttributes reports it).
tChannelSetting enumSetting(tAttributeID identifier, int32_t value);
tChannelSetting realSetting(tAttributeID identifier, double value);
tChannelSetting flagSetting(tAttributeID identifier, uint32_t value);
tChannelSetting textSetting(tAttributeID identifier, const tWideString& text);
tChannelSetting realsSetting(tAttributeID identifier, const std::vector<double>& values);
tChannelSetting integersSetting(tAttributeID identifier, const std::vector<int32_t>& values);

// The settings every channel of its kind holds, from its fields: the
// physical channel, the name and the channel type; for analog channels the
// range, terminal configuration, custom scale and the units, held by
// `unitsAttribute` (0: the kind's voltage units).
tChannelSettings commonChannelSettings(const tChannel& channel, tAttributeID unitsAttribute = 0);
// The channel's type (nQZVYXA100::tChannelType): its kind's, or
// kChannelTypePower for a power channel.
int32_t channelTypeOf(const tChannel& channel);

// A new owner under `parent` holding one attribute per setting, each set to
// its value (as set by the caller, and verified). Null with kErrorOutOfMemory when it
// cannot be made or a setting lacks its value, kErrorWrongClass for a setting of no
// catalogued channel attribute or of another value type.
std::shared_ptr<tAttributeOwner> makeChannelAttributes(tAttributeOwner& parent, const tChannelSettings& settings,
                                                       tStatus2& status);
// A copy under `parent` of another owner's attributes and their values.
std::shared_ptr<tAttributeOwner> copyChannelAttributes(const tAttributeOwner& from, tAttributeOwner& parent,
                                                       tStatus2& status);

// Sets an attribute of any class to a value of its type: desired and
// coerced value, state set, flag verified. kErrorWrongClass for a value of another
// type, kErrorOutOfMemory.
void setAttributeValue(iAttribute& attribute, const tValue& value, tStatus2& status);

// The fields of the channel from its attributes (nothing without them):
// all of them, or none and -50352 when a text cannot be copied.
void refreshChannelFields(tChannel& channel, tStatus2& status);

// The coerced value of one of the owner's attributes; false when it holds
// no attribute of that identifier and type (Booleans are u32).
bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, double& out);
bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, int32_t& out);
bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, uint32_t& out);
bool readChannelValue(const tAttributeOwner& owner, tAttributeID identifier, tWideString& out);

// Whether a measurement type is a bridge's (a bridge, strain gage, force,
// pressure or torque bridge), which nulling and shunt calibration take.
bool isBridgeUsage(int32_t usage);
// The channel attributes that hold units, one of which each analog channel has.
bool isUnitsAttribute(tAttributeID identifier);

}  // namespace nQZMSAI100
