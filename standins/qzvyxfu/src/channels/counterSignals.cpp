// Counter data by kind, as functions of the trains on the inputs at each
// sample's time.
#include "channels/counterSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <qzmhwcf/qzmhwcf.h>

#include "channels/customScales.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using nQZMSRL100::iScaler;
using nQZMSRL100::tScaledDataFormat;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586476925286766559;
// An encoder's Z index comes once every so many cycles of A.
constexpr double kCyclesPerIndex = 1000.0;
// The GPS epoch (1980-01-06) in seconds of the system clock's (1970-01-01).
constexpr double kGpsEpoch = 315964800.0;

// Whole numbers of cycles or edges, forgiving the rounding of a sample's
// time that falls on an edge: an edge at the sample's time is counted.
double floorNear(double x) { return std::floor(x + 1e-9 * std::max(1.0, std::fabs(x))); }
// The counterpart for an exclusive end: ceilNear(x) - 1 is the last whole number before x, so an
// edge that falls on the end itself is left out even when rounding puts x slightly above it.
double ceilNear(double x) { return std::ceil(x - 1e-9 * std::max(1.0, std::fabs(x))); }

// Copies bytes rather than assigning through a cast pointer, so `at` needs no particular alignment
// for T.
template <class T>
void put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Rounds to the nearest tick and clamps to 0..4294967295, since converting a double outside that
// range to uint32_t is undefined. 0.0005 s at 20 MHz gives 10000; a timebase of 0 gives 0.
uint32_t ticksOf(double seconds, double timebase) {
  double ticks = std::nearbyint(seconds * timebase);
  return ticks <= 0.0 ? 0u : ticks >= kLargestCount ? uint32_t(kLargestCount) : uint32_t(ticks);
}

// Segments are half-open: at the moment one ends it is no longer active, and one starting there
// is. The pointer returned points into `timeline`, so it must not outlive it; null means the input
// is idle at t.
const tTrainSegment* activeAt(const tTrainTimeline& timeline, double t) {
  for (const tTrainSegment& segment : timeline)
    if (segment.from <= t && t < segment.end()) return &segment;
  return nullptr;
}

// Negative before the segment's origin; callers rely on that to tell that a generated train has
// not begun.
double cyclesAt(const tTrainSegment& s, double t) { return (t - s.origin) * s.frequency; }

// Where in its period (a fraction of it) a segment's rising or falling edge lies.
double edgePhase(const tTrainSegment& s, bool rising) {
  // A period starts with the pulse's departure from idle. With a duty cycle of 0.25, an idle-high
  // train falls at 0 and rises at 0.75, while an idle-low one rises at 0 and falls at 0.25.
  if (s.idleHigh) return rising ? 1.0 - s.dutyCycle : 0.0;
  return rising ? 0.0 : s.dutyCycle;
}

// The segment's points at (n + phase) / perCycle cycles, n whole, in (a, b]:
// its edges of one kind (1 per cycle) or an encoder's counts (its decoding
// per cycle). A generated train has none before its origin, none from its
// stop and none past its last pulse.
double pointsIn(const tTrainSegment& s, double a, double b, double perCycle, double phase) {
  if (!(b > a)) return 0.0;
  // `last` and `excluded` are the numbers n of the last points at or before b and a, so their
  // difference counts (a, b]. At 1000 Hz from origin 0 with phase 0, (0, 0.0025] gives 2 - 0 = 2:
  // the point at 0 itself is not counted.
  double last = floorNear(perCycle * cyclesAt(s, b) - phase);
  double excluded = floorNear(perCycle * cyclesAt(s, a) - phase);
  double endCycles = s.to == kInfinity ? kInfinity : cyclesAt(s, s.to);
  if (s.pulses) endCycles = std::min(endCycles, double(s.pulses));
  // Keeps n below the end. Five pulses with one point per cycle at phase 0 allow n up to 4; with
  // four points per cycle, up to 19.
  if (endCycles != kInfinity) last = std::min(last, ceilNear(perCycle * endCycles - phase) - 1.0);
  // The first point of a generated train is n = 0, so -1 is the lowest number that can be
  // excluded. Without this, an interval starting before the origin would count points from before
  // the train existed.
  if (s.generated) excluded = std::max(excluded, -1.0);
  return std::max(0.0, last - excluded);
}

// Whether the segment is high at t.
bool highAt(const tTrainSegment& s, double t) {
  double c = cyclesAt(s, t);
  // floorNear may round up to the next whole cycle, leaving a tiny negative fraction; the clamp
  // treats that as the start of the period.
  double fraction = std::max(0.0, c - floorNear(c));
  return s.idleHigh ? fraction >= 1.0 - s.dutyCycle : fraction < s.dutyCycle;
}

bool isPulseKind(int32_t type) { return type == kCIPulseFrequency || type == kCIPulseTime || type == kCIPulseTicks; }
bool isCountingKind(int32_t type) {
  return type == kCICountEdges || type == kCILinearEncoder || type == kCIAngularEncoder;
}
// The kinds left over measure a period or part of one, so they have no value without a train.
// Counts, positions, velocities and timestamps have one on an idle input too.
bool needsPulses(int32_t type) {
  return !isCountingKind(type) && type != kCILinearVelocity && type != kCIAngularVelocity && type != kCIGPSTimestamp;
}

// Decoded counts of an encoder per cycle of A.
double decodingOf(int32_t decoding) {
  switch (decoding) {
    case kEncoderX2: return 2.0;
    case kEncoderX4: return 4.0;
    default: return 1.0;
  }
}

// The measurements of one counter over the trains on its inputs, fetched
// once for a block of samples.
class tMeasure {
 public:
  // Keeps references to both arguments, which must outlive the object. The second input and the
  // timebase are looked up for the one kind that reads each; otherwise their timelines stay empty.
  tMeasure(const tCounterSettings& s, const tSampleTimes& times)
      : _s(s),
        _times(times),
        _input(timelineOf(s.inputTerminal, times.start)),
        _second(s.type == kCITwoEdgeSeparation ? timelineOf(s.secondTerminal, times.start) : tTrainTimeline()),
        _timebase(s.type == kCIPulseTicks ? timelineOf(s.timebase, times.start) : tTrainTimeline()) {}

  // The sample's value before any custom scale. Kinds that can answer without a train return from
  // the first switch; the second may then use `on` freely.
  double value(uint64_t k) const {
    const double t = _times.secondsOf(k);
    const tTrainSegment* on = activeAt(_input, t);
    switch (_s.type) {
      case kCICountEdges: return double(count(t));
      case kCILinearEncoder:
      case kCIAngularEncoder: return position(t);
      case kCILinearVelocity: return on ? on->frequency * _s.distancePerPulse : 0.0;
      case kCIAngularVelocity: {
        // Cycles of A per second over pulses per revolution, independent of the decoding: 1000 Hz
        // at 1000 pulses is 1 revolution per second, or 60 in the default unit, revolutions per
        // minute.
        double revolutions = on ? on->frequency / double(_s.pulsesPerRevolution) : 0.0;
        if (_s.units == kAngularVelocityRadiansPerSecond) return revolutions * kTwoPi;
        if (_s.units == kAngularVelocityDegreesPerSecond) return revolutions * 360.0;
        return revolutions * 60.0;
      }
      case kCIGPSTimestamp: {
        auto wall = _times.timed ? _times.startWall : _times.nowWall;
        double since = std::chrono::duration<double>(wall.time_since_epoch()).count() - kGpsEpoch;
        // A timed sample is stamped with the start's wall time plus its own offset; an untimed one
        // takes the current wall time, whatever k is.
        return _times.timed ? since + t : since;
      }
      case kCITwoEdgeSeparation: return inUnits(separation(t));
      default: break;
    }
    if (!on) return 0.0;
    const double f = measuredFrequency(*on), d = on->dutyCycle;
    switch (_s.type) {
      case kCIFrequency: return _s.units == kUnitsTicks ? double(ticksOf(1.0 / f, kTimebase20MHz)) : f;
      case kCIPeriod: return inUnits(1.0 / f);
      case kCIDutyCycle: return d;
      // The starting edge picks the half measured: at 1000 Hz and a duty cycle of 0.25, rising
      // gives 0.00025 s and falling 0.00075 s.
      case kCIPulseWidth: return inUnits((_s.edge == kEdgeFalling ? 1.0 - d : d) / f);
      // Reports the half period the sample's time falls in, so successive samples may alternate
      // between high and low times.
      case kCISemiPeriod: return inUnits((highAt(*on, t) ? d : 1.0 - d) / f);
      default: return 0.0;
    }
  }

  uint32_t countValue(uint64_t k) const {
    const double t = _times.secondsOf(k);
    if (_s.type == kCICountEdges) return count(t);
    // Divides the scale back out to get counts. Going through a signed 64-bit integer makes a
    // negative position wrap as a 32-bit counter does: -3 becomes 4294967293.
    return uint32_t(int64_t(std::llround(position(t) / encoderScale())));
  }

  // High and low time of the pulses at sample k (0 and 0 when idle).
  bool pulse(uint64_t k, double& frequency, double& dutyCycle, double& high, double& low) const {
    const tTrainSegment* on = activeAt(_input, _times.secondsOf(k));
    frequency = on ? on->frequency : 0.0;
    dutyCycle = on ? on->dutyCycle : 0.0;
    high = on ? dutyCycle / frequency : 0.0;
    low = on ? (1.0 - dutyCycle) / frequency : 0.0;
    return on != nullptr;
  }
  double timebase(uint64_t k) const {
    if (_s.type != kCIPulseTicks) return kTimebase20MHz;
    const tTrainSegment* on = activeAt(_timebase, _times.secondsOf(k));
    // An idle timebase source gives 0, which ticksOf turns into 0 ticks.
    return on ? on->frequency : 0.0;
  }

  // Counting kinds give their count; the others give 20 MHz ticks, of the high time for pulse
  // kinds and of the whole period for the rest, so 1000 Hz reads 20000. An idle input gives 0.
  uint32_t raw(uint64_t k) const {
    if (isCountingKind(_s.type)) return countValue(k);
    double frequency, dutyCycle, high, low;
    if (!pulse(k, frequency, dutyCycle, high, low)) return 0;
    return ticksOf(isPulseKind(_s.type) ? high : 1.0 / frequency, kTimebase20MHz);
  }

  bool hasPulses() const {
    // Train times are in seconds from the start, so the current time is converted to the same base
    // before the lookup.
    const double now = std::chrono::duration<double>(_times.now - _times.start).count();
    if (!needsPulses(_s.type)) return true;
    return activeAt(_input, now) && (_s.type != kCITwoEdgeSeparation || activeAt(_second, now));
  }

 private:
  double measuredFrequency(const tTrainSegment& on) const {
    if (_s.method != kCounterHighFrequency2Counters || (_s.type != kCIFrequency && _s.type != kCIPeriod))
      return on.frequency;
    // The two-counter method sees whole cycles within the measurement time: 1234.5 Hz over 0.01 s
    // counts 12 and reads 1200 Hz. With no whole cycle the true frequency is used, which also
    // keeps the period's 1 / f finite.
    const double counted = floorNear(on.frequency * _s.measurementTime);
    return counted > 0.0 ? counted / _s.measurementTime : on.frequency;
  }
  double inUnits(double seconds) const {
    return _s.units == kUnitsTicks ? double(ticksOf(seconds, kTimebase20MHz)) : seconds;
  }

  uint32_t count(double t) const {
    const bool rising = _s.edge != kEdgeFalling;
    double edges = 0.0;
    for (const tTrainSegment& s : _input) edges += pointsIn(s, 0.0, t, 1.0, edgePhase(s, rising));
    // Reduced modulo 2^32 before the conversion, after which unsigned arithmetic wraps at both
    // ends: counting down from 0, one edge gives 4294967295.
    const uint32_t counted = uint32_t(uint64_t(std::fmod(edges, 4294967296.0)));
    return _s.direction == kCountDown ? _s.initialCount - counted : _s.initialCount + counted;
  }

  // Units per decoded count. A distance of 0.001 per pulse with X4 decoding gives 0.00025; 1000
  // pulses per revolution with X4 gives 0.09 degrees.
  double encoderScale() const {
    const double x = decodingOf(_s.decoding);
    if (_s.units == kUnitsTicks) return 1.0;
    if (_s.type == kCILinearEncoder) return _s.distancePerPulse / x;
    const double perTick = 1.0 / (double(_s.pulsesPerRevolution) * x);
    return _s.units == kAngleUnitsRadians ? kTwoPi * perTick : 360.0 * perTick;
  }

  // Counts from the start, or from the latest Z index if enabled and reached, where the position
  // restarts at zIndexValue. With A at 1000 Hz from origin 0 and X4, a sample at 2.5 s restarts at
  // 2 s and adds 2000 counts.
  double position(double t) const {
    const double x = decodingOf(_s.decoding);
    double from = 0.0;
    bool indexed = false;
    if (_s.zIndexEnable.value) {
      // The last Z index since the run started: every 1000th cycle of A.
      for (const tTrainSegment& s : _input) {
        double end = std::min(t, s.end());
        double index = floorNear(cyclesAt(s, end) / kCyclesPerIndex) * kCyclesPerIndex;
        // An index falling exactly on the segment's end lies outside it, so the one before is
        // taken.
        if (end == s.end() && s.end() != kInfinity && index >= cyclesAt(s, end) - 1e-9) index -= kCyclesPerIndex;
        // A generated train's cycle 0 is not an index; its first comes after 1000 full cycles.
        if (s.generated && index < kCyclesPerIndex) continue;
        const double at = s.origin + index / s.frequency;
        if (at > 0.0 && at <= t && (!indexed || at > from)) {
          from = at;
          indexed = true;
        }
      }
    }
    double ticks = 0.0;
    for (const tTrainSegment& s : _input) ticks += pointsIn(s, from, t, x, 0.0);
    return (indexed ? _s.zIndexValue : _s.initialPosition) + ticks * encoderScale();
  }

  // Time from the latest first edge at or before t to the next second edge, which may itself lie
  // after t. It is 0 when either edge is not there.
  double separation(double t) const {
    const tTrainSegment* first = activeAt(_input, t);
    if (!first) return 0.0;
    const double p1 = edgePhase(*first, _s.edge != kEdgeFalling);
    const double n1 = floorNear(cyclesAt(*first, t) - p1);
    if (first->generated && n1 < 0.0) return 0.0;
    const double e1 = first->origin + (n1 + p1) / first->frequency;
    const tTrainSegment* second = activeAt(_second, e1);
    if (!second) return 0.0;
    const double p2 = edgePhase(*second, _s.secondEdge != kEdgeFalling);
    // The + 1 makes the second edge strictly later than the first, so the same edge of the same
    // train on both inputs gives a full period, not 0.
    double n2 = floorNear(cyclesAt(*second, e1) - p2) + 1.0;
    if (second->generated) n2 = std::max(n2, 0.0);
    const double e2 = second->origin + (n2 + p2) / second->frequency;
    return e2 < second->end() ? e2 - e1 : 0.0;
  }

  const tCounterSettings& _s;
  const tSampleTimes& _times;
  tTrainTimeline _input, _second, _timebase;
};

}  // namespace

// If the counter is not found in the configuration, the terminals stay as the channel holds them.
// Neither status reaches the caller.
tCounterSignal makeCounterSignal(const tChannel& channel) {
  tCounterSignal signal;
  signal.settings = readCounterSettings(channel);
  nQZMHWCF100::tPhysicalChannel counter;
  tStatus2 ignored;
  if (nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(channel.physicalChannel, counter,
                                                                              ignored)) {
    // Terminals canonical, the defaults filled in; a refused value was
    // refused when the task was verified.
    tStatus2 checked;
    checkCounterSettings(signal.settings, counter, channel.name, checked, &channel);
  }
  if (channel.units == nQZVYXA100::kUnitsFromCustomScale) signal.scale = channel.scale;
  return signal;
}

// Values per sample the kind has in this format; 0 means it cannot be read that way, and
// writeCounterSamples then writes nothing.
uint32_t counterWidth(const tCounterSignal& signal, tScaledDataFormat format) {
  const int32_t type = signal.settings.type;
  switch (format) {
    case iScaler::kScaledF64: return isPulseKind(type) ? 0 : 1;
    case iScaler::kScaledU32: return isCountingKind(type) ? 1 : 0;
    case iScaler::kScaledCounterDutyCycleFrequencyF64:
    case iScaler::kScaledCounterHighLowTimesF64:
    case iScaler::kScaledCounterHighLowTicksU32: return isPulseKind(type) ? 1 : 0;
    default: return 0;
  }
}

// `stride` is the distance in bytes between samples, and `at` needs room for `count` of them. One
// tMeasure serves the whole block, so its timelines are fetched once.
void writeCounterSamples(const tCounterSignal& signal, const tSampleTimes& times, uint8_t* at, uint64_t stride,
                         uint64_t first, uint64_t count, tScaledDataFormat format) {
  if (!counterWidth(signal, format)) return;
  const tMeasure measure(signal.settings, times);
  for (uint64_t k = first, end = first + count; k < end; ++k, at += stride) {
    double frequency, dutyCycle, high, low;
    switch (format) {
      case iScaler::kScaledF64:
        put(at, signal.scale ? signal.scale->scale(measure.value(k)) : measure.value(k));
        break;
      case iScaler::kScaledU32: put(at, measure.countValue(k)); break;
      case iScaler::kScaledCounterDutyCycleFrequencyF64:
        measure.pulse(k, frequency, dutyCycle, high, low);
        put(at, nQZMSRL100::tCounterDutyCycleAndFrequencyF64{dutyCycle, frequency});
        break;
      case iScaler::kScaledCounterHighLowTimesF64:
        measure.pulse(k, frequency, dutyCycle, high, low);
        put(at, nQZMSRL100::tCounterHighAndLowTimesF64{high, low});
        break;
      // Just the high and low ticks format gets here, as the width check has turned away formats
      // not listed.
      default: {
        measure.pulse(k, frequency, dutyCycle, high, low);
        const double timebase = measure.timebase(k);
        put(at, nQZMSRL100::tCounterHighAndLowTicks<uint32_t>{ticksOf(high, timebase), ticksOf(low, timebase)});
        break;
      }
    }
  }
}

// Fetches the timelines anew on each call, so it suits single values rather than blocks.
uint32_t counterRawValue(const tCounterSignal& signal, const tSampleTimes& times, uint64_t k) {
  return tMeasure(signal.settings, times).raw(k);
}

bool counterHasPulses(const tCounterSignal& signal, const tSampleTimes& times) {
  return tMeasure(signal.settings, times).hasPulses();
}

}  // namespace nQZMSAI100
