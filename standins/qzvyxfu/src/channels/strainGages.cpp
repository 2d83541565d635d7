// Strain gages, alone and in rosettes (whose calculated channels are named
// by the caller's localized texts).
#include <vector>

#include "channels/channelRules.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nChannelRules;
using namespace nQZVYXA100;

namespace {

// Serves the call log. An empty list gives an empty text, and the separator is added from the
// second value on.
tWideString listText(const std::vector<tStrainGageRosetteMeasurementType>& values) {
  tWideString text;
  for (int32_t value : values) text += (text.empty() ? u"" : u", ") + numberText(int64_t(value));
  return text;
}

// The bridge arms a strain gage configuration holds.
int32_t bridgeOfStrainConfiguration(int32_t strainConfig) {
  // Every value not named here counts as a full bridge, so the configuration has to be checked
  // before this is called, as strainVoltsPerStrain does.
  switch (strainConfig) {
    case kStrainHalfBridgeI:
    case kStrainHalfBridgeII: return kBridgeHalf;
    case kStrainQuarterBridgeI:
    case kStrainQuarterBridgeII: return kBridgeQuarter;
    default: return kBridgeFull;
  }
}

// Checks the strain gage settings; the volts one strain gives, or 0 after a refusal.
double strainVoltsPerStrain(const tPhysicalChannel& p, int32_t strainConfig, double leadWireResistance,
                            int32_t excitationSource, double excitationValue, double gageFactor,
                            double nominalGageResistance, double poissonRatio, tStatus2& status) {
  // The first refusal returns, so the order of the checks decides which of several wrong settings
  // is reported. The reason is in the status; the 0 only gives the caller a number to go on with.
  if (!checkEnumeration(p.name, kAttributeStrainGageConfiguration, strainConfig,
                        {kStrainFullBridgeI, kStrainFullBridgeII, kStrainFullBridgeIII, kStrainHalfBridgeI,
                         kStrainHalfBridgeII, kStrainQuarterBridgeI, kStrainQuarterBridgeII},
                        status))
    return 0.0;
  int32_t bridge = bridgeOfStrainConfiguration(strainConfig);
  if (!checkBridge(p, bridge, false, status)) {
    // The configuration names the bridge the device cannot complete.
    return 0.0;
  }
  if (!checkExcitation(p, excitationSource, excitationValue, false, false, status)) return 0.0;
  // The test is written as a negated acceptance so that NaN, which fails every such comparison, is
  // refused as well; finite then stops infinity. The comma expression reports the refusal and
  // yields the 0.
  if (!(gageFactor > 0.0 && finite(gageFactor))) return refuseValue(p.name, kAttributeGageFactor, gageFactor, status), 0.0;
  if (!(nominalGageResistance > 0.0 && finite(nominalGageResistance)))
    return refuseValue(p.name, kAttributeBridgeNominalResistance, nominalGageResistance, status), 0.0;
  // The upper bound already shuts out infinity, so this test needs no call of finite. A ratio of 0
  // is accepted, 0.5 is not.
  if (!(poissonRatio >= 0.0 && poissonRatio < 0.5))
    return refuseValue(p.name, kAttributePoissonRatio, poissonRatio, status), 0.0;
  if (!(leadWireResistance >= 0.0 && finite(leadWireResistance)))
    return refuseValue(p.name, kAttributeLeadWireResistance, leadWireResistance, status), 0.0;
  // A full bridge gives the whole signal, a half bridge half and a quarter bridge a quarter of it.
  // With a gage factor of 2 and 2.5 V of excitation, a quarter bridge gives 2 * 0.25 * 2.5 = 1.25
  // V per strain, so 0.001 strain reads as 1.25 mV. Poisson's ratio and the lead resistance are
  // checked above but do not enter the result.
  double arms = bridge == kBridgeFull ? 1.0 : bridge == kBridgeHalf ? 0.5 : 0.25;
  return gageFactor * arms * excitationValue;
}

// Builds the settings that a lone gage and a rosette's gage have in common; usage tells the two
// apart. Values are stored as given, without a check, and callers append what is particular to
// their kind of channel.
tChannelSettings strainSettings(int32_t usage, int32_t strainConfig, double leadWireResistance, int32_t excitationSource,
                                double excitationValue, double gageFactor, double nominalGageResistance,
                                double poissonRatio) {
  return {enumSetting(kAttributeAIMeasurementType, usage),
          enumSetting(kAttributeStrainGageConfiguration, strainConfig),
          realSetting(kAttributeLeadWireResistance, leadWireResistance),
          enumSetting(kAttributeExcitationSource, excitationSource),
          realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeGageFactor, gageFactor),
          realSetting(kAttributeBridgeNominalResistance, nominalGageResistance),
          realSetting(kAttributePoissonRatio, poissonRatio)};
}

}  // namespace

// Creates strain gages that stand alone. There is no terminal configuration to choose, so
// kTerminalDefault is passed, and strain is the only unit in the list.
void MAPICreateAIStrainGageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tStrainUnits units, tStrainGageBridgeType strainConfig,
                                double leadWireResistance, double initialBridgeVoltage,
                                tExcitationSource excitationSource, double excitationValue, double gageFactor,
                                double nominalGageResistance, double poissonRatio, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIStrainGageChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("strainConfig", int32_t(strainConfig))
      .number("leadWireResistance", leadWireResistance).number("initialBridgeVoltage", initialBridgeVoltage)
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("gageFactor", gageFactor).number("nominalGageResistance", nominalGageResistance)
      .number("poissonRatio", poissonRatio).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeStrainUnits);
  // The settings are put together before anything is checked; the lambda below does the checking
  // for a physical channel.
  tChannelSettings settings = strainSettings(kUsageStrainGage, strainConfig, leadWireResistance, excitationSource,
                                             excitationValue, gageFactor, nominalGageResistance, poissonRatio);
  settings.push_back(realSetting(kAttributeBridgeInitialVoltage, initialBridgeVoltage));
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      {kStrainUnitsStrain}, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        double volts = strainVoltsPerStrain(p, strainConfig, leadWireResistance, excitationSource, excitationValue,
                                            gageFactor, nominalGageResistance, poissonRatio, s);
        // The initial voltage is stored with the channel but takes no part in the range check, so
        // it only has to be finite. Negative values and 0 pass.
        if (!finite(initialBridgeVoltage)) return (void)refuseValue(p.name, kAttributeBridgeInitialVoltage, initialBridgeVoltage, s);
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges,
                         [&](double strain) { return strain * volts; }, s);
      },
      settings, channelList, status);
}

namespace {

// The rosettes of both creations: their gages (listed in `rawChannelList`)
// and, after them in the task, one calculated channel per measurement type
// of each rosette (listed in `calculatedChannelList`), which reads the
// rosette's equation on its gages' strains of the same scan.
void createRosettes(tTask* task, const tWideString& physicalChannel, const tWideString& channelName, double minimum,
                    double maximum, int32_t rosetteType, double gageOrientation,
                    const std::vector<tStrainGageRosetteMeasurementType>& measurementTypes, int32_t strainConfig,
                    double leadWireResistance, int32_t excitationSource, double excitationValue, double gageFactor,
                    double nominalGageResistance, double poissonRatio, iLocalizedStringResourceCallback& callback,
                    tVector<tWideString>& rawChannelList, tVector<tWideString>& calculatedChannelList,
                    tStatus2& status) {
  // A status that is already fatal on entry is left as it is and nothing is created, so an earlier
  // error is not overwritten.
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  const tKindRules rules = inputRules(kAttributeStrainUnits);
  // The body allocates throughout, so all of it runs inside guardAllocation. A return in it leaves
  // only the lambda, and nothing follows the lambda in this function.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    if (!physicalChannelsOf(physicalChannel, rules.physicalKind, physical, status)) return;
    // Every physical channel must be on a device that measures bridges. This is settled for the
    // whole list before any setting is looked at.
    for (const tPhysicalChannel& p : physical)
      if (!(p.device->analogInputMeasurements & nQZMHWCF100::kMeasureBridge)) return (void)refuseKind(p, status);
    // Settings that hold for the whole call are reported against the first physical channel. The
    // reference points into physical, which must not change while it is in use.
    const tWideString& at = physical.front().name;
    if (!checkEnumeration(at, kAttributeRosetteType, rosetteType, {kRosetteRectangular, kRosetteDelta, kRosetteTee},
                          status))
      return;
    // Relies on the check above: anything but a tee counts as three gages from here on.
    const size_t gages = rosetteType == kRosetteTee ? 2 : 3;
    // The physical channels are split into rosettes in the order listed, so their number must be a
    // multiple of the gages. Six channels make two delta rosettes or three tees; four are refused
    // for a delta.
    if (physical.size() % gages != 0)
      return tErrorReport().context(physicalChannel).property(kAttributePhysicalChannel)
          .number(nQZMDBG100::kReportKeyNameCount, uint64_t(physical.size()))
          .raise(status, kErrorChannelNameCount, kFile, __LINE__);
    // Any finite angle is accepted, negative ones and those above 360 included, and it is stored
    // without being reduced.
    if (!finite(gageOrientation)) return (void)refuseValue(at, kAttributeRosetteGageOrientation, gageOrientation, status);
    if (measurementTypes.empty())
      return tErrorReport().context(at).property(kAttributeRosetteMeasurementTypes)
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    // Refusing unknown types here matters later, as rosetteValue answers 0 for a measurement it
    // does not know. A type listed twice is not refused by this loop.
    for (int32_t type : measurementTypes)
      if (!checkEnumeration(at, kAttributeRosetteMeasurementTypes, type,
                            {kRosettePrincipalStrain1, kRosettePrincipalStrain2, kRosettePrincipalStrainAngle,
                             kRosetteCartesianStrainX, kRosetteCartesianStrainY, kRosetteCartesianShearStrainXY,
                             kRosetteMaxShearStrain, kRosetteMaxShearStrainAngle},
                            status))
        return;
    // The physical names are the defaults for the gages' names. Below, names[i] is taken to belong
    // to physical[i], for the gages and for the calculated channels that refer to them.
    std::vector<tWideString> defaults, names;
    for (const tPhysicalChannel& p : physical) defaults.push_back(p.name);
    if (!channelNames(channelName, defaults, names, status)) return;

    // The gages.
    std::vector<tChannel> channels;
    // The channels are only collected here. A gage that is refused still finishes its pass and is
    // appended, but a fatal status then ends the loop, and the check after it returns before the
    // task is touched.
    for (size_t i = 0; i < physical.size() && status.isNotFatal(); ++i) {
      double volts = strainVoltsPerStrain(physical[i], strainConfig, leadWireResistance, excitationSource,
                                          excitationValue, gageFactor, nominalGageResistance, poissonRatio, status);
      checkSignalRange(rules, physical[i], minimum, maximum, physical[i].device->analogInputRanges,
                       [&](double strain) { return strain * volts; }, status);
      tChannel channel;
      channel.name = names[i];
      channel.physicalChannel = physical[i].name;
      channel.device = physical[i].device->name;
      channel.minimum = minimum;
      channel.maximum = maximum;
      channel.units = kStrainUnitsStrain;
      channels.push_back(std::move(channel));
    }
    // Needed because the loop also ends on a fatal status, with channels possibly shorter than
    // physical.
    if (status.isFatal()) return;
    tChannelSettings gageSettings = strainSettings(kUsageRosetteStrainGage, strainConfig, leadWireResistance,
                                                   excitationSource, excitationValue, gageFactor,
                                                   nominalGageResistance, poissonRatio);
    // Each gage also carries the description of its rosette: type, orientation and the full list
    // of measurements.
    gageSettings.push_back(enumSetting(kAttributeRosetteType, rosetteType));
    gageSettings.push_back(realSetting(kAttributeRosetteGageOrientation, gageOrientation));
    gageSettings.push_back(integersSetting(kAttributeRosetteMeasurementTypes,
                                           std::vector<int32_t>(measurementTypes.begin(), measurementTypes.end())));
    // perChannel runs parallel to channels: entry i holds the settings of channel i. The loop
    // below must therefore append to both in step.
    std::vector<tChannelSettings> perChannel(channels.size(), gageSettings);
    // The calculated channels, one per measurement of each rosette, named
    // after the rosette's first gage and the measurement's localized name
    // (the callback's kinds: 1 the second principal strain, 2 the first,
    // then the types in their order). A refusal of the callback creates
    // nothing: the channels go into the task only after every text.
    const size_t gageCount = channels.size();
    // The bound is gageCount and not channels.size(), as the loop itself appends to channels. With
    // two delta rosettes first takes the values 0 and 3.
    for (size_t first = 0; first < gageCount; first += gages)
      for (int32_t type : measurementTypes) {
        // The arithmetic depends on the numeric values of the measurement types, counted from the
        // first principal strain. Offsets 0, 1, 2 and 3 give the kinds 2, 1, 3 and 4, so only the
        // two principal strains change places.
        int32_t index = type - kRosettePrincipalStrain1;
        int32_t kind = index == 0 ? 2 : index == 1 ? 1 : index + 1;
        tWideString text;
        callback.getLocalizedString(kind, text, status);
        if (status.isFatal()) return;
        auto calculation = std::make_shared<tCalculatedChannel>();
        // The gages are recorded by their channel names, in the rosette's order, which is the
        // order in which rosetteValue expects their strains.
        for (size_t g = first; g < first + gages; ++g) calculation->gages.push_back(names[g]);
        calculation->rosetteType = rosetteType;
        calculation->gageOrientation = gageOrientation;
        calculation->measurement = type;
        // Angles need a range of their own, while strains follow the gages. For gages of -0.001 to
        // 0.001 the principal strains can lie 0.002 apart, and that difference is the largest
        // shear strain, hence the factor of 2 below.
        const bool angle = type == kRosettePrincipalStrainAngle || type == kRosetteMaxShearStrainAngle;
        // Starts as a copy of the rosette's first gage, which supplies the physical channel and
        // the device; name, range and calculation are then replaced. It has to be a copy, because
        // the push_back below may move the elements of channels.
        tChannel channel = channels[first];
        channel.name = names[first] + u"_" + text;
        // Strains up to twice a gage's range (a shear strain), angles in degrees.
        channel.minimum = angle ? -180.0 : 2.0 * minimum;
        channel.maximum = angle ? 180.0 : 2.0 * maximum;
        channel.calculation = std::move(calculation);
        channels.push_back(std::move(channel));
        // Unlike a gage, a calculated channel lists only its own measurement type, and it carries
        // no bridge or excitation settings.
        perChannel.push_back({enumSetting(kAttributeAIMeasurementType, kUsageRosetteStrainGage),
                              enumSetting(kAttributeRosetteType, rosetteType),
                              realSetting(kAttributeRosetteGageOrientation, gageOrientation),
                              integersSetting(kAttributeRosetteMeasurementTypes, {type})});
      }
    // Room for the calculated names before the channels go into the task.
    if (!calculatedChannelList.reserve(calculatedChannelList.size() + channels.size() - gageCount))
      return setError(status, kErrorOutOfMemory, kFile, __LINE__);
    // The names are collected in a local list first, so the caller's two lists stay without new
    // names until nothing can fail any more.
    tVector<tWideString> added;
    // Gages and calculated channels go in with one call, gages first. The split of the names at
    // the end depends on that order.
    addToTask(task, channels, added, status, {}, rules.unitsAttribute, &perChannel);
    if (status.isFatal()) return;
    // Asks for room for the gages' names on top of those already in the list. The channels are in
    // the task by now, so a failure here has to take them out again.
    if (!rawChannelList.reserve(rawChannelList.size() + gageCount)) {
      // The names of channels in the task must reach the caller: none then.
      std::vector<tWideString> undo(added.begin(), added.end());
      // The removal reports into a status of its own, so whatever happens there, the caller is
      // told that memory ran out. If the task cannot be taken into use, the removal is skipped.
      tStatus2 local;
      tTaskUse use(task, local);
      if (use) use.model().removeChannels(undo, local);
      return setError(status, kErrorOutOfMemory, kFile, __LINE__);
    }
    // The first gageCount names are the gages', the others the calculated channels'. With one
    // delta rosette and two measurements, names 0 to 2 go to the raw list and 3 and 4 to the
    // calculated one. Room for both was reserved above, and names already in the lists stay in
    // front.
    for (size_t i = 0; i < added.size(); ++i)
      (i < gageCount ? rawChannelList : calculatedChannelList).push_back(std::move(added[i]));
  });
}

}  // namespace

// Creates rosettes whose gages the caller describes in full. The same range, bridge and excitation
// apply to all gages of the call. The callback is used during the call, once for each calculated
// channel, and a fatal status from it stops the creation.
void MAPICreateAIRosetteStrainGageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                       double minimum, double maximum, tStrainGageRosetteType rosetteType,
                                       double gageOrientation,
                                       const std::vector<tStrainGageRosetteMeasurementType>& measurementTypes,
                                       tStrainGageBridgeType strainConfig, double leadWireResistance,
                                       tExcitationSource excitationSource, double excitationValue, double gageFactor,
                                       double nominalGageResistance, double poissonRatio,
                                       iLocalizedStringResourceCallback& callback, tVector<tWideString>& rawChannelList,
                                       tVector<tWideString>& calculatedChannelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIRosetteStrainGageChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("rosetteType", int32_t(rosetteType)).number("gageOrientation", gageOrientation)
      .text("measurementTypes", listText(measurementTypes)).number("strainConfig", int32_t(strainConfig))
      .number("leadWireResistance", leadWireResistance).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).number("gageFactor", gageFactor)
      .number("nominalGageResistance", nominalGageResistance).number("poissonRatio", poissonRatio);
  // No status is checked here: createRosettes does that itself before it starts.
  createRosettes(task, physicalChannel, channelName, minimum, maximum, rosetteType, gageOrientation, measurementTypes,
                 strainConfig, leadWireResistance, excitationSource, excitationValue, gageFactor,
                 nominalGageResistance, poissonRatio, callback, rawChannelList, calculatedChannelList, status);
}

// Creates rosettes from their geometry alone, with default settings for the gages. The channel
// name comes before the physical channel here, while createRosettes takes them the other way
// round; both are strings, so the compiler would not notice a swap.
void MAPICreateStrainRosetteChannels(tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
                                     tStrainGageRosetteType rosetteType, double gageOrientation,
                                     const std::vector<tStrainGageRosetteMeasurementType>& measurementTypes,
                                     iLocalizedStringResourceCallback& callback, tVector<tWideString>& rawChannelList,
                                     tVector<tWideString>& calculatedChannelList, tStatus2& status) {
  tCallLogEntry("MAPICreateStrainRosetteChannels").task("task", task).text("channelName", channelName)
      .text("physicalChannel", physicalChannel).number("rosetteType", int32_t(rosetteType))
      .number("gageOrientation", gageOrientation).text("measurementTypes", listText(measurementTypes));
  // The range, bridge, excitation and gage values all come from this one object. They go through
  // the same checks as a caller's own values, so a device that does not support the default bridge
  // or excitation refuses the call.
  const tRosetteGageDefaults d;
  createRosettes(task, physicalChannel, channelName, d.minimum, d.maximum, rosetteType, gageOrientation,
                 measurementTypes, d.strainConfig, d.leadWireResistance, d.excitationSource, d.excitationValue,
                 d.gageFactor, d.nominalGageResistance, d.poissonRatio, callback, rawChannelList,
                 calculatedChannelList, status);
}

}  // namespace nQZMSAI100
