// Sensors read as a voltage of an excited bridge or as a charge:
// accelerometers and charge channels.
#include "channels/channelRules.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

using namespace nChannelRules;
using namespace nQZVYXA100;

// Creates accelerometer channels read as a bridge voltage. The work is handed to
// createSensorChannels: the unit list names the acceleration units, the lambda judges one physical
// channel with its range, and the last list holds the settings particular to this kind of channel.
void MAPICreateAIAccel4WireDCVoltageChan(tTask* task, const tWideString& physicalChannel,
                                         const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                         double minimum, double maximum, tAccelUnits units, double sensitivity,
                                         tAccelSensitivityUnits sensitivityUnits, tExcitationSource excitationSource,
                                         double excitationValue, uint32_t useExcitationForScaling,
                                         const tWideString& customScaleName, tVector<tWideString>& channelList,
                                         tStatus2& status) {
  // The entry takes the arguments as the caller passed them, before any check, with enumerations
  // as plain integers.
  tCallLogEntry("MAPICreateAIAccel4WireDCVoltageChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("sensitivityUnits", int32_t(sensitivityUnits)).number("excitationSource", int32_t(excitationSource))
      .number("excitationValue", excitationValue).number("useExcitationForScaling", useExcitationForScaling)
      .text("customScaleName", customScaleName);
  // The same rules serve the creation and the range check inside the lambda, so both work with one
  // unit attribute.
  const tKindRules rules = inputRules(kAttributeAccelUnits);
  // The lambda captures this function's locals by reference, so it may be run only until this
  // function returns. Its minimum and maximum hide the outer ones: the range check uses the limits
  // it is handed, not the caller's arguments.
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureBridge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kAccelUnitsG, kAccelUnitsMetersPerSecondSquared, kAccelUnitsInchesPerSecondSquared}, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // A refusal ends the lambda at once, so the factor below is computed only from a
        // sensitivity and a unit that passed. This matters for the unit, as everything except
        // millivolts per g is taken as volts per g.
        if (!checkSensitivity(p, kAttributeAccelSensitivityUnits, sensitivityUnits, {kAccelMillivoltsPerG, kAccelVoltsPerG}, kAttributeAccelSensitivity, sensitivity, s)) return;
        // The excitation is checked even when it does not scale the sensitivity, because its
        // source and value are stored with the channel either way.
        if (!checkExcitation(p, excitationSource, excitationValue, false, false, s)) return;
        // The sensitivity is per volt of excitation when the excitation scales it.
        double voltsPerG = sensitivity * (sensitivityUnits == kAccelMillivoltsPerG ? 1e-3 : 1.0) *
                           (useExcitationForScaling ? excitationValue : 1.0);
        // The function turns an acceleration into volts at the input. With 100 mV per g, 5 V of
        // excitation and scaling on, voltsPerG is 100 * 1e-3 * 5 = 0.5, so a range of -2 to 2 g
        // needs -1 to 1 V; with scaling off it needs -0.2 to 0.2 V.
        checkSignalRange(rules, p, minimum, maximum, p.device->analogInputRanges,
                         [&](double a) { return inG(units, a) * voltsPerG; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageAccel4WireDCVoltage),
       realSetting(kAttributeAccelSensitivity, sensitivity), enumSetting(kAttributeAccelSensitivityUnits, sensitivityUnits),
       enumSetting(kAttributeExcitationSource, excitationSource), realSetting(kAttributeExcitationValue, excitationValue),
       flagSetting(kAttributeUseExcitationForScaling, useExcitationForScaling ? 1u : 0u)},
      channelList, status);
}

// Follows the same path as the bridge accelerometer, but asks for a charge measurement and has no
// excitation to check or store.
void MAPICreateAIAccelChargeChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                 tTerminalConfiguration terminalConfig, double minimum, double maximum,
                                 tAccelUnits units, double sensitivity, tAccelChargeSensitivityUnits sensitivityUnits,
                                 const tWideString& customScaleName, tVector<tWideString>& channelList,
                                 tStatus2& status) {
  tCallLogEntry("MAPICreateAIAccelChargeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).number("sensitivity", sensitivity)
      .number("sensitivityUnits", int32_t(sensitivityUnits)).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeAccelUnits);
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureCharge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kAccelUnitsG, kAccelUnitsMetersPerSecondSquared, kAccelUnitsInchesPerSecondSquared}, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        if (!checkSensitivity(p, kAttributeAccelChargeSensitivityUnits, sensitivityUnits, {kAccelPicoCoulombsPerG, kAccelPicoCoulombsPerMetersPerSecondSquared}, kAttributeAccelSensitivity, sensitivity, s)) return;
        // Brings both units to coulombs per g: 10 pC per g gives 1e-11, while 10 pC per m/s^2
        // gives about 9.8e-11, as one g is about 9.8 m/s^2.
        double coulombsPerG = sensitivity * 1e-12 *
                              (sensitivityUnits == kAccelPicoCoulombsPerG ? 1.0 : kStandardGravity);
        // The limits are compared in coulombs, hence the device's charge ranges and not its
        // voltage ranges. At 1e-11 C per g a limit of 100 g needs 1e-9 C.
        checkSignalRange(rules, p, minimum, maximum, p.device->chargeRanges,
                         [&](double a) { return inG(units, a) * coulombsPerG; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageAccelCharge), realSetting(kAttributeAccelSensitivity, sensitivity),
       enumSetting(kAttributeAccelChargeSensitivityUnits, sensitivityUnits)},
      channelList, status);
}

// A charge channel has no sensitivity, as its values are the charge itself. The lambda therefore
// has only the range to check, and the usage is the only setting passed.
void MAPICreateAIChargeChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                            tTerminalConfiguration terminalConfig, double minimum, double maximum, tChargeUnits units,
                            const tWideString& customScaleName, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateAIChargeChan").task("task", task).text("physicalChannel", physicalChannel)
      .text("channelName", channelName).number("terminalConfig", int32_t(terminalConfig)).number("minimum", minimum)
      .number("maximum", maximum).number("units", int32_t(units)).text("customScaleName", customScaleName);
  const tKindRules rules = inputRules(kAttributeChargeUnits);
  createSensorChannels(
      rules, nQZMHWCF100::kMeasureCharge, task, physicalChannel, channelName, terminalConfig, minimum, maximum, units,
      {kChargeUnitsCoulombs, kChargeUnitsPicoCoulombs}, customScaleName,
      [&](const tPhysicalChannel& p, double minimum, double maximum, tStatus2& s) {
        // Every unit but picocoulombs counts as coulombs here, so a unit added to the list above
        // needs its own factor. A limit of 500 pC becomes 5e-10 C.
        double coulombs = units == kChargeUnitsPicoCoulombs ? 1e-12 : 1.0;
        checkSignalRange(rules, p, minimum, maximum, p.device->chargeRanges, [&](double q) { return q * coulombs; }, s);
      },
      {enumSetting(kAttributeAIMeasurementType, kUsageCharge)}, channelList, status);
}

}  // namespace nQZMSAI100
