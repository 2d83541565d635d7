// The trains on the terminals: fixed ones by name, generated ones from the
// record of the counter outputs' runs.
#include "channels/pulseTrains.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include <qzmhwcf/qzmhwcf.h>

#include "channels/counterSettings.h"
#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using nQZMHWCF100::foldName;
using nQZMHWCF100::namesEqual;

namespace {

// A run of a counter output: its train from the start plus the initial
// delay until the stop (or its last pulse).
struct tGeneration {
  const void* owner;
  tWideString counter;  // folded
  tGeneratedTrain train;
  uint64_t pulses;
  tClock::time_point start;
  tClock::time_point stop = tClock::time_point::max();
};

// The most recent runs are kept, the oldest forgotten first.
constexpr size_t kGenerationsKept = 64;

struct tGenerations {
  std::mutex mutex;
  std::deque<tGeneration> runs;
};

tGenerations& generations() {
  static auto* kept = new tGenerations;  // outlives every module that may still call in
  return *kept;
}

// The terminal's own name, after "/device/".
std::u16string_view terminalName(std::u16string_view terminal, std::u16string_view* device = nullptr) {
  if (!terminal.empty() && terminal.front() == u'/') terminal.remove_prefix(1);
  size_t slash = terminal.find(u'/');
  if (slash == std::u16string_view::npos) return terminal;
  if (device) *device = terminal.substr(0, slash);
  return terminal.substr(slash + 1);
}

// The number in "<prefix><n><suffix>"; false for a name of another form.
bool numberIn(std::u16string_view name, std::u16string_view prefix, std::u16string_view suffix, uint32_t& number) {
  if (name.size() <= prefix.size() + suffix.size() || !namesEqual(name.substr(0, prefix.size()), prefix) ||
      !namesEqual(name.substr(name.size() - suffix.size()), suffix))
    return false;
  std::u16string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  number = 0;
  for (char16_t c : digits) {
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
  if (fixedTrainOf(terminal, fixed.frequency, fixed.dutyCycle)) {
    timeline.push_back(fixed);
    return timeline;
  }
  std::u16string_view device;
  uint32_t counter = 0;
  if (!numberIn(terminalName(terminal, &device), u"Ctr", u"Out", counter)) return timeline;
  const tWideString folded = foldName(tWideString(device) + u"/ctr" + numberText(uint64_t(counter)));
  tGenerations& kept = generations();
  std::lock_guard lock(kept.mutex);
  for (const tGeneration& run : kept.runs) {
    if (run.counter != folded || !(run.train.frequency > 0.0)) continue;
    tTrainSegment segment;
    segment.origin = seconds(run.start - runStart) + run.train.initialDelay;
    segment.from = segment.origin;
    if (run.stop != tClock::time_point::max()) segment.to = seconds(run.stop - runStart);
    segment.frequency = run.train.frequency;
    segment.dutyCycle = run.train.dutyCycle;
    segment.idleHigh = run.train.idleHigh;
    segment.generated = true;
    segment.pulses = run.pulses;
    if (segment.to > segment.from) timeline.push_back(segment);
  }
  std::sort(timeline.begin(), timeline.end(),
            [](const tTrainSegment& a, const tTrainSegment& b) { return a.from < b.from; });
  return timeline;
}

double frequencyOn(std::u16string_view terminal, tClock::time_point at) {
  for (const tTrainSegment& segment : timelineOf(terminal, at))
    if (segment.from <= 0.0 && 0.0 < segment.end()) return segment.frequency;
  return 0.0;
}

tGeneratedTrain generatedTrainOf(const tChannel& channel, tClock::time_point start) {
  const tCounterSettings s = readCounterSettings(channel);
  tGeneratedTrain train;
  train.counter = channel.physicalChannel;
  train.idleHigh = s.idleState == nQZVYXA100::kLevelHigh;
  switch (s.type) {
    case nQZVYXA100::kCOPulseFrequency:
      train.frequency = s.frequency;
      train.dutyCycle = s.dutyCycle;
      train.initialDelay = s.initialDelay;
      break;
    case nQZVYXA100::kCOPulseTime:
      train.frequency = 1.0 / (s.highTime + s.lowTime);
      train.dutyCycle = s.highTime / (s.highTime + s.lowTime);
      train.initialDelay = s.initialDelay;
      break;
    default: {
      tWideString source = s.timebase;
      if (source.empty()) source = u"/" + channel.device + u"/20MHzTimebase";
      const double ticks = double(s.highTicks) + double(s.lowTicks);
      const double rate = frequencyOn(source, start);
      if (rate > 0.0 && ticks > 0.0) {
        train.frequency = rate / ticks;
        train.dutyCycle = double(s.highTicks) / ticks;
        train.initialDelay = double(s.delayTicks) / rate;
      }
      break;
    }
  }
  return train;
}

void counterOutputPacing(const tChannelList& channels, double& rate, double& delay) {
  rate = 0.0;
  delay = 0.0;
  const tClock::time_point now = tClock::now();
  bool first = true;
  for (const tChannel& channel : channels.channels()) {
    if (channel.kind != kChannelCounterOutput) continue;
    tGeneratedTrain train = generatedTrainOf(channel, now);
    rate = first ? train.frequency : std::min(rate, train.frequency);
    delay = std::max(delay, train.initialDelay);
    first = false;
  }
}

void startCounterOutputs(const void* owner, const tChannelList& channels, uint64_t pulses, tClock::time_point start) {
  std::vector<tGeneration> started;
  try {
    for (const tChannel& channel : channels.channels())
      if (channel.kind == kChannelCounterOutput)
        started.push_back(tGeneration{owner, foldName(channel.physicalChannel), generatedTrainOf(channel, start),
                                      pulses, start});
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
  for (tGeneration& run : kept.runs)
    if (run.owner == owner && run.stop == tClock::time_point::max()) run.stop = at;
}

}  // namespace nQZMSAI100
