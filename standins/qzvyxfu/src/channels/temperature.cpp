// Temperature channels (thermocouples, RTDs, thermistors) and the
// resistance channels that share their excitation.
#include <limits>
#include <vector>

#include "channels/channelRules.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nChannelRules;

namespace {

// Degrees Celsius of a temperature in the units given; false for units
// that are no temperature units.
bool toCelsius(int32_t units, double value, double& celsius) {
  // An unknown unit returns false and leaves celsius as it was, so a caller may read it only after
  // true. As examples, 212 degrees Fahrenheit gives (212 - 32) * 5 / 9 = 100, and 300 kelvins give
  // 26.85. NaN passes through and is still NaN.
  switch (units) {
    case nQZVYXA100::kTemperatureDegC: celsius = value; return true;
    case nQZVYXA100::kTemperatureDegF: celsius = (value - 32.0) * 5.0 / 9.0; return true;
    case nQZVYXA100::kTemperatureKelvins: celsius = value - 273.15; return true;
    case nQZVYXA100::kTemperatureDegR: celsius = (value - 491.67) * 5.0 / 9.0; return true;
    default: return false;
  }
}

// One row ties a thermocouple type to the span it may be asked to measure. The limits stay in
// Celsius, so a request in other units is converted before it is compared.
struct tThermocoupleLimits {
  int32_t type;
  double lowest, highest;  // degrees Celsius
};
// This table is both the list of accepted types and the source of their limits, so adding a row is
// enough to make a type accepted. Keep each type to one row: the lookup in checkThermocouple takes
// the last match.
constexpr tThermocoupleLimits kThermocouples[] = {
    {nQZVYXA100::kThermocoupleJ, -210, 1200}, {nQZVYXA100::kThermocoupleK, -270, 1372},
    {nQZVYXA100::kThermocoupleN, -270, 1300}, {nQZVYXA100::kThermocoupleR, -50, 1768},
    {nQZVYXA100::kThermocoupleS, -50, 1768},  {nQZVYXA100::kThermocoupleT, -270, 400},
    {nQZVYXA100::kThermocoupleB, 0, 1820},    {nQZVYXA100::kThermocoupleE, -270, 1000},
};

// The range of a temperature sensor in the units given, against the
// sensor's limits in degrees Celsius; false after a refusal.
bool checkTemperatureRange(const tWideString& context, double minimum, double maximum, int32_t units,
                           double lowest, double highest, tStatus2& status) {
  // A status that is already fatal keeps its first error. The answer is false, so the caller stops
  // as it would after a new refusal.
  if (status.isFatal()) return false;
  double low = 0, high = 0;
  // The units come first because low and high mean nothing until both conversions succeed. The
  // comma after raise lets one statement report the error and return false.
  if (!toCelsius(units, minimum, low) || !toCelsius(units, maximum, high))
    return tErrorReport()
               .context(context)
               .property(kAttributeAITemperatureUnits)
               .offendingValue(kAttributeAITemperatureUnits, units)
               .allowedValues(kAttributeAITemperatureUnits,
                              {nQZVYXA100::kTemperatureDegC, nQZVYXA100::kTemperatureDegF,
                               nQZVYXA100::kTemperatureKelvins, nQZVYXA100::kTemperatureDegR})
               .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
  // Written as a negation so that NaN at either end is refused, as is a minimum equal to the
  // maximum. Comparing in the caller's units is enough, since each conversion in toCelsius keeps
  // the order.
  if (!(minimum < maximum))
    return tErrorReport()
               .context(context)
               .property(kAttributeAIMinimum)
               .number(kReportKeyMinimum, minimum)
               .number(kReportKeyMaximum, maximum)
               .raise(status, kErrorInvalidRange, kFile, __LINE__), false;
  // Both limits are inclusive. For type J, 32 to 2192 degrees Fahrenheit converts to 0 to 1200 and
  // is accepted, while a maximum of 2193 converts to about 1200.6 and is refused. Infinite ends
  // fail here too.
  if (low >= lowest && high <= highest) return true;
  // When both ends lie outside the limits, the report names the minimum.
  return tErrorReport()
             .context(context)
             .property(low < lowest ? kAttributeAIMinimum : kAttributeAIMaximum)
             .number(kReportKeyMinimum, lowest)
             .number(kReportKeyMaximum, highest)
             .raise(status, kErrorRangeNotSupported, kFile, __LINE__), false;
}

// The allowed values are collected from kThermocouples itself, so the check and the later lookup
// of limits can't disagree about which types exist.
bool checkTemperatureType(const tWideString& context, int32_t type, tStatus2& status) {
  std::vector<int32_t> types;
  for (const tThermocoupleLimits& known : kThermocouples) types.push_back(known.type);
  return checkEnumeration(context, kAttributeThermocoupleType, type, std::move(types), status);
}

// A positive, finite value; false after a refusal.
bool checkPositive(const tWideString& context, uint32_t attribute, double value, tStatus2& status) {
  // Lets a caller run several checks in a row without testing each result: once one has refused,
  // the later ones report nothing.
  if (status.isFatal()) return false;
  // NaN fails both comparisons and is refused together with zero, negative values and infinity.
  if (value > 0.0 && value < std::numeric_limits<double>::infinity()) return true;
  return tErrorReport()
             .context(context)
             .property(attribute)
             .number(nQZMDBG100::kReportKeyAttributeValue, value)
             .raise(status, kErrorValueNotSupported, kFile, __LINE__), false;
}

// Checks type, then range, then cold junction, and stops at the first refusal. The outcome is left
// in status alone. The task must be live before the call, because the channel case opens it.
void checkThermocouple(const tTask* task, const tWideString& context, double minimum, double maximum, int32_t units,
                       int32_t type, int32_t cjcSource, double cjcValue, const tWideString& cjcChannel,
                       tStatus2& status) {
  // This return protects the lookup below: a type without a row would leave limits null, and it is
  // dereferenced without a test.
  if (!checkTemperatureType(context, type, status)) return;
  const tThermocoupleLimits* limits = nullptr;
  for (const tThermocoupleLimits& known : kThermocouples)
    if (known.type == type) limits = &known;
  // The limits depend on the type: 0 to 500 degrees Celsius is accepted for type K, which reaches
  // 1372, but refused for type T, which ends at 400.
  if (!checkTemperatureRange(context, minimum, maximum, units, limits->lowest, limits->highest, status)) return;
  // The source decides which of cjcValue and cjcChannel is examined. The other one is not looked
  // at here, though MAPICreateAIThrmcplChan passes both on as settings.
  switch (cjcSource) {
    case nQZVYXA100::kCJCConstant:
      // Both bounds are excluded, so absolute zero itself is refused and 25.0 passes.
      if (!(cjcValue > -273.15 && cjcValue < 1000.0))  // NaN as well
        tErrorReport()
            .context(context)
            .property(kAttributeCJCValue)
            .number(nQZMDBG100::kReportKeyAttributeValue, cjcValue)
            .raise(status, kErrorValueNotSupported, kFile, __LINE__);
      return;
    case nQZVYXA100::kCJCChannel: {
      // A channel of the task, or an analog input.
      tTaskUse use(task, status);
      // The model may be reached only through a use that was granted. The constructor was given
      // status, so nothing further is reported here.
      if (!use) return;
      const tTaskConfiguration configuration = use.model().configuration();
      // Channels already in the task are searched before the hardware, so cjcChannel may be the
      // name given to a channel and not just a physical one. A match by name ends the check.
      for (const tChannel& channel : configuration.channels.channels())
        if (nQZMHWCF100::namesEqual(channel.name, cjcChannel)) return;
      // The lookup writes its own failure into a separate status, so the caller's status receives
      // just the one report made below.
      tPhysicalChannel physical;
      tStatus2 local;
      // The order of the tests matters: an empty name skips the lookup, and physical.kind is read
      // only after the lookup has filled physical. A channel of another kind, such as an output,
      // falls through to the refusal.
      if (!cjcChannel.empty() &&
          nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(cjcChannel, physical, local) &&
          physical.kind == nQZMHWCF100::kPhysicalAnalogInput)
        return;
      // An empty cjcChannel would leave the report without a name, so the thermocouple's own
      // physical channel stands in as the context.
      return tErrorReport()
          .context(cjcChannel.empty() ? tWideText(context) : tWideText(cjcChannel))
          .property(kAttributeCJCChannel)
          .raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
    }
    default:  // the simulated devices have no built-in sensor
      // Neither accepted source reaches this branch, so the call serves to report the refusal
      // together with the two values that are allowed.
      checkEnumeration(context, kAttributeCJCSource, cjcSource, {nQZVYXA100::kCJCConstant, nQZVYXA100::kCJCChannel},
                       status);
  }
}

// The check of a resistive sensor's excitation current.
std::function<void(const tPhysicalChannel&, tStatus2&)> currentExcitation(int32_t source, double value) {
  // Source and value are captured by copy because the returned function outlives this call;
  // references to the parameters would dangle.
  return [=](const tPhysicalChannel& p, tStatus2& s) { checkExcitation(p, source, value, true, false, s); };
}

}  // namespace

// The ends of the range are given in units, and any refusal comes back through status. Arguments
// that concern the thermocouple are checked here, before createAnalogChannels gets the request.
void MAPICreateAIThrmcplChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tTemperatureUnits units, tThermocoupleType type,
                             tCJCSource cjcSource, double cjcValue, const tWideString& cjcChannel,
                             tVector<tWideString>& channelList, tStatus2& status) {
  // The entry is made before status is tested, so a call that arrives with a fatal status is
  // logged as well.
  tCallLogEntry("MAPICreateAIThrmcplChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("thermocoupleType", int32_t(type))
      .number("cjcSource", int32_t(cjcSource)).number("cjcValue", cjcValue).text("cjcChannel", cjcChannel);
  if (status.isFatal()) return;
  // This has to come before checkThermocouple, which may open the task to search its channels.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  checkThermocouple(task, physicalChannel, minimum, maximum, units, type, cjcSource, cjcValue, cjcChannel, status);
  // Both cold junction settings are passed whatever the source is. No custom scale applies to
  // temperatures, hence the empty name.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, u"", channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, nQZVYXA100::kUsageThermocouple),
                        enumSetting(kAttributeThermocoupleType, type), enumSetting(kAttributeCJCSource, cjcSource),
                        realSetting(kAttributeCJCValue, cjcValue), textSetting(kAttributeCJCChannel, cjcChannel)});
}

// The checks below ignore their return values and run in sequence on one status. Excitation isn't
// among them; it is handed over as a function at the end.
void MAPICreateAIRTDChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                         double minimum, double maximum, tTemperatureUnits units, tRTDType rtdType,
                         tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                         double excitationValue, double r0, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIRTDChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("rtdType", int32_t(rtdType))
      .number("resistanceConfig", int32_t(resistanceConfig)).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).number("r0", r0);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  using namespace nQZVYXA100;
  // A short name for the context of the reports below; it is a reference, not a copy.
  const tWideString& at = physicalChannel;
  checkEnumeration(at, kAttributeRTDType, rtdType,
                   {kRTDPt3750, kRTDPt3851, kRTDPt3911, kRTDPt3916, kRTDPt3920, kRTDPt3928, kRTDCustom}, status);
  checkEnumeration(at, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  // Required for each RTD type, not just the custom one: 100.0 passes, while 0 is refused.
  checkPositive(at, kAttributeRTDR0, r0, status);
  // One span serves all the RTD types. In kelvins, 100 to 1000 becomes -173.15 to 726.85 and
  // passes, while a minimum of 50 becomes -223.15 and is refused.
  checkTemperatureRange(at, minimum, maximum, units, -200.0, 850.0, status);
  // currentExcitation supplies a function because checkExcitation needs a physical channel, and
  // here there is only the text that names one or more of them.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum,
                       units, 0.0, u"", channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, kUsageRTD), enumSetting(kAttributeRTDType, rtdType),
                        enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
                        enumSetting(kAttributeExcitationSource, excitationSource),
                        realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeRTDR0, r0)},
                       currentExcitation(excitationSource, excitationValue));
}

// Unlike the temperature channels, this one accepts a custom scale, and its range isn't tested
// here: minimum and maximum go to createAnalogChannels with the kAIResistance rules.
void MAPICreateAIResistanceChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tResistanceUnits units,
                                tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                                double excitationValue, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIResistanceChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .text("customScaleName", customScaleName);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  using namespace nQZVYXA100;
  checkEnumeration(physicalChannel, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  // The excitation value is passed twice, once as a setting and once as the number that the
  // temperature channels give as 0.0. The two must stay the same value.
  createAnalogChannels(kAIResistance, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
                       excitationValue, customScaleName, channelList, status,
                       {enumSetting(kAttributeAIMeasurementType, kUsageResistance),
                        enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
                        enumSetting(kAttributeExcitationSource, excitationSource),
                        realSetting(kAttributeExcitationValue, excitationValue)},
                       currentExcitation(excitationSource, excitationValue));
}

namespace {

// Shared by the current and voltage excited thermistors. It covers what they have in common; the
// excitation and r1 are left to the callers.
void checkThermistor(const tWideString& at, double minimum, double maximum, int32_t units, int32_t resistanceConfig,
                     int32_t excitationSource, double excitationValue, double a, double b, double c,
                     tStatus2& status) {
  using namespace nQZVYXA100;
  checkEnumeration(at, kAttributeResistanceConfiguration, resistanceConfig,
                   {kResistance2Wire, kResistance3Wire, kResistance4Wire}, status);
  // The equation 1/T = a + b ln R + c (ln R)^3 gives a temperature only for
  // positive coefficients a and b; c may be 0.
  checkPositive(at, kAttributeThermistorA, a, status);
  // With a = 0.001, b = 0.00025, c = 0 and R = 10000 ohms, ln R is about 9.21, so 1/T is about
  // 0.0033 and T about 303 kelvins.
  checkPositive(at, kAttributeThermistorB, b, status);
  // checkPositive can't be used because it would refuse 0. The test of status that it makes is
  // therefore repeated here, or a bad c would be reported on top of an earlier refusal.
  if (status.isNotFatal() && !(c >= 0.0 && c < std::numeric_limits<double>::infinity()))
    tErrorReport().context(at).property(kAttributeThermistorC).number(nQZMDBG100::kReportKeyAttributeValue, c)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // The same span holds for any coefficients: -112 to 302 degrees Fahrenheit converts to exactly
  // -80 to 150 and is just accepted.
  checkTemperatureRange(at, minimum, maximum, units, -80.0, 150.0, status);
}

// The usage is what tells the two kinds of thermistor apart in the settings. The voltage excited
// one appends its r1 to this list.
tChannelSettings thermistorSettings(int32_t usage, int32_t resistanceConfig, int32_t excitationSource,
                                    double excitationValue, double a, double b, double c) {
  return {enumSetting(kAttributeAIMeasurementType, usage),
          enumSetting(kAttributeResistanceConfiguration, resistanceConfig),
          enumSetting(kAttributeExcitationSource, excitationSource),
          realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeThermistorA, a),
          realSetting(kAttributeThermistorB, b), realSetting(kAttributeThermistorC, c)};
}

}  // namespace

void MAPICreateAIThrmstrChanIex(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tTemperatureUnits units,
                                tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                                double excitationValue, double a, double b, double c,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIThrmstrChanIex").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("a", a).number("b", b).number("c", c);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // A refusal isn't tested for here; it travels in status to createAnalogChannels.
  checkThermistor(physicalChannel, minimum, maximum, units, resistanceConfig, excitationSource, excitationValue, a, b,
                  c, status);
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum, maximum,
                       units, 0.0, u"", channelList, status,
                       thermistorSettings(nQZVYXA100::kUsageThermistorIex, resistanceConfig, excitationSource,
                                          excitationValue, a, b, c),
                       currentExcitation(excitationSource, excitationValue));
}

// Differs from the current excited form in three ways: the usage, the additional resistance r1,
// and the flag given to checkExcitation.
void MAPICreateAIThrmstrChanVex(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minimum, double maximum, tTemperatureUnits units,
                                tResistanceConfiguration resistanceConfig, tExcitationSource excitationSource,
                                double excitationValue, double a, double b, double c, double r1,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIThrmstrChanVex").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("excitationSource", int32_t(excitationSource)).number("excitationValue", excitationValue)
      .number("a", a).number("b", b).number("c", c).number("r1", r1);
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  checkThermistor(physicalChannel, minimum, maximum, units, resistanceConfig, excitationSource, excitationValue, a, b,
                  c, status);
  // Runs after the shared checks, so a refusal there keeps its place in status and r1 is then not
  // reported.
  checkPositive(physicalChannel, kAttributeThermistorR1, r1, status);
  // Held in a variable, not passed directly, so that r1 can be added before the channels are made.
  tChannelSettings settings = thermistorSettings(nQZVYXA100::kUsageThermistorVex, resistanceConfig, excitationSource,
                                                 excitationValue, a, b, c);
  settings.push_back(realSetting(kAttributeThermistorR1, r1));
  // The lambda captures by reference, unlike currentExcitation, so it may run only while this call
  // lasts. Code that kept it for later would need copies.
  createAnalogChannels(kAITemperature, task, physicalChannel, channelName, nQZVYXA100::kTerminalDefault, minimum,
                       maximum, units, 0.0, u"", channelList, status, settings,
                       [&](const tPhysicalChannel& p, tStatus2& s) {
                         // The first flag is false where currentExcitation passes true, which
                         // marks the value as a voltage and not a current.
                         checkExcitation(p, excitationSource, excitationValue, false, false, s);
                       });
}

}  // namespace nQZMSAI100
