// Position (differential transformers, eddy current probes), vibration
// and force of IEPE sensors, sound pressure, and the built-in
// temperature sensor.
#include <cmath>
#include <functional>
#include <vector>

#include "channels/channelRules.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

using namespace nChannelRules;
using namespace nQZVYXA100;

// Creates analog input channels for sensors whose physical range must be turned into a voltage
// range before it can be compared with what the device measures. The entry points log their
// arguments, build a conversion from channel units to sensitivity units or volts, and end in
// createSensorChannels, directly or through one of two shared helpers. That call receives the
// allowed units, a check callback and the settings that describe the sensor. Where a sensitivity
// exists, the callback tests it first, since the signal range is computed from it. The built-in
// temperature sensor has neither sensitivity nor caller-given range.
void MAPICreateAITempBuiltInSensorChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                       tTemperatureUnits units, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAITempBuiltInSensorChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("units", int32_t(units));
  // The sensor reads from -40 to 125 degrees Celsius, given in the channel's units.
  double minimum = -40.0, maximum = 125.0;
  // The same two temperatures in each unit: 125 degrees Celsius is 125 * 1.8 + 32 = 257
  // Fahrenheit, 125 + 273.15 = 398.15 kelvins and 398.15 * 1.8 = 716.67 Rankine. The lower
  // Fahrenheit limit stays -40 because the two scales meet there. Other unit values keep the
  // Celsius numbers and are passed on with the list of four allowed units.
  switch (units) {
    case kTemperatureDegF: minimum = -40.0, maximum = 257.0; break;
    case kTemperatureKelvins: minimum = 233.15, maximum = 398.15; break;
    case kTemperatureDegR: minimum = 419.67, maximum = 716.67; break;
    default: break;
  }
  // The range comes from the switch above and not from the caller, so the check callback has
  // nothing to test, and the measurement type is the only setting handed over.
  createSensorChannels(
      inputRules(kAttributeAITemperatureUnits), nQZMHWCF100::kMeasureBuiltInTemperature, task, physicalChannel,
      channelName, kTerminalDefault, minimum, maximum, units,
      {kTemperatureDegC, kTemperatureDegF, kTemperatureKelvins, kTemperatureDegR}, u"",
      [](const tPhysicalChannel&, double, double, tStatus2&) {},
      {enumSetting(kAttributeAIMeasurementType, kUsageTemperatureBuiltInSensor)}, channelList, status);
}

namespace {

// Millimeters of a length in meters or inches.
double inMillimeters(int32_t units, double value) {
  // Anything but inches counts as meters, so the callers' lists of allowed units must stay limited
  // to those two. 0.01 m gives 10 mm and 0.5 inch gives 12.7 mm.
  return units == kLengthUnitsInches ? value * kMetersPerInch * 1000.0 : value * 1000.0;
}

// Differential transformers: AC excited, their range through the
// sensitivity (mV per volt of excitation per unit of `per`).
void createDifferentialTransformer(const char* entryPoint, uint32_t unitsAttribute, uint32_t sensitivityAttribute,
                                   uint32_t sensitivityUnitsAttribute, int32_t usage, std::vector<int32_t> allowedUnits,
                                   std::vector<int32_t> allowedSensitivityUnits,
                                   const std::function<double(double)>& perUnit, tTask* task,
                                   const tWideString& physicalChannel, const tWideString& channelName, double minimum,
                                   double maximum, int32_t units, double sensitivity, int32_t sensitivityUnits,
                                   int32_t excitationSource, double excitationValue, double excitationFrequency,
                                   int32_t wireMode, const tWideString& customScaleName,
                                   tVector<tWideString>& channelList, tStatus2& status) {
  // Logged ahead of the checks and with the values as given, so a refused call leaves its
  // arguments in the log too.
  tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", units).number("sensitivity", sensitivity).number("sensitivityUnits", sensitivityUnits)
      .number("excitationSource", excitationSource).number("excitationValue", excitationValue)
      .number("excitationFrequency", excitationFrequency).number("wireMode", wireMode)
      .text("customScaleName", customScaleName);
  // The callback below holds this and the parameters by reference, so it is valid only while this
  // function runs. For the same reason allowedUnits may be moved into the call, but
  // allowedSensitivityUnits may not: the callback still reads it.
  const tKindRules rules = inputRules(unitsAttribute);
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureACExcitation, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum,
      units, std::move(allowedUnits), customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // The checks short-circuit, so the first one that fails ends the callback and the signal
        // range is not computed from refused values. The frequency test that follows accepts both
        // limits, and its negated form also refuses NaN, for which every comparison is false.
        if (!checkSensitivity(p, sensitivityUnitsAttribute, sensitivityUnits, allowedSensitivityUnits,
                              sensitivityAttribute, sensitivity, s) ||
            !checkExcitation(p, excitationSource, excitationValue, false, false, s) ||
            !checkEnumeration(p.name, kAttributeACExcitWireMode, wireMode, {kACExcit4Wire, kACExcit5Wire, kACExcit6Wire},
                              s))
          return;
        // The simulated AC excitation runs from 50 Hz to 30 kHz.
        if (!(excitationFrequency >= 50.0 && excitationFrequency <= 30000.0))
          return (void)refuseValue(p.name, kAttributeExcitationFrequency, excitationFrequency, s);
        // The output of a transformer grows with its excitation, so both factors enter; 1e-3 turns
        // millivolts into volts. With 2.4 mV/V per mm and 3 V of excitation this is 0.0072 V per
        // mm, and a limit of 0.01 m becomes 10 * 0.0072 = 0.072 V.
        double voltsPerUnit = sensitivity * 1e-3 * excitationValue;
        // The minimum and maximum here are the callback's own parameters, which hide those of the
        // enclosing function. perUnit must yield the unit the sensitivity is given per, or the
        // voltage is off by that factor.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges,
                         [&](double v) { return perUnit(v) * voltsPerUnit; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, usage), realSetting(sensitivityAttribute, sensitivity),
       enumSetting(sensitivityUnitsAttribute, sensitivityUnits), enumSetting(kAttributeExcitationSource, excitationSource),
       realSetting(kAttributeExcitationValue, excitationValue), realSetting(kAttributeExcitationFrequency, excitationFrequency),
       enumSetting(kAttributeACExcitWireMode, wireMode)},
      channelList, status);
}

}  // namespace

// Supplies the length conversion and the LVDT attributes, and leaves logging, checks and creation
// to createDifferentialTransformer. Channel units and sensitivity units are independent, so a
// range in meters may go with a sensitivity per thousandth of an inch.
void MAPICreateAIPosLVDTChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tLengthUnits units, double sensitivity,
                             tLVDTSensitivityUnits sensitivityUnits, tExcitationSource excitationSource,
                             double excitationValue, double excitationFrequency, tACExcitWireMode wireMode,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Millimeters, or thousandths of an inch.
  auto perUnit = [&](double v) {
    double mm = inMillimeters(units, v);
    // Dividing by the millimeters in an inch gives inches, and the last factor gives thousandths:
    // 0.0254 m is 25.4 mm, then 1 inch, then 1000. Any other sensitivity unit keeps millimeters;
    // the shared check tests the unit before this conversion runs.
    return sensitivityUnits == kLVDTMillivoltsPerVoltPerMilliInch ? mm / (kMetersPerInch * 1000.0) * 1000.0 : mm;
  };
  createDifferentialTransformer("MAPICreateAIPosLVDTChan", kAttributeLVDTUnits, kAttributeLVDTSensitivity, kAttributeLVDTSensitivityUnits,
                                kUsagePositionLVDT, {kLengthUnitsMeters, kLengthUnitsInches},
                                {kLVDTMillivoltsPerVoltPerMillimeter, kLVDTMillivoltsPerVoltPerMilliInch}, perUnit, task,
                                physicalChannel, channelName, minimum, maximum, units, sensitivity, sensitivityUnits,
                                excitationSource, excitationValue, excitationFrequency, wireMode, customScaleName,
                                channelList, status);
}

// The angular counterpart of the LVDT entry point: the same helper and the same checks, with
// degrees as the intermediate unit in place of millimeters.
void MAPICreateAIPosRVDTChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minimum, double maximum, tAngleUnits units, double sensitivity,
                             tRVDTSensitivityUnits sensitivityUnits, tExcitationSource excitationSource,
                             double excitationValue, double excitationFrequency, tACExcitWireMode wireMode,
                             const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  constexpr double kDegreesPerRadian = 57.29577951308232;
  auto perUnit = [&](double v) {
    // Both unit choices pass through degrees. 90 degrees with a sensitivity per radian gives 90 /
    // 57.2958 = 1.5708, while radians with a sensitivity per radian are multiplied and divided by
    // the same constant and come back as they were, apart from rounding.
    double degrees = units == kAngleUnitsRadians ? v * kDegreesPerRadian : v;
    return sensitivityUnits == kRVDTMillivoltsPerVoltPerRadian ? degrees / kDegreesPerRadian : degrees;
  };
  createDifferentialTransformer("MAPICreateAIPosRVDTChan", kAttributeRVDTUnits, kAttributeRVDTSensitivity, kAttributeRVDTSensitivityUnits,
                                kUsagePositionRVDT, {kAngleUnitsDegrees, kAngleUnitsRadians},
                                {kRVDTMillivoltsPerVoltPerDegree, kRVDTMillivoltsPerVoltPerRadian}, perUnit, task,
                                physicalChannel, channelName, minimum, maximum, units, sensitivity, sensitivityUnits,
                                excitationSource, excitationValue, excitationFrequency, wireMode, customScaleName,
                                channelList, status);
}

// Builds its callback itself instead of using the transformer helper, because this probe takes no
// excitation arguments: the voltage follows from distance and sensitivity alone.
void MAPICreateAIPosEddyCurrProxProbeChan(tTask* task, const tWideString& physicalChannel,
                                          const tWideString& channelName, double minimum, double maximum,
                                          tLengthUnits units, double sensitivity,
                                          tEddyCurrentProxProbeSensitivityUnits sensitivityUnits,
                                          const tWideString& customScaleName, tVector<tWideString>& channelList,
                                          tStatus2& status) {
  tCallLogEntry("MAPICreateAIPosEddyCurrProxProbeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("minimum", minimum).number("maximum", maximum)
      .number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("sensitivityUnits", int32_t(sensitivityUnits)).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeEddyUnits);
  // A probe gives a voltage of its own: any analog input reads it.
  createSensorChannels(
      rules, 0, task, physicalChannel, channelName, kTerminalDefault, minimum, maximum, units,
      {kLengthUnitsMeters, kLengthUnitsInches}, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // Must come before the range check: the conversion below treats every unit but millivolts
        // per mil as millivolts per millimeter, so a unit outside the list would otherwise be
        // computed as the latter.
        if (!checkSensitivity(p, kAttributeEddySensitivityUnits, sensitivityUnits, {kEddyMillivoltsPerMillimeter, kEddyMillivoltsPerMil}, kAttributeEddySensitivity, sensitivity, s)) return;
        // Goes all the way to volts, unlike the transformers' perUnit, which leaves the
        // sensitivity to the helper. At 200 mV per mil, a limit of 0.001 m is 1 mm, then 39.37
        // mil, then 39.37 * 200 * 1e-3 = 7.874 V.
        auto volts = [&](double v) {
          double mm = inMillimeters(units, v);
          double per = sensitivityUnits == kEddyMillivoltsPerMil ? mm / (kMetersPerInch * 1000.0) * 1000.0 : mm;
          return per * sensitivity * 1e-3;
        };
        // The limits are compared as voltages with the input ranges of the channel's own device,
        // so the same arguments can pass on one device and fail on another.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, volts, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsagePositionEddyCurrentProbe),
       realSetting(kAttributeEddySensitivity, sensitivity), enumSetting(kAttributeEddySensitivityUnits, sensitivityUnits)},
      channelList, status);
}

namespace {

// IEPE sensors: a current excitation the device gives (or none, for a
// sensor powered otherwise), the range through the sensitivity in volts
// per unit of the kind (`volts`).
void createIEPEChannels(const char* entryPoint, uint32_t unitsAttribute, uint32_t sensitivityAttribute, uint32_t sensitivityUnitsAttribute,
                        int32_t usage, std::vector<int32_t> allowedUnits, std::vector<int32_t> allowedSensitivityUnits,
                        const std::function<double(double)>& volts, tTask* task, const tWideString& physicalChannel,
                        const tWideString& channelName, int32_t terminalConfig, double minimum, double maximum,
                        int32_t units, double sensitivity, int32_t sensitivityUnits, int32_t excitationSource,
                        double excitationValue, const tWideString& customScaleName, tVector<tWideString>& channelList,
                        tStatus2& status, const tChannelSettings& extra = {}) {
  // A null entry point means the caller has already logged the call under its own arguments, as
  // the microphone does; logging here as well would record it twice.
  if (entryPoint)
    tCallLogEntry(entryPoint).task("task", task).text("physicalChannel", physicalChannel)
        .text("channelName", channelName).number("terminalConfig", terminalConfig).number("minimum", minimum)
        .number("maximum", maximum).number("units", units).number("sensitivity", sensitivity)
        .number("sensitivityUnits", sensitivityUnits).number("excitationSource", excitationSource)
        .number("excitationValue", excitationValue).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(unitsAttribute);
  // A copy, because `extra` is a const reference and may be the empty default. The settings common
  // to these sensors go in front, and the caller's extra ones follow them.
  tChannelSettings settings = extra;
  settings.insert(settings.begin(), {enumSetting(kAttributeAIMeasurementType, usage),
                            realSetting(sensitivityAttribute, sensitivity),
                            enumSetting(kAttributeExcitationSource, excitationSource),
                            realSetting(kAttributeExcitationValue, excitationValue)});
  // Zero stands for a kind without selectable sensitivity units, so no such setting is stored. The
  // microphone is that case; it also passes an empty list of allowed sensitivity units.
  if (sensitivityUnitsAttribute) settings.push_back(enumSetting(sensitivityUnitsAttribute, sensitivityUnits));
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureIEPE, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      std::move(allowedUnits), customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // The allowed sensitivity units are read here by reference, which is why only allowedUnits
        // is moved into the call. The minimum and maximum of the callback again hide the outer
        // ones.
        if (!checkSensitivity(p, sensitivityUnitsAttribute, sensitivityUnits, allowedSensitivityUnits,
                              sensitivityAttribute, sensitivity, s))
          return;
        // The excitation is checked and stored but does not enter the voltage: `volts` depends on
        // the sensitivity alone, whereas a transformer's signal is multiplied by its excitation
        // value.
        if (!checkExcitation(p, excitationSource, excitationValue, true, true, s)) return;
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges, volts, s);
      },
      settings, channelList, status);
}

}  // namespace

void MAPICreateAIAccelChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                           tTerminalConfiguration terminalConfig, double minimum, double maximum, tAccelUnits units,
                           double sensitivity, tAccelSensitivityUnits sensitivityUnits,
                           tExcitationSource excitationSource, double excitationValue,
                           const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  // Brings the sensitivity to volts per g once, ahead of the conversion that uses it: 100 mV per g
  // becomes 0.1. Every unit except volts per g is scaled as millivolts; the unit itself is tested
  // in createIEPEChannels before the result is used.
  double voltsPerG = sensitivity * (sensitivityUnits == kAccelVoltsPerG ? 1.0 : 1e-3);
  // The conversion takes an acceleration to g first and then to volts, so at 0.1 V per g a limit
  // of 50 g asks for 5 V. It refers to voltsPerG and the parameters by reference, which holds
  // because the channels are created within this call.
  createIEPEChannels("MAPICreateAIAccelChan", kAttributeAccelUnits, kAttributeAccelSensitivity, kAttributeAccelSensitivityUnits, kUsageAccel,
                     {kAccelUnitsG, kAccelUnitsMetersPerSecondSquared, kAccelUnitsInchesPerSecondSquared},
                     {kAccelMillivoltsPerG, kAccelVoltsPerG}, [&](double a) { return inG(units, a) * voltsPerG; }, task,
                     physicalChannel, channelName, terminalConfig, minimum, maximum, units, sensitivity,
                     sensitivityUnits, excitationSource, excitationValue, customScaleName, channelList, status);
}

// Velocity differs from the other IEPE kinds only in its conversion, which goes through
// millimeters per second; logging, checks and creation are left to createIEPEChannels.
void MAPICreateAIVelocityIEPEChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                  tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                  tVelocityUnits units, double sensitivity,
                                  tVelocityIEPESensorSensitivityUnits sensitivityUnits,
                                  tExcitationSource excitationSource, double excitationValue,
                                  const tWideString& customScaleName, tVector<tWideString>& channelList,
                                  tStatus2& status) {
  auto volts = [&](double v) {
    // Both channel units are brought to millimeters per second, so the next step needs to know
    // only the sensitivity unit. 0.1 m/s is 100 mm/s; for a sensitivity per inch per second that
    // is 100 / 25.4 = 3.937, and at 100 mV this gives 0.3937 V.
    double mmPerSecond = units == kVelocityInchesPerSecond ? v * kMetersPerInch * 1000.0 : v * 1000.0;
    double per = sensitivityUnits == kVelocityMillivoltsPerInchPerSecond ? mmPerSecond / (kMetersPerInch * 1000.0)
                                                                         : mmPerSecond;
    return per * sensitivity * 1e-3;
  };
  createIEPEChannels("MAPICreateAIVelocityIEPEChan", kAttributeVelocityUnits, kAttributeVelocitySensitivity, kAttributeVelocitySensitivityUnits,
                     kUsageVelocityIEPE, {kVelocityMetersPerSecond, kVelocityInchesPerSecond},
                     {kVelocityMillivoltsPerMillimeterPerSecond, kVelocityMillivoltsPerInchPerSecond}, volts, task,
                     physicalChannel, channelName, terminalConfig, minimum, maximum, units, sensitivity,
                     sensitivityUnits, excitationSource, excitationValue, customScaleName, channelList, status);
}

// Pairs the force units with the sensitivity units through newtons, so any of the four
// combinations works with one conversion. The allowed lists passed on must name the same units
// that the conversion tells apart.
void MAPICreateAIForceIEPEChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                               tTerminalConfiguration terminalConfig, double minimum, double maximum, tForceUnits units,
                               double sensitivity, tForceIEPESensorSensitivityUnits sensitivityUnits,
                               tExcitationSource excitationSource, double excitationValue,
                               const tWideString& customScaleName, tVector<tWideString>& channelList,
                               tStatus2& status) {
  auto volts = [&](double v) {
    // 10 pounds are about 44.48 N, which at 2.25 mV per newton gives about 0.1 V. With a
    // sensitivity per pound, the next line divides by the same constant and returns to 10.
    double newtons = units == kForceUnitsPounds ? v * kNewtonsPerPound : v;
    double per = sensitivityUnits == kForceIEPEMillivoltsPerPound ? newtons / kNewtonsPerPound : newtons;
    return per * sensitivity * 1e-3;
  };
  createIEPEChannels("MAPICreateAIForceIEPEChan", kAttributeForceUnits, kAttributeForceIEPESensitivity, kAttributeForceIEPESensitivityUnits,
                     kUsageForceIEPE, {kForceUnitsNewtons, kForceUnitsPounds},
                     {kForceIEPEMillivoltsPerNewton, kForceIEPEMillivoltsPerPound}, volts, task, physicalChannel,
                     channelName, terminalConfig, minimum, maximum, units, sensitivity, sensitivityUnits,
                     excitationSource, excitationValue, customScaleName, channelList, status);
}

// Takes a largest sound level in place of a minimum and maximum, and derives a range symmetric
// about zero from it. It logs for itself because the level is not an argument of
// createIEPEChannels.
void MAPICreateAIMicrophoneChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                tTerminalConfiguration terminalConfig, tSoundPressureUnits units, double sensitivity,
                                double maxSoundPressureLevel, tExcitationSource excitationSource,
                                double excitationValue, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIMicrophoneChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig))
      .number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("maxSoundPressureLevel", maxSoundPressureLevel).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).text("customScaleName", customScaleName);
  // Keeps an earlier fatal error as the result: neither the level is judged nor a channel created
  // after it.
  if (status.isFatal()) return;
  // The peak pressure of the largest level, in pascals (levels are of the
  // RMS pressure against 20 uPa).
  if (!(maxSoundPressureLevel > 0.0 && maxSoundPressureLevel < 300.0)) {
    // Zero, 300, negative levels and NaN all end here, since both bounds are exclusive and the
    // test is negated. The error names the physical channel text as the caller gave it, because no
    // channel has been resolved at this point.
    tErrorReport().context(physicalChannel).property(kAttributeMaxSoundPressureLevel)
        .number(nQZMDBG100::kReportKeyAttributeValue, maxSoundPressureLevel)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    return;
  }
  // Ten to the level over 20 is the ratio to the reference pressure, and the square root of two
  // takes the RMS of a sine to its peak. For 94 dB the RMS is about 1.002 Pa and the peak about
  // 1.418 Pa, which at 50 mV per pascal needs about 0.071 V.
  double peak = 20e-6 * std::pow(10.0, maxSoundPressureLevel / 20.0) * std::sqrt(2.0);
  // The null name suppresses a second log entry, and the two zeros mark the missing sensitivity
  // unit and its attribute. The level travels as an extra setting, so the channel keeps the value
  // given as well as the range computed from it.
  createIEPEChannels(nullptr, kAttributeSoundPressureUnits, kAttributeMicrophoneSensitivity, 0, kUsageSoundPressure,
                     {kSoundPressurePascals}, {}, [&](double pa) { return pa * sensitivity * 1e-3; }, task,
                     physicalChannel, channelName, terminalConfig, -peak, peak, units, sensitivity, 0,
                     excitationSource, excitationValue, customScaleName, channelList, status,
                     {realSetting(kAttributeMaxSoundPressureLevel, maxSoundPressureLevel)});
}

}  // namespace nQZMSAI100
