// What channel creation of every kind shares: the rules of a kind, the
// lookup of physical channels and names, the checks of ranges, units,
// excitations and bridges, and the frames that make a kind's channels and
// add them to the task. The creators of each kind live in a file of their
// own beside this one; these helpers are theirs only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/statusCodes.h>

#include "channels/channelAttributes.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {
namespace nChannelRules {

using nQZMHWCF100::tPhysicalChannel;

// Errors of every channel creator name this file.
inline constexpr const char* kFile = "channels";

// What one kind of channel asks of its physical channels and values.
struct tKindRules {
  tChannelKind kind;
  nQZMHWCF100::tPhysicalChannelKind physicalKind;
  uint32_t minimumAttribute;
  uint32_t maximumAttribute;
  uint32_t terminalAttribute;
  uint32_t unitsAttribute;
  int32_t units;  // the kind's own units (besides those of a custom scale)
};

// The rules of an input (or output) kind whose units are held by
// `unitsAttribute`; `units` are the kind's own (0: the kind checks its units
// itself).
constexpr tKindRules inputRules(uint32_t unitsAttribute, int32_t units = 0) {
  return tKindRules{kChannelAnalogInput, nQZMHWCF100::kPhysicalAnalogInput, kAttributeAIMinimum, kAttributeAIMaximum,
                    kAttributeAITerminalConfiguration, unitsAttribute, units};
}
constexpr tKindRules outputRules(uint32_t unitsAttribute, int32_t units = 0) {
  return tKindRules{kChannelAnalogOutput, nQZMHWCF100::kPhysicalAnalogOutput, kAttributeAOMinimum, kAttributeAOMaximum,
                    kAttributeAOTerminalConfiguration, unitsAttribute, units};
}

inline constexpr tKindRules kAIVoltage = inputRules(kAttributeAIVoltageUnits, nQZVYXA100::kVoltageUnitsVolts);
inline constexpr tKindRules kAIVoltageRMS = inputRules(kAttributeAIVoltageRMSUnits, nQZVYXA100::kVoltageUnitsVolts);
inline constexpr tKindRules kAICurrent = inputRules(kAttributeAICurrentUnits, nQZVYXA100::kCurrentUnitsAmps);
inline constexpr tKindRules kAICurrentRMS = inputRules(kAttributeAICurrentRMSUnits, nQZVYXA100::kCurrentUnitsAmps);
inline constexpr tKindRules kAITemperature = inputRules(kAttributeAITemperatureUnits);
inline constexpr tKindRules kAIResistance = inputRules(kAttributeResistanceUnits, nQZVYXA100::kResistanceUnitsOhms);
inline constexpr tKindRules kAIFrequency = inputRules(kAttributeFrequencyUnits, nQZVYXA100::kFrequencyUnitsHertz);
inline constexpr tKindRules kAOVoltage = outputRules(kAttributeAOVoltageUnits, nQZVYXA100::kVoltageUnitsVolts);

inline constexpr double kStandardGravity = 9.80665;  // m/s^2 in one g
inline constexpr double kMetersPerInch = 0.0254;
inline constexpr double kNewtonsPerPound = 4.4482216152605;
inline constexpr double kPascalsPerPSI = 6894.757293168;
inline constexpr double kNewtonMetersPerInchPound = 0.1129848290276167;

// An acceleration in g.
double inG(int32_t units, double value);

// Looks every physical channel of a list up and hands it to `take`, which
// returns false (after raising) to stop; an empty list or an unknown name is
// an error naming it.
template <class Take>
bool lookUpPhysicalChannels(const tWideString& list, tStatus2& status, Take&& take) {
  tVector<tWideString> names;
  parseColonSyntaxStringToVectorW(list, names, status);
  if (status.isFatal()) return false;
  if (names.empty())
    return tErrorReport().context(list).property(kAttributePhysicalChannel)
               .raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__), false;
  for (const tWideString& name : names) {
    tPhysicalChannel physical;
    tStatus2 local;
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(name, physical, local))
      return tErrorReport().context(name).property(kAttributePhysicalChannel)
                 .raise(status, local.getCode(), kFile, __LINE__), false;
    if (!take(std::move(physical))) return false;
  }
  return true;
}

// A terminal configuration the physical channel's device offers (the
// default always); a refusal names the kind's terminal attribute.
void checkTerminalConfiguration(const tKindRules& rules, const tPhysicalChannel& physical, int32_t value,
                                tStatus2& status);
// A range below its maximum and inside the widest range of the device, one
// unit of it giving `volts` at the device's input or output.
void checkRange(const tKindRules& rules, const tPhysicalChannel& physical, double minimum, double maximum,
                double volts, tStatus2& status);

// Refuses a physical channel of another kind than the creator makes; false.
bool refuseKind(const tPhysicalChannel& physical, tStatus2& status);

// The physical channels of a list, looked up; each must be of `kind`.
bool physicalChannelsOf(const tWideString& list, nQZMHWCF100::tPhysicalChannelKind kind,
                        std::vector<tPhysicalChannel>& found, tStatus2& status);

// The names the channels take: the caller's (one per channel) or, when it
// gives none, those of their physical channels.
bool channelNames(const tWideString& given, const std::vector<tWideString>& defaults,
                  std::vector<tWideString>& names, tStatus2& status);

// Gives the channels their attributes (the common ones, the units in
// `unitsAttribute`, the kind's `settings` and, where given, each channel's
// own in `perChannel`), adds them to the task and lists their names.
void addToTask(tTask* task, std::vector<tChannel>& channels, tVector<tWideString>& channelList, tStatus2& status,
               const tChannelSettings& settings = {}, uint32_t unitsAttribute = 0,
               const std::vector<tChannelSettings>* perChannel = nullptr);

// Voltage channels give `volts` 1; current channels the shunt's ohms; 0
// for a sensor whose range the caller has checked. Kinds of no units of
// their own (`rules.units` 0) have checked their units too.
// `deviceCheck` checks what else the kind asks of each physical channel's
// device (an excitation), first.
void createAnalogChannels(const tKindRules& rules, tTask* task, const tWideString& physicalChannel,
                          const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                          int32_t units, double volts, const tWideString& customScaleName,
                          tVector<tWideString>& channelList, tStatus2& status, const tChannelSettings& settings,
                          const std::function<void(const tPhysicalChannel&, tStatus2&)>& deviceCheck = {});

// Makes the channels of a sensor kind: each physical channel an input (or
// output) of a device that can `measurement` (0: any), of a valid terminal
// configuration and units; `check(physical, minimum, maximum, status)` then
// checks what the kind asks of the physical channel in the sensor's own units
// (for an input of a custom scale the range its reverse scale gives),
// raising. The kind's settings go into its attributes.
void createSensorChannels(const tKindRules& rules, uint32_t measurement, tTask* task,
                          const tWideString& physicalChannel, const tWideString& channelName, int32_t terminalConfig,
                          double minimum, double maximum, int32_t units, std::vector<int32_t> allowedUnits,
                          const tWideString& customScaleName,
                          const std::function<void(const tPhysicalChannel&, double, double, tStatus2&)>& check,
                          const tChannelSettings& settings, tVector<tWideString>& channelList, tStatus2& status);

// Units of a kind that applies no custom scale: one of `allowed` (or the
// custom scale's, refused then), and no scale named: a scale named, or
// asked for, is not the kind's (a refusal naming `scaleAttribute`). False
// after a refusal.
bool checkUnits(const tWideString& context, uint32_t attribute, int32_t units, std::vector<int32_t> allowed,
                const tWideString& scale, tStatus2& status, uint32_t scaleAttribute = kAttributeCustomScaleName);

// The scale a channel names, found in the store its name names, else in the
// store of the task's location: units from a custom scale need one; a scale
// named with other units must be known too. Null when none is named, or
// after a refusal naming `context` or the scale, and `scaleAttribute`.
std::shared_ptr<const tCustomScale> channelScale(tTask* task, const tWideString& context, int32_t units,
                                                 const tWideString& scale, uint32_t scaleAttribute,
                                                 tStatus2& status);

// An enumerated value of an attribute, one of `allowed`; false after a refusal.
bool checkEnumeration(const tWideString& context, uint32_t attribute, int32_t value, std::vector<int32_t> allowed,
                      tStatus2& status);

bool finite(double value);

// Refuses `value` of `attribute`; false.
bool refuseValue(const tWideString& context, uint32_t attribute, double value, tStatus2& status);

// An excitation: an internal one of the values the device gives (voltages
// or currents), an external one positive, none only where `noneAllowed`.
bool checkExcitation(const tPhysicalChannel& physical, int32_t source, double value, bool current, bool noneAllowed,
                     tStatus2& status);

// Sensitivity units of the kind (none for a kind whose sensitivity has
// fixed units: `unitsAttribute` 0) and a positive, finite sensitivity.
bool checkSensitivity(const tPhysicalChannel& physical, uint32_t unitsAttribute, int32_t units,
                      std::vector<int32_t> allowedUnits, uint32_t sensitivityAttribute, double sensitivity,
                      tStatus2& status);

// A bridge configuration the device completes (full ones always).
bool checkBridge(const tPhysicalChannel& physical, int32_t bridge, bool noneAllowed, tStatus2& status);

// The range of a channel, given by what its ends give at the device's input
// or output (`signal`, monotonic): inside the widest of `ranges`.
bool checkSignalRange(const tKindRules& rules, const tPhysicalChannel& physical, double minimum, double maximum,
                      const std::vector<nQZMHWCF100::tRange>& ranges, const std::function<double(double)>& signal,
                      tStatus2& status);

}  // namespace nChannelRules
}  // namespace nQZMSAI100
