// The trains on the terminals: fixed ones by name, generated ones from the
// record of the counter outputs' runs.
#include "channels/pulseTrains.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/scalingStrategy.h>

#include "channels/counterSettings.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMHWCF100::namesEqual;

namespace {

// A run of a counter output: its train from the start plus the initial
// delay until the stop (or its last pulse).
struct tGeneration {
  // Only compared, never followed: it tells one task's runs from another's.
  const void* owner;
  tWideString counter;  // folded
  tGeneratedTrain train;
  // 0 means no end of its own, as in tTrainSegment.
  uint64_t pulses;
  tClock::time_point start;
  // The maximum marks a run that is still going. stopCounterOutputs and changeCounterOutput find
  // open runs by this value.
  tClock::time_point stop = tClock::time_point::max();
};

// The most recent runs are kept, the oldest forgotten first.
constexpr size_t kGenerationsKept = 64;

struct tGenerations {
  // Not recursive, and timelineOf takes it. Code that holds it must not call timelineOf,
  // frequencyOn or generatedTrainOf, which can reach it through a tick timebase.
  std::mutex mutex;
  std::deque<tGeneration> runs;
};

tGenerations& generations() {
  static auto* kept = new tGenerations;  // outlives every module that may still call in
  return *kept;
}

// The terminal's own name, after "/device/".
std::u16string_view terminalName(std::u16string_view terminal, std::u16string_view* device = nullptr) {
  // "/Dev1/PFI3" gives "PFI3" and sets device to "Dev1". Without a second slash the whole rest is
  // the name and device stays as the caller left it. Both results are views into the caller's
  // text.
  if (!terminal.empty() && terminal.front() == u'/') terminal.remove_prefix(1);
  size_t slash = terminal.find(u'/');
  if (slash == std::u16string_view::npos) return terminal;
  if (device) *device = terminal.substr(0, slash);
  return terminal.substr(slash + 1);
}

// The number in "<prefix><n><suffix>"; false for a name of another form.
bool numberIn(std::u16string_view name, std::u16string_view prefix, std::u16string_view suffix, uint32_t& number) {
  // The <= demands at least one character between prefix and suffix, so a bare "PFI" is refused,
  // and it keeps the substr positions below within the name.
  if (name.size() <= prefix.size() + suffix.size() || !namesEqual(name.substr(0, prefix.size()), prefix) ||
      !namesEqual(name.substr(name.size() - suffix.size()), suffix))
    return false;
  std::u16string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  number = 0;
  for (char16_t c : digits) {
    // The limit is tested before the next digit is added, so number can reach at most 1000009 and
    // never overflows. After a refusal number may hold the digits read so far.
    if (c < u'0' || c > u'9' || number > 100000) return false;
    number = number * 10 + uint32_t(c - u'0');
  }
  return true;
}

double seconds(tClock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

bool fixedTrainOf(std::u16string_view terminal, double& frequency, double& dutyCycle) {
  std::u16string_view name = terminalName(terminal);
  uint32_t line = 0;
  if (numberIn(name, u"PFI", u"", line)) {
    // PFI3 carries 4 kHz at a duty cycle of 0.40. The duty cycle repeats every eight lines, so
    // PFI9 carries 10 kHz at 0.30.
    frequency = 1000.0 * double(line + 1);
    dutyCycle = 0.25 + 0.05 * double(line % 8);
    return true;
  }
  dutyCycle = 0.5;
  if (namesEqual(name, u"20MHzTimebase")) return frequency = kTimebase20MHz, true;
  if (namesEqual(name, u"100kHzTimebase")) return frequency = kTimebase100kHz, true;
  return false;
}

tTrainTimeline timelineOf(std::u16string_view terminal, tClock::time_point runStart) {
  tTrainTimeline timeline;
  tTrainSegment fixed;
  // A fixed train keeps the segment's default bounds, from minus to plus infinity with origin 0,
  // so this one segment is the whole timeline.
  if (fixedTrainOf(terminal, fixed.frequency, fixed.dutyCycle)) {
    timeline.push_back(fixed);
    return timeline;
  }
  std::u16string_view device;
  uint32_t counter = 0;
  // The call to terminalName also fills device, which the key below needs. A terminal of any other
  // form gets an empty timeline, which reads as idle.
  if (!numberIn(terminalName(terminal, &device), u"Ctr", u"Out", counter)) return timeline;
  // "/Dev1/Ctr0Out" becomes the folded form of "Dev1/ctr0", the form in which startCounterOutputs
  // stores its channels.
  const tWideString folded = foldName(tWideString(device) + u"/ctr" + numberText(uint64_t(counter)));
  tGenerations& kept = generations();
  std::lock_guard lock(kept.mutex);
  for (const tGeneration& run : kept.runs) {
    // A frequency of 0 comes from a tick pulse whose source was idle. It generates nothing, and
    // end() would divide by it.
    if (run.counter != folded || !(run.train.frequency > 0.0)) continue;
    tTrainSegment segment;
    // Times are relative to the measuring run and may be negative: an output started 2 s earlier
    // with a 0.5 s delay has its origin at -1.5.
    segment.origin = seconds(run.start - runStart) + run.train.initialDelay;
    segment.from = segment.origin;
    if (run.stop != tClock::time_point::max()) segment.to = seconds(run.stop - runStart);
    segment.frequency = run.train.frequency;
    segment.dutyCycle = run.train.dutyCycle;
    segment.idleHigh = run.train.idleHigh;
    segment.generated = true;
    segment.pulses = run.pulses;
    // Drops a run that was stopped before its initial delay was over.
    if (segment.to > segment.from) timeline.push_back(segment);
  }
  // The runs are kept in the order they were recorded, but their differing delays can make a later
  // one begin first.
  std::sort(timeline.begin(), timeline.end(),
            [](const tTrainSegment& a, const tTrainSegment& b) { return a.from < b.from; });
  return timeline;
}

// Passing `at` as the run's start puts that moment at 0, so the segment sought is the one that
// contains 0. The end is exclusive and allows for a finite run's last pulse.
double frequencyOn(std::u16string_view terminal, tClock::time_point at) {
  for (const tTrainSegment& segment : timelineOf(terminal, at))
    if (segment.from <= 0.0 && 0.0 < segment.end()) return segment.frequency;
  return 0.0;
}

namespace {

// The train of a pulse of the settings' type: duty cycle and frequency, high
// and low times, or high and low ticks (and the delay's ticks) of the
// settings' timebase as it runs at `start`.
tGeneratedTrain trainOf(const tChannel& channel, const tCounterSettings& s, int32_t type, double first,
                        double second, tClock::time_point start) {
  tGeneratedTrain train;
  train.counter = channel.physicalChannel;
  train.idleHigh = s.idleState == nQZVYXA100::kLevelHigh;
  switch (type) {
    // The meaning of first and second depends on the type: here the duty cycle comes first and the
    // frequency second.
    case nQZVYXA100::kCOPulseFrequency:
      train.frequency = second;
      train.dutyCycle = first;
      train.initialDelay = s.initialDelay;
      break;
    case nQZVYXA100::kCOPulseTime:
      // 1 ms high and 3 ms low give 250 Hz at a duty cycle of 0.25.
      train.frequency = 1.0 / (first + second);
      train.dutyCycle = first / (first + second);
      train.initialDelay = s.initialDelay;
      break;
    default: {
      tWideString source = s.timebase;
      if (source.empty()) source = u"/" + channel.device + u"/20MHzTimebase";
      const double ticks = first + second;
      // With PFI0 (1 kHz) as the source, 2 high and 8 low ticks give 100 Hz at 0.2, and a delay of
      // 5 ticks gives 5 ms. The source may itself be a counter output, which is why its frequency
      // is asked for at `start`.
      const double rate = frequencyOn(source, start);
      // With an idle source the train keeps its default frequency of 0, which timelineOf passes
      // over.
      if (rate > 0.0 && ticks > 0.0) {
        train.frequency = rate / ticks;
        train.dutyCycle = first / ticks;
        train.initialDelay = double(s.delayTicks) / rate;
      }
      break;
    }
  }
  return train;
}

// Any format other than the two named counts as ticks, both in writtenTrainOf and in pulseRefused,
// so the two agree on how a pair of values is read.
int32_t typeOfFormat(uint32_t format) {
  using F = nQZMSRL100::iScaler;
  switch (nQZMSRL100::iScaler::tScaledDataFormat(format)) {
    case F::kScaledCounterDutyCycleFrequencyF64: return nQZVYXA100::kCOPulseFrequency;
    case F::kScaledCounterHighLowTimesF64: return nQZVYXA100::kCOPulseTime;
    default: return nQZVYXA100::kCOPulseTicks;
  }
}

}  // namespace

tGeneratedTrain generatedTrainOf(const tChannel& channel, tClock::time_point start) {
  const tCounterSettings s = readCounterSettings(channel);
  switch (s.type) {
    case nQZVYXA100::kCOPulseFrequency: return trainOf(channel, s, s.type, s.dutyCycle, s.frequency, start);
    case nQZVYXA100::kCOPulseTime: return trainOf(channel, s, s.type, s.highTime, s.lowTime, start);
    default: return trainOf(channel, s, s.type, double(s.highTicks), double(s.lowTicks), start);
  }
}

tGeneratedTrain writtenTrainOf(const tChannel& channel, uint32_t format, double first, double second,
                               tClock::time_point start) {
  return trainOf(channel, readCounterSettings(channel), typeOfFormat(format), first, second, start);
}

bool pulseRefused(uint32_t format, double first, double second, double& value, double& lowest, double& highest) {
  // Each value against the limits the settings' check gives it (NaN never
  // passes); the first one outside them is the one refused.
  auto outside = [&](double v, double low, double high, bool open) {
    // NaN fails both forms of the test and is refused. The three outputs are written only on a
    // refusal.
    const bool inside = open ? (v > low && v < high) : (v >= low && v <= high);
    if (inside) return false;
    value = v, lowest = low, highest = high;
    return true;
  };
  switch (typeOfFormat(format)) {
    case nQZVYXA100::kCOPulseFrequency:
      // The frequency is tested before the duty cycle although it is the second value. The duty
      // cycle's limits are open: 0 or 1 would leave no edges.
      return outside(second, kLowestFrequency, kHighestFrequency, false) || outside(first, 0.0, 1.0, true);
    case nQZVYXA100::kCOPulseTime:
      return outside(first, kShortestTime, kLongestTime, false) || outside(second, kShortestTime, kLongestTime, false);
    default:
      return outside(first, 2.0, kLargestCount, false) || outside(second, 2.0, kLargestCount, false);
  }
}

void counterOutputPacing(const tChannelList& channels, double& rate, double& delay) {
  rate = 0.0;
  delay = 0.0;
  // One moment for all channels, so that tick sources are read at the same time.
  const tClock::time_point now = tClock::now();
  bool first = true;
  for (const tChannel& channel : channels.channels()) {
    if (channel.kind != kChannelCounterOutput) continue;
    tGeneratedTrain train = generatedTrainOf(channel, now);
    // rate starts at 0, so the first channel has to replace it; a minimum against 0 would stay 0.
    // Without counter outputs both results stay 0.
    rate = first ? train.frequency : std::min(rate, train.frequency);
    delay = std::max(delay, train.initialDelay);
    first = false;
  }
}

void startCounterOutputs(const void* owner, const tChannelList& channels, uint64_t pulses, tClock::time_point start,
                         iWrittenPulses* written) {
  // The trains are worked out here before the lock is taken, because generatedTrainOf may look up
  // a source's frequency and lock the same mutex.
  std::vector<tGeneration> started;
  try {
    for (const tChannel& channel : channels.channels())
      if (channel.kind == kChannelCounterOutput) {
        tGeneratedTrain train;
        if (!written || !written->writtenTrain(channel, start, train)) train = generatedTrainOf(channel, start);
        started.push_back(tGeneration{owner, foldName(channel.physicalChannel), train, pulses, start});
      }
    if (started.empty()) return;
    tGenerations& kept = generations();
    std::lock_guard lock(kept.mutex);
    for (tGeneration& run : started) {
      if (kept.runs.size() >= kGenerationsKept) kept.runs.pop_front();
      kept.runs.push_back(std::move(run));
    }
  } catch (const std::bad_alloc&) {
    // Short of memory the run generates nothing that a counter could see.
  }
}

void stopCounterOutputs(const void* owner, tClock::time_point at) {
  tGenerations& kept = generations();
  std::lock_guard lock(kept.mutex);
  // Runs that ended earlier keep their own stop, so a repeated call doesn't move it.
  for (tGeneration& run : kept.runs)
    if (run.owner == owner && run.stop == tClock::time_point::max()) run.stop = at;
}

}  // namespace nQZMSAI100

namespace nQZMSAI100 {

// Closes the running record at a period boundary and adds a second one that starts there with the
// new train. timelineOf then shows the two as adjoining stretches.
void changeCounterOutput(const void* owner, std::u16string_view counter, const tGeneratedTrain& train,
                         tClock::time_point at) {
  const tWideString folded = foldName(tWideString(counter));
  tGenerations& kept = generations();
  std::lock_guard lock(kept.mutex);
  for (size_t i = 0; i < kept.runs.size(); ++i) {
    tGeneration& run = kept.runs[i];
    if (run.owner != owner || run.counter != folded || run.stop != tClock::time_point::max()) continue;
    // The end of the period under way: the first period's start while the
    // initial delay lasts, else the next boundary of the old train.
    const double origin = run.train.initialDelay;
    const double elapsed = seconds(at - run.start);
    double boundary = origin;
    uint64_t periods = 0;
    if (elapsed > origin && run.train.frequency > 0.0) {
      // With a delay of 0.5 s at 10 Hz and 0.72 s elapsed, 2.2 periods have passed, so periods is
      // 3 and the boundary is 0.8 s. During the delay periods stays 0 and no pulse is used up.
      periods = uint64_t(std::floor((elapsed - origin) * run.train.frequency)) + 1;
      boundary = origin + double(periods) / run.train.frequency;
    }
    // Besides leaving the last pulse alone, this keeps the count below from reaching 0, which
    // would mean an endless run. With 5 pulses and 3 periods used, 2 are left.
    if (run.pulses && periods >= run.pulses) return;  // its last pulse is under way
    tGeneration next{owner, folded, train, run.pulses ? run.pulses - periods : 0,
                     run.start + std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(boundary))};
    // The new start already includes the old delay, and the change takes effect without another
    // one.
    next.train.initialDelay = 0.0;
    // Kept apart because next is moved from below, while the catch block still needs this time to
    // find the closed run.
    const tClock::time_point change = next.start;
    // Must come before pop_front, which may remove this very run; the reference isn't used after
    // that.
    run.stop = change;
    try {
      if (kept.runs.size() >= kGenerationsKept) kept.runs.pop_front();
      kept.runs.push_back(std::move(next));
    } catch (const std::bad_alloc&) {
      // Short of memory the old train goes on.
      for (tGeneration& r : kept.runs)
        if (r.owner == owner && r.counter == folded && r.stop == change) r.stop = tClock::time_point::max();
    }
    // The record just added is open and matches too, so going on with the loop would change it
    // again.
    return;
  }
}

}  // namespace nQZMSAI100
