// What a counter channel of any kind holds, as one structure that its
// creator fills and its attributes keep: the settings of each kind, the
// check of them that creation and a task's verify share, and the limits of
// the simulated counters.
#pragma once

#include <cstdint>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelApi.h>

#include "channels/channelAttributes.h"

namespace nQZMSAI100 {

// The counters' timebases and the widest count they hold.
inline constexpr double kTimebase20MHz = 20e6;
inline constexpr double kTimebase100kHz = 1e5;
inline constexpr double kLargestCount = 4294967295.0;
// What a counter can measure or generate: frequencies from one period of
// the slowest timebase's largest count to half the fastest timebase, times
// from 2 ticks of the fastest to the largest count of the slowest.
inline constexpr double kLowestFrequency = kTimebase100kHz / kLargestCount;
inline constexpr double kHighestFrequency = kTimebase20MHz / 2.0;
inline constexpr double kShortestTime = 2.0 / kTimebase20MHz;
inline constexpr double kLongestTime = kLargestCount / kTimebase100kHz;

// A Boolean setting (held as a bool attribute, passed as the host's u32).
struct tCounterFlag {
  uint32_t value = 0;
};

// Every setting a counter channel can hold; a kind holds those its creator
// takes (forEachCounterSetting says which). Terminals are kept as given, an
// empty one meaning the counter's default.
struct tCounterSettings {
  bool output = false;
  int32_t type = nQZVYXA100::kCICountEdges;  // measurement or output type
  // Inputs.
  double minimum = 0.0;
  double maximum = 0.0;
  int32_t units = 0;  // 0 for a kind without units
  int32_t edge = nQZVYXA100::kEdgeRising;  // starting, active or first edge
  int32_t secondEdge = nQZVYXA100::kEdgeFalling;
  int32_t method = nQZVYXA100::kCounterLowFrequency1Counter;
  double measurementTime = 0.001;
  uint32_t divisor = 4;
  uint32_t initialCount = 0;
  int32_t direction = nQZVYXA100::kCountUp;
  int32_t decoding = nQZVYXA100::kEncoderX4;
  tCounterFlag zIndexEnable;
  double zIndexValue = 0.0;
  int32_t zIndexPhase = nQZVYXA100::kZIndexAHighBHigh;
  double distancePerPulse = 0.001;
  double initialPosition = 0.0;
  uint32_t pulsesPerRevolution = 1000;
  int32_t gpsSync = nQZVYXA100::kGpsIRIGB;
  tWideString customScale;
  tWideString inputTerminal;
  tWideString secondTerminal;
  tWideString zTerminal;
  tWideString timebase;  // of the tick kinds
  // Outputs.
  int32_t idleState = nQZVYXA100::kLevelLow;
  double initialDelay = 0.0;
  double frequency = 1000.0;
  double dutyCycle = 0.5;
  double highTime = 0.0005;
  double lowTime = 0.0005;
  uint32_t delayTicks = 0;
  uint32_t highTicks = 10000;
  uint32_t lowTicks = 10000;
  tWideString outputTerminal;
  tWideString timedLoopTerminal;  // where a timed loop's ticks appear (empty: nowhere)
  int32_t timebaseEdge = nQZVYXA100::kEdgeRising;  // the timebase edge the tick kinds count
};

// The settings a new channel of a type starts from (a counter input when
// `output` is false).
tCounterSettings counterDefaults(bool output, int32_t type);

// Calls visit(attribute, field) for every setting the kind of `settings`
// holds, the measurement or output type first; `field` is a double,
// int32_t, uint32_t, tCounterFlag or tWideString member of `settings`.
template <class S, class V>
void forEachCounterSetting(S& settings, V&& visit);

// The settings as the channel's attributes hold them.
tChannelSettings counterChannelSettings(const tCounterSettings& settings);
// The settings of a counter channel from its attributes: those it lacks
// (a counter named in a task's channel list holds none) at the defaults of
// its kind, which for such a counter is counting edges.
tCounterSettings readCounterSettings(const tChannel& channel);

// Checks the settings as hardware would, refusing with `context` (the
// channel) and the attribute concerned, and makes their terminals
// canonical on the counter's device (an empty one the counter's default).
// `channel`, where given, is the channel the settings are of: a channel of
// units from a custom scale needs its scale, and the counter checks the
// channel's pre-scaled range in place of its scaled one.
bool checkCounterSettings(tCounterSettings& settings, const nQZMHWCF100::tPhysicalChannel& counter,
                          const tWideString& context, tStatus2& status, const tChannel* channel = nullptr);
// The same for the counter channels of a task, from their attributes (a
// task's verify).
void checkCounterChannels(const tChannelList& channels, tStatus2& status);

// The frame of every counter creation: each physical channel a counter of
// a live task, the names, the settings checked for each counter (its
// default terminals filled in), then all channels added, or none.
void createCounterChannels(const tCounterSettings& settings, tTask* task, const tWideString& counter,
                           const tWideString& channelName, tVector<tWideString>& channelList, tStatus2& status);

// The canonical terminal ("/Dev1/PFI3") that `given` names on the device:
// "/device/terminal" of that device or a terminal's own name; false when
// it names none.
bool counterTerminal(const tWideString& given, const nQZMHWCF100::tDevice& device, tWideString& canonical);
// The number of a counter ("Dev1/ctr2" -> 2).
uint32_t counterNumber(std::u16string_view physicalChannel);

// --- Implementation of the template ---

template <class S, class V>
void forEachCounterSetting(S& s, V&& visit) {
  using namespace nQZVYXA100;
  if (s.output) {
    visit(kAttributeCOOutputType, s.type);
    visit(kAttributeCOIdleState, s.idleState);
    visit(kAttributeCOOutputTerminal, s.outputTerminal);
    visit(kAttributeCOTimedLoopTerminal, s.timedLoopTerminal);
    switch (s.type) {
      case kCOPulseFrequency:
        visit(kAttributeCOFrequencyUnits, s.units);
        visit(kAttributeCOInitialDelay, s.initialDelay);
        visit(kAttributeCOFrequency, s.frequency);
        visit(kAttributeCODutyCycle, s.dutyCycle);
        break;
      case kCOPulseTime:
        visit(kAttributeCOTimeUnits, s.units);
        visit(kAttributeCOInitialDelay, s.initialDelay);
        visit(kAttributeCOHighTime, s.highTime);
        visit(kAttributeCOLowTime, s.lowTime);
        break;
      default:
        visit(kAttributeCOTimebaseSource, s.timebase);
        visit(kAttributeCOInitialDelayTicks, s.delayTicks);
        visit(kAttributeCOHighTicks, s.highTicks);
        visit(kAttributeCOLowTicks, s.lowTicks);
        visit(kAttributeCOTimebaseActiveEdge, s.timebaseEdge);
        break;
    }
    return;
  }
  visit(kAttributeCIMeasurementType, s.type);
  visit(kAttributeCIInputTerminal, s.inputTerminal);
  auto range = [&] {
    visit(kAttributeCIMinimum, s.minimum);
    visit(kAttributeCIMaximum, s.maximum);
  };
  auto frequencyMethod = [&](uint32_t edge, uint32_t method) {
    visit(edge, s.edge);
    visit(method, s.method);
    visit(kAttributeCIMeasurementTime, s.measurementTime);
    visit(kAttributeCIDivisor, s.divisor);
  };
  auto encoder = [&](uint32_t units) {
    visit(kAttributeCISecondInputTerminal, s.secondTerminal);
    visit(kAttributeCIEncoderDecodingType, s.decoding);
    visit(units, s.units);
  };
  auto zIndex = [&] {
    visit(kAttributeCIEncoderZInputTerminal, s.zTerminal);
    visit(kAttributeCIEncoderZIndexEnable, s.zIndexEnable);
    visit(kAttributeCIEncoderZIndexValue, s.zIndexValue);
    visit(kAttributeCIEncoderZIndexPhase, s.zIndexPhase);
    visit(kAttributeCIEncoderInitialPosition, s.initialPosition);
  };
  switch (s.type) {
    case kCIFrequency:
      range();
      visit(kAttributeCIFrequencyUnits, s.units);
      frequencyMethod(kAttributeCIFrequencyStartingEdge, kAttributeCIFrequencyMethod);
      break;
    case kCIPeriod:
      range();
      visit(kAttributeCIPeriodUnits, s.units);
      frequencyMethod(kAttributeCIPeriodStartingEdge, kAttributeCIPeriodMethod);
      break;
    case kCIDutyCycle:
      range();
      visit(kAttributeCIDutyCycleStartingEdge, s.edge);
      break;
    case kCIPulseWidth:
      range();
      visit(kAttributeCIPulseWidthUnits, s.units);
      visit(kAttributeCIPulseWidthStartingEdge, s.edge);
      break;
    case kCISemiPeriod:
      range();
      visit(kAttributeCISemiPeriodUnits, s.units);
      break;
    case kCITwoEdgeSeparation:
      range();
      visit(kAttributeCITwoEdgeSeparationUnits, s.units);
      visit(kAttributeCITwoEdgeSeparationFirstEdge, s.edge);
      visit(kAttributeCITwoEdgeSeparationSecondEdge, s.secondEdge);
      visit(kAttributeCISecondInputTerminal, s.secondTerminal);
      break;
    case kCILinearEncoder:
      encoder(kAttributeCILinearEncoderUnits);
      zIndex();
      visit(kAttributeCIEncoderDistancePerPulse, s.distancePerPulse);
      break;
    case kCIAngularEncoder:
      encoder(kAttributeCIAngularEncoderUnits);
      zIndex();
      visit(kAttributeCIEncoderPulsesPerRevolution, s.pulsesPerRevolution);
      break;
    case kCILinearVelocity:
      range();
      encoder(kAttributeCILinearVelocityUnits);
      visit(kAttributeCIEncoderDistancePerPulse, s.distancePerPulse);
      break;
    case kCIAngularVelocity:
      range();
      encoder(kAttributeCIAngularVelocityUnits);
      visit(kAttributeCIEncoderPulsesPerRevolution, s.pulsesPerRevolution);
      break;
    case kCIGPSTimestamp:
      visit(kAttributeCIGPSTimestampUnits, s.units);
      visit(kAttributeCIGPSSyncMethod, s.gpsSync);
      break;
    case kCIPulseFrequency:
      range();
      visit(kAttributeCIPulseFrequencyUnits, s.units);
      break;
    case kCIPulseTime:
      range();
      visit(kAttributeCIPulseTimeUnits, s.units);
      break;
    case kCIPulseTicks:
      range();
      visit(kAttributeCITimebaseSource, s.timebase);
      break;
    default:  // counting edges, and the kind of a counter of no creator's
      visit(kAttributeCICountEdgesActiveEdge, s.edge);
      visit(kAttributeCIInitialCount, s.initialCount);
      visit(kAttributeCICountEdgesDirection, s.direction);
      break;
  }
  switch (s.type) {
    case kCICountEdges:
    case kCIPulseFrequency:
    case kCIPulseTime:
    case kCIPulseTicks:
      break;
    default:
      visit(kAttributeCICustomScaleName, s.customScale);
  }
}

}  // namespace nQZMSAI100
