// Counter-input channels of every kind: each creator logs its call, puts its
// parameters into the kind's settings and hands them to the counter frame.
#include "channels/counterSettings.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;

namespace {

// Every creator in this file starts from the kind's defaults, so a field that its parameters don't
// cover keeps the value counterDefaults gave it and isn't left to chance. The false selects an
// input kind.
tCounterSettings input(int32_t type) { return counterDefaults(false, type); }

// The caller's range and units replace the defaults unchecked. A reversed or out-of-limits range
// is stored as given and refused later, when createCounterChannels runs checkCounterSettings for
// each counter.
tCounterSettings ranged(int32_t type, double minimum, double maximum, int32_t units) {
  tCounterSettings s = input(type);
  s.minimum = minimum;
  s.maximum = maximum;
  s.units = units;
  return s;
}

// A frequency or period: its range, edge, method, measurement time and divisor.
tCounterSettings measuredPeriods(int32_t type, double minimum, double maximum, int32_t units, int32_t edge,
                                 int32_t method, double measTime, uint32_t divisor) {
  // Frequency and period share this one helper because checkInput puts the same demands on both: a
  // known edge and method, a divisor of at least 1 and, for the high-frequency method with two
  // counters, a positive measurement time.
  tCounterSettings s = ranged(type, minimum, maximum, units);
  s.edge = edge;
  s.method = method;
  s.measurementTime = measTime;
  s.divisor = divisor;
  return s;
}

// Shared by the two position encoders. They have no range parameters, so minimum and maximum stay
// at the defaults, and checkInput doesn't run its range check for these kinds. The pulse spacing
// differs between them (a distance or a count per revolution), so each caller sets that itself
// afterwards.
tCounterSettings encoder(int32_t type, int32_t decoding, uint32_t zIndexEnable, double zIndexValue, int32_t zIndexPhase,
                         int32_t units, double initialPosition) {
  tCounterSettings s = input(type);
  s.decoding = decoding;
  // The flag sits in a wrapper type of its own, so that the put and take overloads in
  // counterSettings.cpp can tell it from a plain uint32_t count and store it as a flag. That is
  // why the inner value is assigned here.
  s.zIndexEnable.value = zIndexEnable;
  s.zIndexValue = zIndexValue;
  s.zIndexPhase = zIndexPhase;
  s.units = units;
  s.initialPosition = initialPosition;
  return s;
}

// Velocities have a range, unlike the position encoders, and no Z index. Only the decoding is
// added here; the caller sets the distance per pulse or the pulses per revolution, which the check
// demands.
tCounterSettings velocity(int32_t type, double minimum, double maximum, int32_t decoding, int32_t units) {
  tCounterSettings s = ranged(type, minimum, maximum, units);
  s.decoding = decoding;
  return s;
}

// Takes the settings by value and returns the changed copy, so it can wrap a temporary directly in
// the createCounterChannels call. An empty name means no scale, which is refused only if the units
// are kUnitsFromCustomScale.
tCounterSettings scaled(tCounterSettings s, const tWideString& customScaleName) {
  s.customScale = customScaleName;
  return s;
}

}  // namespace

// Works for hertz, ticks or units from a custom scale. With hertz the range must lie within
// kLowestFrequency to kHighestFrequency; with ticks it must lie within 2 to kLargestCount. The
// measurement time is checked only for kCounterHighFrequency2Counters, so with the other methods a
// measTime of 0 is accepted, while a divisor of 0 is refused for all of them.
void MAPICreateCIFreqChan(tTask* task, const tWideString& counter, const tWideString& channelName, double minVal,
                          double maxVal, tFrequencyUnits units, tEdge startingEdge, tCounterFrequencyMethod measMethod,
                          double measTime, uint32_t divisor, const tWideString& customScaleName,
                          tVector<tWideString>& channelList, tStatus2& status) {
  // The entry is a temporary that ends with this statement, and it comes before any look at status
  // or task. A call that is refused further on is therefore logged as well, with the parameters
  // exactly as they came in.
  tCallLogEntry("MAPICreateCIFreqChan").task("task", task).text("counter", counter).text("channelName", channelName)
      .number("minVal", minVal).number("maxVal", maxVal).number("units", int32_t(units))
      .number("startingEdge", int32_t(startingEdge)).number("measMethod", int32_t(measMethod))
      .number("measTime", measTime).number("divisor", divisor).text("customScaleName", customScaleName);
  // Nothing is checked in this function: the status, the task, the scale, the names and the values
  // are all tested inside createCounterChannels, which adds to the task only when every counter
  // has passed.
  createCounterChannels(
      scaled(measuredPeriods(kCIFrequency, minVal, maxVal, units, startingEdge, measMethod, measTime, divisor),
             customScaleName),
      task, counter, channelName, channelList, status);
}

// Takes the same path as the frequency creator with another kind, which changes the limits: the
// range is in seconds, between kShortestTime and kLongestTime, unless ticks or a custom scale are
// chosen. The edge and method are also reported under the period's own attributes when refused.
void MAPICreateCIPeriodChan(tTask* task, const tWideString& counter, const tWideString& channelName, double minVal,
                            double maxVal, tTimeUnits units, tEdge startingEdge, tCounterFrequencyMethod measMethod,
                            double measTime, uint32_t divisor, const tWideString& customScaleName,
                            tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCIPeriodChan").task("task", task).text("counter", counter).text("channelName", channelName)
      .number("minVal", minVal).number("maxVal", maxVal).number("units", int32_t(units))
      .number("startingEdge", int32_t(startingEdge)).number("measMethod", int32_t(measMethod))
      .number("measTime", measTime).number("divisor", divisor).text("customScaleName", customScaleName);
  createCounterChannels(
      scaled(measuredPeriods(kCIPeriod, minVal, maxVal, units, startingEdge, measMethod, measTime, divisor),
             customScaleName),
      task, counter, channelName, channelList, status);
}

// A plain count has no range, units or custom scale, so this creator takes neither the ranged nor
// the scaled helper. The edge must be rising or falling and the direction up, down or externally
// controlled.
void MAPICreateCICountEdgesChan(tTask* task, const tWideString& counter, const tWideString& channelName, tEdge edge,
                                uint32_t initialCount, tCountDirection countDirection,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCICountEdgesChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("edge", int32_t(edge)).number("initialCount", initialCount)
      .number("countDirection", int32_t(countDirection));
  // Units stay at 0 here, because unitsOf knows no units attribute for this kind and the unit
  // check then accepts any value.
  tCounterSettings s = input(kCICountEdges);
  s.edge = edge;
  s.initialCount = initialCount;
  s.direction = countDirection;
  createCounterChannels(s, task, counter, channelName, channelList, status);
}

// The range is that of the signal's frequency, not of the duty cycle itself: minFreq and maxFreq
// are held to the same limits as a frequency measurement in hertz.
void MAPICreateCIDutyCycleChan(tTask* task, const tWideString& counter, const tWideString& channelName, double minFreq,
                               double maxFreq, tEdge startingEdge, const tWideString& customScaleName,
                               tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCIDutyCycleChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minFreq", minFreq).number("maxFreq", maxFreq)
      .number("startingEdge", int32_t(startingEdge)).text("customScaleName", customScaleName);
  // The 0 stands for "no units", as this kind has no units attribute. For the same reason a
  // non-empty customScaleName ends in a refusal: even when the scale is known, the unit check
  // reports kErrorScaleNotFound for a kind without units.
  tCounterSettings s = ranged(kCIDutyCycle, minFreq, maxFreq, 0);
  s.edge = startingEdge;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// The starting edge goes into the same edge field that frequency, period and edge counting use;
// the kind decides under which attribute checkInput checks it.
void MAPICreateCIPulseWidthChan(tTask* task, const tWideString& counter, const tWideString& channelName, double minVal,
                                double maxVal, tTimeUnits units, tEdge startingEdge,
                                const tWideString& customScaleName, tVector<tWideString>& channelList,
                                tStatus2& status) {
  tCallLogEntry("MAPICreateCIPulseWidthChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minVal", minVal).number("maxVal", maxVal)
      .number("units", int32_t(units)).number("startingEdge", int32_t(startingEdge))
      .text("customScaleName", customScaleName);
  tCounterSettings s = ranged(kCIPulseWidth, minVal, maxVal, units);
  s.edge = startingEdge;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// There is no edge parameter, so the edge keeps its default and checkInput doesn't look at it;
// besides units and input terminal, only the range is checked for this kind.
void MAPICreateCISemiPeriodChan(tTask* task, const tWideString& counter, const tWideString& channelName, double minVal,
                                double maxVal, tTimeUnits units, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCISemiPeriodChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minVal", minVal).number("maxVal", maxVal)
      .number("units", int32_t(units)).text("customScaleName", customScaleName);
  createCounterChannels(scaled(ranged(kCISemiPeriod, minVal, maxVal, units), customScaleName), task, counter,
                        channelName, channelList, status);
}

// The two edges may be the same, since each is checked on its own: rising and rising passes. The
// second signal's terminal isn't a parameter; it is still at its default here, and when that is
// empty, the check fills in the counter's second PFI line.
void MAPICreateCITwoEdgeSepChan(tTask* task, const tWideString& counter, const tWideString& channelName, double minVal,
                                double maxVal, tTimeUnits units, tEdge firstEdge, tEdge secondEdge,
                                const tWideString& customScaleName, tVector<tWideString>& channelList,
                                tStatus2& status) {
  tCallLogEntry("MAPICreateCITwoEdgeSepChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minVal", minVal).number("maxVal", maxVal)
      .number("units", int32_t(units)).number("firstEdge", int32_t(firstEdge))
      .number("secondEdge", int32_t(secondEdge)).text("customScaleName", customScaleName);
  tCounterSettings s = ranged(kCITwoEdgeSeparation, minVal, maxVal, units);
  s.edge = firstEdge;
  s.secondEdge = secondEdge;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// The Z-index phase, the Z-index value and the initial position are checked whatever ZidxEnable
// holds, so a NaN ZidxVal is refused even when ZidxEnable is 0. The decoding must be X1, X2, X4 or
// two-pulse counting.
void MAPICreateCILinEncoderChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                tEncoderType decodingType, uint32_t ZidxEnable, double ZidxVal,
                                tEncoderZIndexPhase ZidxPhase, tLengthUnits units, double distPerPulse,
                                double initialPos, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCILinEncoderChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("decodingType", int32_t(decodingType)).number("ZidxEnable", ZidxEnable)
      .number("ZidxVal", ZidxVal).number("ZidxPhase", int32_t(ZidxPhase)).number("units", int32_t(units))
      .number("distPerPulse", distPerPulse).number("initialPos", initialPos).text("customScaleName", customScaleName);
  tCounterSettings s = encoder(kCILinearEncoder, decodingType, ZidxEnable, ZidxVal, ZidxPhase, units, initialPos);
  // Must be finite and above 0; a distance of 0 or a negative one is refused, so a reversed
  // direction can't be expressed through its sign.
  s.distancePerPulse = distPerPulse;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// Differs from the linear encoder in its units (degrees, radians, ticks or a custom scale) and in
// giving the pulse spacing as a whole count per revolution.
void MAPICreateCIAngEncoderChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                tEncoderType decodingType, uint32_t ZidxEnable, double ZidxVal,
                                tEncoderZIndexPhase ZidxPhase, tAngleUnits units, uint32_t pulsesPerRev,
                                double initialAngle, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCIAngEncoderChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("decodingType", int32_t(decodingType)).number("ZidxEnable", ZidxEnable)
      .number("ZidxVal", ZidxVal).number("ZidxPhase", int32_t(ZidxPhase)).number("units", int32_t(units))
      .number("pulsesPerRev", pulsesPerRev).number("initialAngle", initialAngle)
      .text("customScaleName", customScaleName);
  tCounterSettings s = encoder(kCIAngularEncoder, decodingType, ZidxEnable, ZidxVal, ZidxPhase, units, initialAngle);
  // At least 1: a count of 0 is refused by the check.
  s.pulsesPerRevolution = pulsesPerRev;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// The range may be negative, since rangeLimits sets no bounds for velocities: -5 to 5 passes,
// while 5 to -5 is refused as reversed. Ticks aren't among the units of this kind, though a custom
// scale is.
void MAPICreateCILinVelocityChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                 double minVal, double maxVal, tEncoderType decodingType, tVelocityUnits units,
                                 double distPerPulse, const tWideString& customScaleName,
                                 tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCILinVelocityChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minVal", minVal).number("maxVal", maxVal)
      .number("decodingType", int32_t(decodingType)).number("units", int32_t(units))
      .number("distPerPulse", distPerPulse).text("customScaleName", customScaleName);
  tCounterSettings s = velocity(kCILinearVelocity, minVal, maxVal, decodingType, units);
  s.distancePerPulse = distPerPulse;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// The units may be RPM, radians or degrees per second, or those of a custom scale. As with the
// linear velocity, the range only has to be finite and in ascending order.
void MAPICreateCIAngVelocityChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                 double minVal, double maxVal, tEncoderType decodingType, tAngularVelocityUnits units,
                                 uint32_t pulsesPerRev, const tWideString& customScaleName,
                                 tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCIAngVelocityChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minVal", minVal).number("maxVal", maxVal)
      .number("decodingType", int32_t(decodingType)).number("units", int32_t(units))
      .number("pulsesPerRev", pulsesPerRev).text("customScaleName", customScaleName);
  tCounterSettings s = velocity(kCIAngularVelocity, minVal, maxVal, decodingType, units);
  // As for the angular encoder, 0 is refused.
  s.pulsesPerRevolution = pulsesPerRev;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// A timestamp has no range, so it starts from input and sets its units by hand; these may be
// seconds or come from a custom scale.
void MAPICreateCIGPSTimestampChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                  tTimeUnits units, tGpsSignalType syncMethod, const tWideString& customScaleName,
                                  tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCIGPSTimestampChan").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("units", int32_t(units)).number("syncMethod", int32_t(syncMethod))
      .text("customScaleName", customScaleName);
  tCounterSettings s = input(kCIGPSTimestamp);
  s.units = units;
  s.gpsSync = syncMethod;
  createCounterChannels(scaled(s, customScaleName), task, counter, channelName, channelList, status);
}

// Has no custom scale parameter, in line with takesScale, which excludes the pulse kinds. Units of
// kUnitsFromCustomScale are therefore refused and only hertz passes.
void MAPICreateCIPulseChanFreq(tTask* task, const tWideString& counter, const tWideString& channelName, double minVal,
                               double maxVal, tFrequencyUnits units, tVector<tWideString>& channelList,
                               tStatus2& status) {
  tCallLogEntry("MAPICreateCIPulseChanFreq").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minVal", minVal).number("maxVal", maxVal)
      .number("units", int32_t(units));
  createCounterChannels(ranged(kCIPulseFrequency, minVal, maxVal, units), task, counter, channelName, channelList,
                        status);
}

// The time counterpart: only seconds pass as units, and both ends of the range must lie between
// kShortestTime and kLongestTime.
void MAPICreateCIPulseChanTime(tTask* task, const tWideString& counter, const tWideString& channelName, double minVal,
                               double maxVal, tTimeUnits units, tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCIPulseChanTime").task("task", task).text("counter", counter)
      .text("channelName", channelName).number("minVal", minVal).number("maxVal", maxVal)
      .number("units", int32_t(units));
  createCounterChannels(ranged(kCIPulseTime, minVal, maxVal, units), task, counter, channelName, channelList, status);
}

// The range counts ticks of sourceTerminal. The units are 0, so rangeLimits recognises this kind
// by its type and still demands 2 to kLargestCount: a range of 1 to 100 is refused, 2 to 100
// passes.
void MAPICreateCIPulseChanTicks(tTask* task, const tWideString& counter, const tWideString& channelName,
                                const tWideString& sourceTerminal, double minVal, double maxVal,
                                tVector<tWideString>& channelList, tStatus2& status) {
  tCallLogEntry("MAPICreateCIPulseChanTicks").task("task", task).text("counter", counter)
      .text("channelName", channelName).text("sourceTerminal", sourceTerminal).number("minVal", minVal)
      .number("maxVal", maxVal);
  tCounterSettings s = ranged(kCIPulseTicks, minVal, maxVal, 0);
  // An empty name is allowed: the check then puts the device's 20MHzTimebase in its place, if the
  // device has one. A name that is given must be a terminal of the counter's own device.
  s.timebase = sourceTerminal;
  createCounterChannels(s, task, counter, channelName, channelList, status);
}

}  // namespace nQZMSAI100
