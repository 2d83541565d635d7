// Counter settings: their defaults, their attributes, and the check that
// creation and a task's verify share.
#include "channels/counterSettings.h"

#include <cmath>

#include "channels/channelRules.h"
#include "channels/customScales.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using namespace nChannelRules;
using nQZMHWCF100::tHardwareConfiguration;
using nQZMHWCF100::tPhysicalChannel;

namespace {


// The units attribute of a kind and the units it offers besides those of a
// custom scale (0: a kind without units).
struct tKindUnits {
  // Also tells whether the kind has units at all: callers test it for 0 before they look at the
  // list.
  uint32_t attribute;
  // The order matters: counterDefaults takes the first entry as the kind's default units.
  std::vector<int32_t> allowed;
};

// One table serves both the defaults and the check, so a unit added here is accepted at once.
// kUnitsFromCustomScale is left out on purpose; tChecker::units appends it for the input kinds
// that take a scale.
tKindUnits unitsOf(bool output, int32_t type) {
  if (output) {
    if (type == kCOPulseFrequency) return {kAttributeCOFrequencyUnits, {kFrequencyUnitsHertz}};
    if (type == kCOPulseTime) return {kAttributeCOTimeUnits, {kTimeUnitsSeconds}};
    return {0, {}};
  }
  switch (type) {
    case kCIFrequency: return {kAttributeCIFrequencyUnits, {kFrequencyUnitsHertz, kUnitsTicks}};
    case kCIPeriod: return {kAttributeCIPeriodUnits, {kTimeUnitsSeconds, kUnitsTicks}};
    case kCIPulseWidth: return {kAttributeCIPulseWidthUnits, {kTimeUnitsSeconds, kUnitsTicks}};
    case kCISemiPeriod: return {kAttributeCISemiPeriodUnits, {kTimeUnitsSeconds, kUnitsTicks}};
    case kCITwoEdgeSeparation: return {kAttributeCITwoEdgeSeparationUnits, {kTimeUnitsSeconds, kUnitsTicks}};
    case kCILinearEncoder:
      return {kAttributeCILinearEncoderUnits, {kLengthUnitsMeters, kLengthUnitsInches, kUnitsTicks}};
    case kCIAngularEncoder:
      return {kAttributeCIAngularEncoderUnits, {kAngleUnitsDegrees, kAngleUnitsRadians, kUnitsTicks}};
    case kCILinearVelocity:
      return {kAttributeCILinearVelocityUnits, {kVelocityMetersPerSecond, kVelocityInchesPerSecond}};
    case kCIAngularVelocity:
      return {kAttributeCIAngularVelocityUnits,
              {kAngularVelocityRPM, kAngularVelocityRadiansPerSecond, kAngularVelocityDegreesPerSecond}};
    case kCIGPSTimestamp: return {kAttributeCIGPSTimestampUnits, {kTimeUnitsSeconds}};
    case kCIPulseFrequency: return {kAttributeCIPulseFrequencyUnits, {kFrequencyUnitsHertz}};
    case kCIPulseTime: return {kAttributeCIPulseTimeUnits, {kTimeUnitsSeconds}};
    // Edge counting, duty cycle and pulse ticks end here, without units.
    default: return {0, {}};
  }
}

// Asked only about input kinds; both callers rule out outputs first. Duty cycle counts as taking a
// scale here although it has no units, and tChecker::units then refuses any scale name given for
// it.
bool takesScale(int32_t type) {
  return type != kCICountEdges && type != kCIPulseFrequency && type != kCIPulseTime && type != kCIPulseTicks;
}

// Whether the kind's creator gives the range of its values (positions and
// timestamps have none).
bool rangedKind(int32_t type) {
  // Decides whether createCounterChannels converts the range through the reverse scale. For the
  // kinds named here minimum and maximum are mere defaults, which needn't be convertible.
  return type != kCICountEdges && type != kCILinearEncoder && type != kCIAngularEncoder && type != kCIGPSTimestamp;
}

// The limits of a range in the units it is given in; false for a range of
// any values (velocities).
bool rangeLimits(int32_t type, int32_t units, double& lowest, double& highest) {
  // The two outputs are left untouched on this path, so callers give them a value beforehand.
  if (type == kCILinearVelocity || type == kCIAngularVelocity) return false;
  // Ticks are tested before the kind, so a frequency measured in ticks gets the count limits and
  // not those in hertz. Pulse ticks carry units of 0 and need the test by type.
  if (units == kUnitsTicks || type == kCIPulseTicks) {
    lowest = 2.0;
    highest = kLargestCount;
  } else if (type == kCIFrequency || type == kCIDutyCycle || type == kCIPulseFrequency) {
    lowest = kLowestFrequency;
    highest = kHighestFrequency;
  } else {
    // The fallback for all remaining kinds. Units from a custom scale also land here or in the
    // branch above, by kind, since the caller passes values already converted to the kind's own
    // units.
    lowest = kShortestTime;
    highest = kLongestTime;
  }
  return true;
}

// Which overload the field's type picks decides how the value is stored, so a new field type needs
// a look here. A bool field, for example, would promote to int32_t and be stored as an
// enumeration.
void put(tChannelSettings& out, uint32_t id, double value) { out.push_back(realSetting(id, value)); }
void put(tChannelSettings& out, uint32_t id, int32_t value) { out.push_back(enumSetting(id, value)); }
void put(tChannelSettings& out, uint32_t id, uint32_t value) { out.push_back({id, tValue(value)}); }
void put(tChannelSettings& out, uint32_t id, tCounterFlag value) { out.push_back(flagSetting(id, value.value)); }
void put(tChannelSettings& out, uint32_t id, const tWideString& value) { out.push_back(textSetting(id, value)); }

template <class T>
void take(const tAttributeOwner& owner, uint32_t id, T& field) {
  readChannelValue(owner, id, field);
}
// For a tCounterFlag this plain function wins over the template, so the value is read into the
// number inside the wrapper.
void take(const tAttributeOwner& owner, uint32_t id, tCounterFlag& field) { readChannelValue(owner, id, field.value); }

// The checks of one channel's settings, each refusal naming the channel and
// the attribute; every check returns false after a refusal.
class tChecker {
 public:
  // `channel`, where given, is the channel the settings are of: one of
  // units from a custom scale holds its scale and its pre-scaled range.
  tChecker(const tPhysicalChannel& counter, const tWideString& context, tStatus2& status,
           const tChannel* channel = nullptr)
      : _counter(counter), _context(context), _status(status), _channel(channel) {}

  // Each check asks this first. Once a fatal status is set, from this checker or from before,
  // later checks return false without reporting anything further.
  bool ok() const { return _status.isNotFatal(); }
  bool oneOf(uint32_t attribute, int32_t value, std::vector<int32_t> allowed) {
    return ok() && checkEnumeration(_context, attribute, value, std::move(allowed), _status);
  }
  bool edge(uint32_t attribute, int32_t value) { return oneOf(attribute, value, {kEdgeRising, kEdgeFalling}); }
  bool positive(uint32_t attribute, double value) {
    if (!ok()) return false;
    // NaN fails the comparison with 0 and infinity fails finite, so both are refused along with 0
    // and negative values.
    return (value > 0.0 && finite(value)) || refuseValue(_context, attribute, value, _status);
  }
  // Strictly between 0 and 1.
  bool fraction(uint32_t attribute, double value) {
    if (!ok()) return false;
    return (value > 0.0 && value < 1.0) || refuseValue(_context, attribute, value, _status);
  }
  bool finiteValue(uint32_t attribute, double value) {
    if (!ok()) return false;
    return finite(value) || refuseValue(_context, attribute, value, _status);
  }
  bool atLeast(uint32_t attribute, uint32_t value, uint32_t least) {
    if (!ok()) return false;
    return value >= least || refuseValue(_context, attribute, double(value), _status);
  }
  // Both ends are allowed. NaN fails the comparison and is reported like a value outside; the
  // report names the limits so that the caller can see what would have passed.
  bool inside(uint32_t attribute, double value, double lowest, double highest) {
    if (!ok()) return false;
    if (value >= lowest && value <= highest) return true;
    tErrorReport().context(_context).property(attribute).number(kReportKeyMinimum, lowest)
        .number(kReportKeyMaximum, highest).raise(_status, kErrorRangeNotSupported, kFile, __LINE__);
    return false;
  }
  bool range(double minimum, double maximum, int32_t type, int32_t units) {
    if (!ok()) return false;
    // Written as a negated "less than" so that NaN is caught, as are equal ends: 5 to 5 is refused
    // like 5 to 2. This looks at the range as the user gave it, before any scale is applied.
    if (!(minimum < maximum) || !finite(minimum) || !finite(maximum)) {
      tErrorReport().context(_context).property(kAttributeCIMinimum).number(kReportKeyMinimum, minimum)
          .number(kReportKeyMaximum, maximum).raise(_status, kErrorInvalidRange, kFile, __LINE__);
      return false;
    }
    double lowest = 0.0, highest = 0.0;
    // Velocities are done here: finite and ascending is all they need.
    if (!rangeLimits(type, units, lowest, highest)) return true;
    // A scaled range is in scaled units: the counter measures the range its
    // reverse scale gives, in the kind's own units.
    if (scaled()) {
      minimum = _channel->preScaledMinimum;
      maximum = _channel->preScaledMaximum;
    }
    // Minimum and maximum are checked separately so that the refusal names the right attribute. A
    // period of 1 to 1000 ticks fails on the minimum, since 1 is below 2.
    return inside(kAttributeCIMinimum, minimum, lowest, highest) && inside(kAttributeCIMaximum, maximum, lowest, highest);
  }
  bool units(bool output, int32_t type, int32_t units, const tWideString& scale) {
    if (!ok()) return false;
    tKindUnits kind = unitsOf(output, type);
    // Three outcomes for inputs that take a scale: a kind with units may also use those of a
    // scale, a kind without units must have no scale name, and all other kinds fall through to the
    // plain list.
    if (!output && takesScale(type)) {
      if (kind.attribute) {
        // Units from a custom scale need the channel's scale, which its
        // creation found.
        kind.allowed.push_back(kUnitsFromCustomScale);
        if (!oneOf(kind.attribute, units, std::move(kind.allowed))) return false;
        if (units != kUnitsFromCustomScale || scaled()) return true;
        // Reached when the units call for a scale but the channel holds none. The report's context
        // is the scale's name or, if none was given, that of the channel.
        tErrorReport().context(scale.empty() ? tWideText(_context) : tWideText(scale))
            .property(kAttributeCICustomScaleName).raise(_status, kErrorScaleNotFound, kFile, __LINE__);
        return false;
      }
      // A kind without units of its own has no scale either.
      if (scale.empty()) return true;
      tErrorReport().context(scale).property(kAttributeCICustomScaleName)
          .raise(_status, kErrorScaleNotFound, kFile, __LINE__);
      return false;
    }
    // A kind without units accepts whatever value is stored, as nothing would read it as a unit
    // here.
    return !kind.attribute || oneOf(kind.attribute, units, std::move(kind.allowed));
  }
  // A terminal of the counter's device, made canonical; an empty one
  // becomes `fallback` on the device (left empty when the device lacks it).
  bool terminal(uint32_t attribute, tWideString& given, const tWideString& fallback) {
    if (!ok()) return false;
    tWideString canonical;
    if (given.empty()) {
      // The missing fallback isn't an error, so a device without that terminal can still have the
      // channel; the name then stays empty. Since `given` refers to the settings, the caller's
      // copy is changed.
      if (counterTerminal(fallback, *_counter.device, canonical)) given = canonical;
      return true;
    }
    if (counterTerminal(given, *_counter.device, canonical)) {
      given = canonical;
      return true;
    }
    tErrorReport().context(_context).property(attribute).text(nQZMDBG100::kReportKeyName, given)
        .raise(_status, kErrorTerminalNotFound, kFile, __LINE__);
    return false;
  }
  // The counter's PFI line, `offset` counters further.
  tWideString pfi(uint32_t offset) const {
    // The lines are laid out in blocks of one per counter. On a device with 4 counters, counter 2
    // gets PFI2 for offset 0, PFI6 for offset 1 and PFI10 for offset 2.
    return u"PFI" + numberText(uint64_t(_counter.index + offset * _counter.device->counters));
  }

 private:
  // All three conditions are needed: a channel may carry a scale pointer only together with scaled
  // units, otherwise its pre-scaled range would be taken for the user's range.
  bool scaled() const { return _channel && _channel->scale && _channel->units == kUnitsFromCustomScale; }

  // Counter, context and status are held by reference and the channel by pointer, so a checker
  // must not outlive the call that made it.
  const tPhysicalChannel& _counter;
  const tWideString& _context;
  tStatus2& _status;
  const tChannel* _channel;
};

// The type is checked first, because the units and the switch below depend on it; after that the
// default case can only be ticks. The output terminal, if empty, becomes the counter's own:
// Ctr1Out for counter 1.
bool checkOutput(tCounterSettings& s, tChecker& c, uint32_t counter) {
  if (!c.oneOf(kAttributeCOOutputType, s.type, {kCOPulseFrequency, kCOPulseTime, kCOPulseTicks}) ||
      !c.oneOf(kAttributeCOIdleState, s.idleState, {kLevelLow, kLevelHigh}) ||
      !c.units(true, s.type, s.units, u"") ||
      !c.terminal(kAttributeCOOutputTerminal, s.outputTerminal, u"Ctr" + numberText(uint64_t(counter)) + u"Out"))
    return false;
  switch (s.type) {
    case kCOPulseFrequency:
      return c.inside(kAttributeCOInitialDelay, s.initialDelay, 0.0, kLongestTime) &&
             c.inside(kAttributeCOFrequency, s.frequency, kLowestFrequency, kHighestFrequency) &&
             c.fraction(kAttributeCODutyCycle, s.dutyCycle);
    case kCOPulseTime:
      return c.inside(kAttributeCOInitialDelay, s.initialDelay, 0.0, kLongestTime) &&
             c.inside(kAttributeCOHighTime, s.highTime, kShortestTime, kLongestTime) &&
             c.inside(kAttributeCOLowTime, s.lowTime, kShortestTime, kLongestTime);
    default:
      // The timebase is made canonical, or filled in, before the tick counts are looked at. Both
      // counts need at least 2.
      return c.terminal(kAttributeCOTimebaseSource, s.timebase, u"20MHzTimebase") &&
             c.atLeast(kAttributeCOHighTicks, s.highTicks, 2) && c.atLeast(kAttributeCOLowTicks, s.lowTicks, 2);
  }
}

// Checks what all inputs share first (type, units, input terminal), then what the kind needs.
// Chained conditions stop at the first refusal, so the status names one attribute. The settings
// aren't const because the terminal checks write canonical names back.
bool checkInput(tCounterSettings& s, tChecker& c) {
  if (!c.oneOf(kAttributeCIMeasurementType, s.type,
               {kCIFrequency, kCIPeriod, kCICountEdges, kCIDutyCycle, kCIPulseWidth, kCISemiPeriod,
                kCITwoEdgeSeparation, kCILinearEncoder, kCIAngularEncoder, kCILinearVelocity, kCIAngularVelocity,
                kCIGPSTimestamp, kCIPulseFrequency, kCIPulseTime, kCIPulseTicks}) ||
      !c.units(false, s.type, s.units, s.customScale) || !c.terminal(kAttributeCIInputTerminal, s.inputTerminal, c.pfi(0)))
    return false;
  // Takes attribute ids, not values: edge and method live in the same fields for frequency and
  // period, but a refusal must name the attribute of the kind in use.
  auto frequencyMethod = [&](uint32_t edge, uint32_t method) {
    return c.edge(edge, s.edge) &&
           c.oneOf(method, s.method,
                   {kCounterLowFrequency1Counter, kCounterHighFrequency2Counters, kCounterLargeRange2Counters,
                    kCounterDynamicAverage}) &&
           c.atLeast(kAttributeCIDivisor, s.divisor, 1) &&
           (s.method != kCounterHighFrequency2Counters || c.positive(kAttributeCIMeasurementTime, s.measurementTime));
  };
  // The A signal uses the input terminal checked above; the second terminal is for B and defaults
  // to the next block of PFI lines.
  auto encoder = [&] {
    return c.terminal(kAttributeCISecondInputTerminal, s.secondTerminal, c.pfi(1)) &&
           c.oneOf(kAttributeCIEncoderDecodingType, s.decoding,
                   {kEncoderX1, kEncoderX2, kEncoderX4, kEncoderTwoPulseCounting});
  };
  // Only the position encoders use this. The enable flag isn't consulted, so these values must be
  // valid even with the Z index off.
  auto zIndex = [&] {
    return c.terminal(kAttributeCIEncoderZInputTerminal, s.zTerminal, c.pfi(2)) &&
           c.oneOf(kAttributeCIEncoderZIndexPhase, s.zIndexPhase,
                   {kZIndexAHighBHigh, kZIndexAHighBLow, kZIndexALowBHigh, kZIndexALowBLow}) &&
           c.finiteValue(kAttributeCIEncoderZIndexValue, s.zIndexValue) &&
           c.finiteValue(kAttributeCIEncoderInitialPosition, s.initialPosition);
  };
  auto range = [&] { return c.range(s.minimum, s.maximum, s.type, s.units); };
  switch (s.type) {
    case kCIFrequency: return range() && frequencyMethod(kAttributeCIFrequencyStartingEdge, kAttributeCIFrequencyMethod);
    case kCIPeriod: return range() && frequencyMethod(kAttributeCIPeriodStartingEdge, kAttributeCIPeriodMethod);
    case kCICountEdges:
      return c.edge(kAttributeCICountEdgesActiveEdge, s.edge) &&
             c.oneOf(kAttributeCICountEdgesDirection, s.direction, {kCountUp, kCountDown, kCountExternallyControlled});
    case kCIDutyCycle: return range() && c.edge(kAttributeCIDutyCycleStartingEdge, s.edge);
    case kCIPulseWidth: return range() && c.edge(kAttributeCIPulseWidthStartingEdge, s.edge);
    case kCITwoEdgeSeparation:
      return range() && c.edge(kAttributeCITwoEdgeSeparationFirstEdge, s.edge) &&
             c.edge(kAttributeCITwoEdgeSeparationSecondEdge, s.secondEdge) &&
             c.terminal(kAttributeCISecondInputTerminal, s.secondTerminal, c.pfi(1));
    case kCILinearEncoder:
      return encoder() && zIndex() && c.positive(kAttributeCIEncoderDistancePerPulse, s.distancePerPulse);
    case kCIAngularEncoder:
      return encoder() && zIndex() && c.atLeast(kAttributeCIEncoderPulsesPerRevolution, s.pulsesPerRevolution, 1);
    case kCILinearVelocity:
      return range() && encoder() && c.positive(kAttributeCIEncoderDistancePerPulse, s.distancePerPulse);
    case kCIAngularVelocity:
      return range() && encoder() && c.atLeast(kAttributeCIEncoderPulsesPerRevolution, s.pulsesPerRevolution, 1);
    case kCIGPSTimestamp: return c.oneOf(kAttributeCIGPSSyncMethod, s.gpsSync, {kGpsIRIGB, kGpsPPS, kGpsNone});
    case kCIPulseTicks: return range() && c.terminal(kAttributeCITimebaseSource, s.timebase, u"20MHzTimebase");
    // Semi-period comes here too, since it needs nothing beyond its range.
    default: return range();  // the pulse kinds in frequency or time
  }
}

}  // namespace

// The starting point for creators as well as for reading a channel back, so both agree on every
// value that isn't set.
tCounterSettings counterDefaults(bool output, int32_t type) {
  tCounterSettings s;
  s.output = output;
  s.type = type;
  tKindUnits units = unitsOf(output, type);
  // Units must be set before the range below, whose limits depend on them.
  s.units = units.allowed.empty() ? 0 : units.allowed.front();
  double lowest = 0.0, highest = 0.0;
  // An input starts with the widest range its limits allow. Velocities, which have no limits, get
  // -1000 to 1000 instead; for outputs the range isn't touched.
  if (!output && rangeLimits(type, s.units, lowest, highest)) {
    s.minimum = lowest;
    s.maximum = highest;
  } else if (!output) {
    s.minimum = -1000.0;
    s.maximum = 1000.0;
  }
  return s;
}

// Turns each field into a setting with its attribute id. It walks the fields through the same
// forEachCounterSetting as readCounterSettings, so what one writes the other looks up under the
// same id.
tChannelSettings counterChannelSettings(const tCounterSettings& settings) {
  tChannelSettings out;
  forEachCounterSetting(settings, [&](uint32_t id, const auto& field) { put(out, id, field); });
  return out;
}

// The type has to be read before everything else, since it decides the defaults that the remaining
// attributes are then read over. A channel without attributes yields the plain defaults of a pulse
// frequency output or an edge count.
tCounterSettings readCounterSettings(const tChannel& channel) {
  const bool output = channel.kind == kChannelCounterOutput;
  int32_t type = output ? int32_t(kCOPulseFrequency) : int32_t(kCICountEdges);
  if (channel.attributes)
    readChannelValue(*channel.attributes, output ? kAttributeCOOutputType : kAttributeCIMeasurementType, type);
  tCounterSettings s = counterDefaults(output, type);
  if (channel.attributes)
    forEachCounterSetting(s, [&](uint32_t id, auto& field) { take(*channel.attributes, id, field); });
  return s;
}

// Besides checking, this completes the settings: empty terminals get their defaults and given ones
// their canonical names. Callers that want to keep the original pass a copy. The channel is needed
// only to accept units from a custom scale.
bool checkCounterSettings(tCounterSettings& settings, const tPhysicalChannel& counter, const tWideString& context,
                          tStatus2& status, const tChannel* channel) {
  if (status.isFatal()) return false;
  // The checker uses counter.device without testing it, so a counter without a device must be
  // turned away here.
  if (counter.kind != nQZMHWCF100::kPhysicalCounter || !counter.device) return refuseKind(counter, status);
  tChecker checker(counter, context, status, channel);
  return settings.output ? checkOutput(settings, checker, counter.index) : checkInput(settings, checker);
}

// The verify side: each counter channel's settings are rebuilt from its attributes and put through
// the same check as at creation, so values changed since then are caught. Channels of other kinds
// are skipped.
void checkCounterChannels(const tChannelList& channels, tStatus2& status) {
  for (const tChannel& channel : channels.channels()) {
    if (status.isFatal()) return;
    if (channel.kind != kChannelCounterInput && channel.kind != kChannelCounterOutput) continue;
    guardAllocation(status, kFile, __LINE__, [&] {
      tPhysicalChannel counter;
      tStatus2 local;
      // The lookup reports into a status of its own; only its code is passed on, with the channel
      // and attribute added. The return leaves just the lambda, and the loop stops at its next
      // turn once the status is fatal.
      if (!tHardwareConfiguration::getInstance().findPhysicalChannel(channel.physicalChannel, counter, local))
        return tErrorReport().context(channel.physicalChannel).property(kAttributePhysicalChannel)
            .raise(status, local.getCode(), kFile, __LINE__);
      tCounterSettings settings = readCounterSettings(channel);
      // Works on a local copy, so terminal names filled in during the check aren't written back to
      // the channel.
      checkCounterSettings(settings, counter, channel.name, status, &channel);
    });
  }
}

// Creates one channel for each counter in the list. All are built and checked first and added in a
// single step at the end, so a refusal of the third of four counters leaves the task without the
// first two as well.
void createCounterChannels(const tCounterSettings& settings, tTask* task, const tWideString& counter,
                           const tWideString& channelName, tVector<tWideString>& channelList, tStatus2& status) {
  if (status.isFatal()) return;
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // An input kind that takes a custom scale: units from a custom scale need
  // a known scale, one named with the kind's own units must be known too. A
  // scaled range is in scaled units; the counter measures the range the
  // reverse scale gives, and its values are read through the scale.
  std::shared_ptr<const tCustomScale> scale;
  // Without a scale in use, the pre-scaled range equals the given one. With one, preScaledRange
  // replaces both: for a scale that doubles its input, 0 to 10 becomes 0 to 5.
  double low = settings.minimum, high = settings.maximum;
  if (!settings.output && takesScale(settings.type) &&
      (settings.units == kUnitsFromCustomScale || !settings.customScale.empty())) {
    // The report needs a channel name before the names have been worked out, so the counter text
    // stands in when none was given.
    scale = channelScale(task, channelName.empty() ? counter : channelName, settings.units, settings.customScale,
                         kAttributeCICustomScaleName, status);
    if (!scale) return;
    // With the kind's own units the scale pointer is dropped, while its name stays in the settings
    // and is stored with the channel. Only with units from the scale are the range and readings
    // converted.
    if (settings.units != kUnitsFromCustomScale) scale = nullptr;  // known, but the kind's own units apply
    // An empty or reversed range is the range check's to refuse.
    if (scale && rangedKind(settings.type) && settings.minimum < settings.maximum &&
        !preScaledRange(*scale, settings.minimum, settings.maximum, low, high, status))
      return;
  }
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> counters;
    if (!physicalChannelsOf(counter, nQZMHWCF100::kPhysicalCounter, counters, status)) return;
    std::vector<tWideString> defaults, names;
    for (const tPhysicalChannel& p : counters) defaults.push_back(p.name);
    // The counters' own names serve as defaults; the result is indexed alongside the counters
    // below, one name for each.
    if (!channelNames(channelName, defaults, names, status)) return;
    std::vector<tChannel> channels;
    std::vector<tChannelSettings> own;
    for (size_t i = 0; i < counters.size(); ++i) {
      // Each counter needs a fresh copy, because the check writes that counter's terminals into
      // it. With a shared one, PFI0 filled in for counter 0 would count as given for counter 1.
      tCounterSettings checked = settings;
      tChannel channel;
      channel.name = names[i];
      channel.physicalChannel = counters[i].name;
      channel.device = counters[i].device->name;
      channel.kind = settings.output ? kChannelCounterOutput : kChannelCounterInput;
      // Units, scale and the pre-scaled range must be in place before the check, which reads them
      // through the channel pointer.
      channel.units = settings.units;
      channel.scale = scale;
      channel.preScaledMinimum = low;
      channel.preScaledMaximum = high;
      if (!checkCounterSettings(checked, counters[i], names[i], status, &channel)) return;
      channel.minimum = checked.minimum;
      channel.maximum = checked.maximum;
      channel.units = checked.units;
      channel.customScale = checked.customScale;
      channels.push_back(std::move(channel));
      // Taken from the checked copy, so the stored attributes hold the completed terminal names.
      // It is pushed together with the channel to keep both lists in step.
      own.push_back(counterChannelSettings(checked));
    }
    addToTask(task, channels, channelList, status, {}, 0, &own);
  });
}

// Returns false for an empty, unknown or foreign name, without saying which; the lookup's own
// status is dropped and the caller reports. `canonical` must not be relied on after false.
bool counterTerminal(const tWideString& given, const nQZMHWCF100::tDevice& device, tWideString& canonical) {
  std::u16string_view name = nQZMHWCF100::trimName(given);
  if (name.empty()) return false;
  tStatus2 local;
  tHardwareConfiguration& hardware = tHardwareConfiguration::getInstance();
  // A name without a leading slash is taken as relative to the counter's device: PFI0 on Dev1 is
  // looked up as /Dev1/PFI0.
  if (name.front() != u'/') return hardware.findTerminal(u'/' + device.name + u'/' + tWideString(name), canonical, local);
  tWideString found;
  if (!hardware.findTerminal(name, found, local)) return false;
  // Only a terminal of the counter's own device.
  std::u16string_view rest = std::u16string_view(found).substr(1);
  // The device is the part between the first two slashes: /Dev2/PFI0 gives Dev2 and is refused for
  // a counter on Dev1. The test uses the name that was found, not the one typed.
  if (!nQZMHWCF100::namesEqual(rest.substr(0, rest.find(u'/')), device.name)) return false;
  // Moved only now, because `rest` is a view into `found`.
  canonical = std::move(found);
  return true;
}

// Reads the digits at the end of the name, stepping back to the first of them and then building
// the value from the left: Dev1/ctr12 gives 1, then 12. A name that is empty or doesn't end in a
// digit gives 0, the same as ctr0.
uint32_t counterNumber(std::u16string_view physicalChannel) {
  size_t at = physicalChannel.size();
  while (at > 0 && physicalChannel[at - 1] >= u'0' && physicalChannel[at - 1] <= u'9') --at;
  uint32_t number = 0;
  for (size_t i = at; i < physicalChannel.size(); ++i) number = number * 10 + uint32_t(physicalChannel[i] - u'0');
  return number;
}

}  // namespace nQZMSAI100
