// The framework's counter channels: counter inputs of fifteen kinds and the
// pulse-generating counter outputs, on the counters of a device ("Dev1/ctr0",
// "Dev1/ctr0:3").
//
// Every creation function does nothing when the status already holds an
// error, adds all of its channels or none, and checks as the other creation
// functions do (channelApi.h): the task, each physical channel (a counter:
// kErrorPhysicalChannelKind otherwise), the names, the range (minimum below
// maximum, kErrorInvalidRange; inside what the counter's timebases can
// measure, kErrorRangeNotSupported), the units and other enumerations
// (kErrorValueNotSupported with the value and the values allowed), the
// custom scale (kErrorScaleNotFound), the values hardware cannot take (tick
// counts below 2, a divisor or pulses per revolution of 0, a duty cycle
// outside (0, 1), a frequency, time or distance that is not positive and
// finite: kErrorValueNotSupported) and a source terminal (one of the
// device's terminals, kErrorTerminalNotFound; empty means the device's
// 20 MHz timebase). Each refusal names the channel and the attribute it
// concerns. A task checks the same again when it is verified, so that a
// value set later through an attribute is refused before anything is
// generated or measured with it.
//
// What a counter measures: the pulse train on its input terminal
// (kAttributeCIInputTerminal; a counter's default is the PFI line of its
// number, "/Dev1/PFI<n>"). Every PFI line carries a fixed train of its own
// (qzvyxfu_testing.h gives it), the two timebases their clocks, and
// "/Dev<d>/Ctr<n>Out" the train a running counter-output channel on counter n
// generates, from its initial delay on; it is idle while none runs. A task
// of counter outputs runs its pulses at their own frequency: timed
// implicitly, a finite task is done after its initial delay and its pulses,
// a continuous one runs until stopped; untimed, it makes a single pulse.
#pragma once

#include <cstdint>

#include <qzvyx/channelApi.h>

namespace nQZVYXA100 {

// The value of "ticks" of every units enumeration that offers it: a count of
// the counter's timebase (20 MHz unless the channel names another source).
inline constexpr int32_t kUnitsTicks = 10304;

enum tTimeUnits : int32_t {
  kTimeUnitsSeconds = 10364,
  kTimeUnitsTicks = kUnitsTicks,
};

// How a frequency (or period) is measured: one period of the input against
// the timebase, the input's edges counted during the measurement time, or
// `divisor` periods of the input against the timebase.
enum tCounterFrequencyMethod : int32_t {
  kCounterLowFrequency1Counter = 10105,
  kCounterHighFrequency2Counters = 10157,
  kCounterLargeRange2Counters = 10205,
  kCounterDynamicAverage = 16065,
};

enum tCountDirection : int32_t {
  kCountUp = 10128,
  kCountDown = 10124,
  kCountExternallyControlled = 10326,  // the direction line of the simulated device stays high: up
};

// How the edges of an encoder's A and B signals become counts.
enum tEncoderType : int32_t {
  kEncoderX1 = 10090,
  kEncoderX2 = 10091,
  kEncoderX4 = 10092,
  kEncoderTwoPulseCounting = 10313,
};

// The states of A and B at which the Z index reloads the position.
enum tEncoderZIndexPhase : int32_t {
  kZIndexAHighBHigh = 10040,
  kZIndexAHighBLow = 10041,
  kZIndexALowBHigh = 10042,
  kZIndexALowBLow = 10043,
};

enum tAngularVelocityUnits : int32_t {
  kAngularVelocityRPM = 16080,
  kAngularVelocityRadiansPerSecond = 16081,
  kAngularVelocityDegreesPerSecond = 16082,
};

// How a GPS receiver synchronises the counter's time.
enum tGpsSignalType : int32_t {
  kGpsIRIGB = 10070,
  kGpsPPS = 10080,
  kGpsNone = 10230,
};

// What a counter-input channel measures (kAttributeCIMeasurementType).
enum tCounterMeasurementType : int32_t {
  kCIFrequency = 10179,
  kCIPeriod = 10256,
  kCICountEdges = 10125,
  kCIDutyCycle = 16070,
  kCIPulseWidth = 10359,
  kCISemiPeriod = 10289,
  kCITwoEdgeSeparation = 10267,
  kCILinearEncoder = 10361,
  kCIAngularEncoder = 10360,
  kCILinearVelocity = 16078,
  kCIAngularVelocity = 16079,
  kCIGPSTimestamp = 10362,
  kCIPulseFrequency = 15864,
  kCIPulseTime = 15865,
  kCIPulseTicks = 15866,
};

// How a counter-output channel gives its pulses (kAttributeCOOutputType).
enum tCounterOutputType : int32_t {
  kCOPulseFrequency = 10119,
  kCOPulseTime = 10269,
  kCOPulseTicks = 10268,
};

}  // namespace nQZVYXA100

namespace nQZMSAI100 {

using nQZVYXA100::tAngularVelocityUnits;
using nQZVYXA100::tCountDirection;
using nQZVYXA100::tCounterFrequencyMethod;
using nQZVYXA100::tEdge;
using nQZVYXA100::tEncoderType;
using nQZVYXA100::tEncoderZIndexPhase;
using nQZVYXA100::tGpsSignalType;
using nQZVYXA100::tLevel;
using nQZVYXA100::tTimeUnits;

// Counter-input attributes (rows of codegen/attributeCatalogue.tsv).
inline constexpr uint32_t kAttributeCIMeasurementType = 0x3E21;
inline constexpr uint32_t kAttributeCIMinimum = 0x3E22;  // the range, in the kind's units
inline constexpr uint32_t kAttributeCIMaximum = 0x3E23;
// The terminal whose train the counter measures (the first edge's of a
// two-edge separation, A of an encoder); empty: the counter's default.
inline constexpr uint32_t kAttributeCIInputTerminal = 0x3E24;
// The second edge's terminal of a two-edge separation, B of an encoder.
inline constexpr uint32_t kAttributeCISecondInputTerminal = 0x3E25;
inline constexpr uint32_t kAttributeCIEncoderZInputTerminal = 0x3E26;
inline constexpr uint32_t kAttributeCIMeasurementTime = 0x3E27;
inline constexpr uint32_t kAttributeCIDivisor = 0x3E28;
inline constexpr uint32_t kAttributeCIInitialCount = 0x3E29;
inline constexpr uint32_t kAttributeCIEncoderZIndexEnable = 0x3E2A;
inline constexpr uint32_t kAttributeCIEncoderZIndexValue = 0x3E2B;
inline constexpr uint32_t kAttributeCIEncoderDistancePerPulse = 0x3E2C;
inline constexpr uint32_t kAttributeCIEncoderInitialPosition = 0x3E2D;  // a position or an angle
inline constexpr uint32_t kAttributeCIEncoderPulsesPerRevolution = 0x3E2E;
inline constexpr uint32_t kAttributeCICustomScaleName = 0x3E2F;
// The timebase of a tick measurement; empty: the 20 MHz timebase.
inline constexpr uint32_t kAttributeCITimebaseSource = 0x0143;
// Each kind's units, edges and methods, by the attributes the kind's
// parameters are known by.
inline constexpr uint32_t kAttributeCIFrequencyUnits = 0x18A1;
inline constexpr uint32_t kAttributeCIFrequencyStartingEdge = 0x0799;
inline constexpr uint32_t kAttributeCIFrequencyMethod = 0x0144;
inline constexpr uint32_t kAttributeCIPeriodUnits = 0x18A3;
inline constexpr uint32_t kAttributeCIPeriodStartingEdge = 0x0852;
inline constexpr uint32_t kAttributeCIPeriodMethod = 0x192C;
inline constexpr uint32_t kAttributeCICountEdgesActiveEdge = 0x0697;
inline constexpr uint32_t kAttributeCICountEdgesDirection = 0x0696;
inline constexpr uint32_t kAttributeCIDutyCycleStartingEdge = 0x3092;
inline constexpr uint32_t kAttributeCIPulseWidthUnits = 0x0823;
inline constexpr uint32_t kAttributeCIPulseWidthStartingEdge = 0x0825;
inline constexpr uint32_t kAttributeCISemiPeriodUnits = 0x18AF;
inline constexpr uint32_t kAttributeCITwoEdgeSeparationUnits = 0x18AC;
inline constexpr uint32_t kAttributeCITwoEdgeSeparationFirstEdge = 0x0833;
inline constexpr uint32_t kAttributeCITwoEdgeSeparationSecondEdge = 0x0834;
inline constexpr uint32_t kAttributeCIEncoderDecodingType = 0x21E6;
inline constexpr uint32_t kAttributeCIEncoderZIndexPhase = 0x0889;
inline constexpr uint32_t kAttributeCILinearEncoderUnits = 0x18A9;
inline constexpr uint32_t kAttributeCIAngularEncoderUnits = 0x18A6;
inline constexpr uint32_t kAttributeCILinearVelocityUnits = 0x30DA;
inline constexpr uint32_t kAttributeCIAngularVelocityUnits = 0x30D8;
inline constexpr uint32_t kAttributeCIGPSTimestampUnits = 0x22B3;
inline constexpr uint32_t kAttributeCIGPSSyncMethod = 0x1092;
inline constexpr uint32_t kAttributeCIPulseFrequencyUnits = 0x2F0B;
inline constexpr uint32_t kAttributeCIPulseTimeUnits = 0x2F13;

// Counter-output attributes.
inline constexpr uint32_t kAttributeCOOutputType = 0x3E30;
inline constexpr uint32_t kAttributeCOFrequencyUnits = 0x18D5;
inline constexpr uint32_t kAttributeCOTimeUnits = 0x18D6;
inline constexpr uint32_t kAttributeCOIdleState = 0x1170;
// The timebase whose ticks count a tick pulse; empty: the 20 MHz timebase.
inline constexpr uint32_t kAttributeCOTimebaseSource = 0x0339;
inline constexpr uint32_t kAttributeCOInitialDelay = 0x3E31;  // seconds
inline constexpr uint32_t kAttributeCOFrequency = 0x3E32;
inline constexpr uint32_t kAttributeCODutyCycle = 0x3E33;
inline constexpr uint32_t kAttributeCOHighTime = 0x3E34;
inline constexpr uint32_t kAttributeCOLowTime = 0x3E35;
inline constexpr uint32_t kAttributeCOInitialDelayTicks = 0x3E36;
inline constexpr uint32_t kAttributeCOHighTicks = 0x3E37;
inline constexpr uint32_t kAttributeCOLowTicks = 0x3E38;
// Where the pulses are routed besides the counter's own Ctr<n>Out.
inline constexpr uint32_t kAttributeCOOutputTerminal = 0x3E39;

// --- Counter inputs ---
// Each takes (task, counter, name to assign, the kind's parameters, [custom
// scale name], list, status); the list receives the names of the channels
// made. A reading's units are the channel's: see qzvyxfu_testing.h for what
// each kind delivers.

// A frequency between minVal and maxVal (Hz or ticks).
QZVYXFU_API void MAPICreateCIFreqChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                      double minVal, double maxVal, tFrequencyUnits units, tEdge startingEdge,
                                      tCounterFrequencyMethod measMethod, double measTime, uint32_t divisor,
                                      const tWideString& customScaleName, tVector<tWideString>& channelList,
                                      tStatus2& status);
QZVYXFU_API void MAPICreateCIPeriodChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                        double minVal, double maxVal, tTimeUnits units, tEdge startingEdge,
                                        tCounterFrequencyMethod measMethod, double measTime, uint32_t divisor,
                                        const tWideString& customScaleName, tVector<tWideString>& channelList,
                                        tStatus2& status);
// The edges counted from initialCount, up or down.
QZVYXFU_API void MAPICreateCICountEdgesChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            tEdge edge, uint32_t initialCount, tCountDirection countDirection,
                                            tVector<tWideString>& channelList, tStatus2& status);
// The duty cycle of an input between minFreq and maxFreq (Hz).
QZVYXFU_API void MAPICreateCIDutyCycleChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                           double minFreq, double maxFreq, tEdge startingEdge,
                                           const tWideString& customScaleName, tVector<tWideString>& channelList,
                                           tStatus2& status);
// The high time (a rising starting edge) or low time of the pulses.
QZVYXFU_API void MAPICreateCIPulseWidthChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            double minVal, double maxVal, tTimeUnits units, tEdge startingEdge,
                                            const tWideString& customScaleName, tVector<tWideString>& channelList,
                                            tStatus2& status);
QZVYXFU_API void MAPICreateCISemiPeriodChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            double minVal, double maxVal, tTimeUnits units,
                                            const tWideString& customScaleName, tVector<tWideString>& channelList,
                                            tStatus2& status);
// The time from an edge on the input terminal to the next edge on the second input terminal.
QZVYXFU_API void MAPICreateCITwoEdgeSepChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            double minVal, double maxVal, tTimeUnits units, tEdge firstEdge,
                                            tEdge secondEdge, const tWideString& customScaleName,
                                            tVector<tWideString>& channelList, tStatus2& status);
// Encoders: ZidxEnable is a 32-bit Boolean, any value other than 0 true.
QZVYXFU_API void MAPICreateCILinEncoderChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            tEncoderType decodingType, uint32_t ZidxEnable, double ZidxVal,
                                            tEncoderZIndexPhase ZidxPhase, tLengthUnits units, double distPerPulse,
                                            double initialPos, const tWideString& customScaleName,
                                            tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateCIAngEncoderChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            tEncoderType decodingType, uint32_t ZidxEnable, double ZidxVal,
                                            tEncoderZIndexPhase ZidxPhase, tAngleUnits units, uint32_t pulsesPerRev,
                                            double initialAngle, const tWideString& customScaleName,
                                            tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateCILinVelocityChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                             double minVal, double maxVal, tEncoderType decodingType,
                                             tVelocityUnits units, double distPerPulse,
                                             const tWideString& customScaleName, tVector<tWideString>& channelList,
                                             tStatus2& status);
QZVYXFU_API void MAPICreateCIAngVelocityChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                             double minVal, double maxVal, tEncoderType decodingType,
                                             tAngularVelocityUnits units, uint32_t pulsesPerRev,
                                             const tWideString& customScaleName, tVector<tWideString>& channelList,
                                             tStatus2& status);
QZVYXFU_API void MAPICreateCIGPSTimestampChan(tTask* task, const tWideString& counter, const tWideString& channelName,
                                              tTimeUnits units, tGpsSignalType syncMethod,
                                              const tWideString& customScaleName, tVector<tWideString>& channelList,
                                              tStatus2& status);
// Pulses, read as pairs: duty cycle and frequency, high and low time, high
// and low ticks of the source terminal.
QZVYXFU_API void MAPICreateCIPulseChanFreq(tTask* task, const tWideString& counter, const tWideString& channelName,
                                           double minVal, double maxVal, tFrequencyUnits units,
                                           tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateCIPulseChanTime(tTask* task, const tWideString& counter, const tWideString& channelName,
                                           double minVal, double maxVal, tTimeUnits units,
                                           tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateCIPulseChanTicks(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            const tWideString& sourceTerminal, double minVal, double maxVal,
                                            tVector<tWideString>& channelList, tStatus2& status);

// --- Counter outputs ---

QZVYXFU_API void MAPICreateCOPulseChanFreq(tTask* task, const tWideString& counter, const tWideString& channelName,
                                           tFrequencyUnits units, tLevel idleState, double initialDelay, double freq,
                                           double dutyCycle, tVector<tWideString>& channelList, tStatus2& status);
QZVYXFU_API void MAPICreateCOPulseChanTime(tTask* task, const tWideString& counter, const tWideString& channelName,
                                           tTimeUnits units, tLevel idleState, double initialDelay, double lowTime,
                                           double highTime, tVector<tWideString>& channelList, tStatus2& status);
// Tick counts of the source terminal (empty: the 20 MHz timebase); the high
// and low counts are at least 2.
QZVYXFU_API void MAPICreateCOPulseChanTicks(tTask* task, const tWideString& counter, const tWideString& channelName,
                                            const tWideString& sourceTerminal, tLevel idleState,
                                            uint32_t initialDelay, uint32_t lowTicks, uint32_t highTicks,
                                            tVector<tWideString>& channelList, tStatus2& status);

}  // namespace nQZMSAI100
