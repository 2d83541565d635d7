// Start and reference triggers: the values a task takes, checked against the
// devices of its channels, and the framework's trigger functions.
#include <cmath>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/taskApi.h>

#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using nQZMDBG100::kReportKeyAttributeValue;
using nQZMHWCF100::tHardwareConfiguration;

namespace {

// Builds start and reference triggers from the arguments of the MAPI functions and tests trigger
// settings against the task's channels, devices and timing. Each MAPI function logs its call and
// hands a filler to setTrigger or a change to changeTriggers, which takes the task into use and
// passes the change to the model's configureTriggers. The setters store values as given;
// checkTriggerValues tests them and rewrites sources to canonical names in the settings it
// receives. checkTriggersAgainstTiming compares the reference trigger with the sample mode and
// count. Errors travel in the status, and once it is fatal the later steps do nothing.
constexpr const char* kFile = "triggers";

// Turns a trigger's type into the bit tested in a subsystem's triggerTypes mask. The unqualified
// names are the type values and the qualified ones the hardware bits, so the two must not be
// interchanged.
uint32_t triggerBit(int32_t type) {
  switch (type) {
    case kTriggerDigitalEdge: return nQZMHWCF100::kTriggerDigitalEdge;
    case kTriggerAnalogEdge: return nQZMHWCF100::kTriggerAnalogEdge;
    case kTriggerAnalogWindow: return nQZMHWCF100::kTriggerAnalogWindow;
    case kTriggerAnalogMultiEdge: return nQZMHWCF100::kTriggerAnalogMultiEdge;
    case kTriggerDigitalPattern: return nQZMHWCF100::kTriggerDigitalPattern;
    case kTriggerTime: return nQZMHWCF100::kTriggerTime;
    // Zero matches no mask, so a type without a case here is refused for every device that is
    // found. A new trigger type needs a case both here and in checkTrigger.
    default: return 0;
  }
}

// The line comes from the caller's __LINE__, so the error points at the test that failed and not
// at this helper.
void refuseValue(int32_t value, tStatus2& status, uint32_t line) {
  tErrorReport().number(kReportKeyAttributeValue, value).raise(status, kErrorValueNotSupported, kFile, line);
}

// A level that is not finite: no signal ever crosses it, so a run armed with
// it would wait for ever. Named by the trigger's parameter.
bool refuseUnlessFinite(double level, const char16_t* name, tStatus2& status, uint32_t line) {
  // The result is true when the level was refused, so callers return on true. Both infinities and
  // NaN are refused.
  if (std::isfinite(level)) return false;
  tErrorReport().context(name).number(kReportKeyAttributeValue, level).raise(status, kErrorValueNotSupported, kFile,
                                                                            line);
  return true;
}

bool oneOf(int32_t value, std::initializer_list<int32_t> allowed) {
  for (int32_t a : allowed)
    if (a == value) return true;
  return false;
}

// An analog trigger's source: a channel of the task (by its name) or an
// analog input of a configured device, as its canonical physical channel.
void resolveAnalogSource(tWideString& source, const tChannelList& channels, tStatus2& status) {
  // Lets checkTrigger call this in a loop over many sources: after the first failure the remaining
  // ones stay as they were and the first error is kept.
  if (status.isFatal()) return;
  // A trimmed copy, used for both lookups and for the error, so spaces around the given name do
  // not matter.
  const tWideString name(nQZMHWCF100::trimName(source));
  // A name of one of the task's channels wins over a physical channel. If that channel is not an
  // analog input, the device lookup is not tried and the source is refused.
  if (const tChannel* channel = channels.find(name)) {
    if (channel->kind == kChannelAnalogInput) {
      source = channel->physicalChannel;
      return;
    }
  } else {
    nQZMHWCF100::tPhysicalChannel physical;
    // A failed lookup is reported only as kErrorTriggerSourceNotAnalog below; its own error stays
    // in this local status and does not reach the caller.
    tStatus2 local;
    if (tHardwareConfiguration::getInstance().findPhysicalChannel(name, physical, local) &&
        physical.kind == nQZMHWCF100::kPhysicalAnalogInput) {
      source = physical.name;
      return;
    }
  }
  tErrorReport().context(name).raise(status, kErrorTriggerSourceNotAnalog, kFile, __LINE__);
}

bool patternFits(const tTrigger& trigger) {
  // There must be exactly one pattern character for each line: u"1X0" fits three lines, u"1X" does
  // not. The test for empty sources is needed because an empty pattern with no lines would pass
  // the size comparison.
  if (trigger.pattern.size() != trigger.sources.size() || trigger.sources.empty()) return false;
  for (char16_t c : trigger.pattern)
    if (c != u'0' && c != u'1' && c != u'X' && c != u'x') return false;
  return true;
}

// The kind against every device subsystem the channels use; a reference
// trigger only on inputs.
void checkKindAgainstDevices(const tTrigger& trigger, bool reference, const tChannelList& channels,
                             tStatus2& status) {
  tHardwareConfiguration& hardware = tHardwareConfiguration::getInstance();
  // Every channel must accept the trigger, so one unsuitable channel is enough to refuse it. With
  // no channels the loop does not run and the kind passes.
  for (const tChannel& channel : channels.channels()) {
    if (status.isFatal()) return;
    // A fresh status for each lookup keeps a missing device from making the caller's status fatal
    // here.
    tStatus2 local;
    nQZMHWCF100::tDevicePtr device = hardware.findDevice(channel.device, local);
    if (!device) continue;  // the channels' own check names it
    // Only these two kinds count as input. A task that mixes an analog input with a channel of
    // another kind is therefore refused a reference trigger, even if both subsystems list the
    // trigger type.
    const bool input = channel.kind == kChannelAnalogInput || channel.kind == kChannelDigitalInput;
    // The mask is that of the subsystem for the channel's kind, not of the whole device: a type
    // listed for a device's analog inputs says nothing about its other channels.
    if (!(device->subsystems[channel.kind].triggerTypes & triggerBit(trigger.type)) || (reference && !input))
      tErrorReport().context(device->name).number(kReportKeyAttributeValue, trigger.type)
          .raise(status, kErrorTriggerTypeNotSupported, kFile, __LINE__);
  }
}

// Tests one trigger by its type and replaces its source names with resolved ones in place. The
// cases test the values first and the devices come last, after the switch. A source may already be
// rewritten when a later test fails, so after a fatal status the trigger can be partly changed.
void checkTrigger(tTrigger& trigger, bool reference, const tChannelList& channels, tStatus2& status) {
  if (status.isFatal() || trigger.type == kTriggerNone) return;
  switch (trigger.type) {
    case kTriggerDigitalEdge: {
      tWideString canonical;
      // The canonical name goes into a separate string, so the source keeps its given text when
      // the terminal cannot be resolved.
      if (!resolveTerminal(trigger.source, channels, canonical, status)) return;
      trigger.source = std::move(canonical);
      if (!oneOf(trigger.edge, {kEdgeRising, kEdgeFalling})) return refuseValue(trigger.edge, status, __LINE__);
      break;
    }
    case kTriggerAnalogEdge:
      // The level is tested before the source is looked up, so with both wrong the level is the
      // error reported.
      if (refuseUnlessFinite(trigger.level, u"level", status, __LINE__)) return;
      resolveAnalogSource(trigger.source, channels, status);
      if (status.isNotFatal() && !oneOf(trigger.slope, {kSlopeRising, kSlopeFalling}))
        return refuseValue(trigger.slope, status, __LINE__);
      break;
    case kTriggerAnalogWindow:
      if (refuseUnlessFinite(trigger.windowTop, u"windowTop", status, __LINE__) ||
          refuseUnlessFinite(trigger.windowBottom, u"windowBottom", status, __LINE__))
        return;
      resolveAnalogSource(trigger.source, channels, status);
      if (status.isNotFatal() && !oneOf(trigger.windowCondition, {kWindowEnteringWindow, kWindowLeavingWindow}))
        return refuseValue(trigger.windowCondition, status, __LINE__);
      // Equal limits are allowed: top 2.0 with bottom 2.0 passes, top 1.0 with bottom 2.0 is
      // refused. This runs after the condition test, so a wrong condition is reported first.
      if (status.isNotFatal() && !(trigger.windowBottom <= trigger.windowTop))
        return tErrorReport().number(nQZMDBG100::kReportKeyValue, trigger.windowBottom)
            .raise(status, kErrorInvalidRange, kFile, __LINE__);
      break;
    case kTriggerAnalogMultiEdge:
      // Sources, slopes and levels belong together by index, so all three counts must agree and be
      // at least one. Two sources with two slopes and one level are refused, and the report
      // carries the source count, 2.
      if (trigger.sources.empty() || trigger.sources.size() != trigger.slopes.size() ||
          trigger.sources.size() != trigger.levels.size())
        return tErrorReport().number(nQZMDBG100::kReportKeyNameCount, uint64_t(trigger.sources.size()))
            .raise(status, kErrorMultiEdgeCountMismatch, kFile, __LINE__);
      for (double level : trigger.levels)
        if (refuseUnlessFinite(level, u"levels", status, __LINE__)) return;
      // Each source is resolved on its own and overwritten in the list, which keeps its length and
      // order, so the slopes and levels still match by index.
      for (tWideString& source : trigger.sources) resolveAnalogSource(source, channels, status);
      for (int32_t slope : trigger.slopes)
        if (status.isNotFatal() && !oneOf(slope, {kSlopeRising, kSlopeFalling}))
          return refuseValue(slope, status, __LINE__);
      break;
    case kTriggerDigitalPattern:
      // The lines are resolved before patternFits runs, so the pattern's length is compared with
      // the list as this call leaves it.
      resolveDigitalLines(trigger.sources, status);
      if (status.isNotFatal() && !patternFits(trigger))
        return tErrorReport().context(trigger.pattern).raise(status, kErrorTriggerPatternInvalid, kFile, __LINE__);
      if (status.isNotFatal() && !oneOf(trigger.patternCondition, {kPatternMatches, kPatternDoesNotMatch}))
        return refuseValue(trigger.patternCondition, status, __LINE__);
      break;
    case kTriggerTime:
      // A time can only start a task. The refused value is the trigger type itself, because no
      // other parameter would make it valid as a reference trigger.
      if (reference) return refuseValue(trigger.type, status, __LINE__);
      if (!oneOf(trigger.timescale, {kTimescaleHostTime, kTimescaleIODeviceTime}))
        return refuseValue(trigger.timescale, status, __LINE__);
      break;
    default:
      return refuseValue(trigger.type, status, __LINE__);
  }
  checkKindAgainstDevices(trigger, reference, channels, status);
}

}  // namespace

// The start trigger goes first. If it fails, checkTrigger returns at once for the reference
// trigger, whose sources then stay unresolved, and the start trigger's error is the one kept.
void checkTriggerValues(tTriggerSettings& triggers, const tChannelList& channels, tStatus2& status) {
  checkTrigger(triggers.start, false, channels, status);
  checkTrigger(triggers.reference, true, channels, status);
}

void checkTriggersAgainstTiming(const tTriggerSettings& triggers, const tTimingSettings& timing, tStatus2& status) {
  // Without a reference trigger there is nothing to compare, so leftover pretrigger samples do not
  // matter here.
  if (status.isFatal() || triggers.reference.type == kTriggerNone) return;
  if (timing.timingType == kTimingOnDemand || timing.sampleMode != kAcquisitionFinite)
    return tErrorReport().number(kReportKeyAttributeValue, timing.sampleMode)
        .raise(status, kErrorReferenceTriggerNotFinite, kFile, __LINE__);
  // At least one sample must remain for after the trigger: with 1000 samples per channel, 999
  // pretrigger samples pass and 1000 are refused. The cast widens the 32-bit count before the
  // comparison.
  if (uint64_t(triggers.pretriggerSamples) >= timing.samplesPerChannel)
    tErrorReport()
        .number(kReportKeyAttributeValue, triggers.pretriggerSamples)
        .number(nQZMDBG100::kReportKeyValue, timing.samplesPerChannel)
        .raise(status, kErrorPretriggerSamplesTooMany, kFile, __LINE__);
}

// --- The trigger functions ---

namespace {

std::vector<tWideString> toStd(const tVector<tWideString>& names) {
  return std::vector<tWideString>(names.begin(), names.end());
}

// Changes the task's triggers through `change`.
template <class F>
void changeTriggers(tTask* task, tStatus2& status, F&& change) {
  // A status that is already fatal stops here, before the task is taken into use, so an earlier
  // error leaves the triggers unchanged.
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  // The changes copy strings and vectors, which can throw when memory runs out, so they are run
  // under guardAllocation.
  guardAllocation(status, kFile, __LINE__, [&] { use.model().configureTriggers(change, status); });
}

// Makes the start trigger (reference: false) or the reference trigger a new
// one of `fill`, with the pretrigger samples of a reference trigger.
template <class F>
void setTrigger(tTask* task, bool reference, uint32_t pretriggerSamples, tStatus2& status, F&& fill) {
  changeTriggers(task, status, [&](tTriggerSettings& t) {
    // Filling starts from a default trigger, so no field of the previous one survives: going from
    // a window to an edge trigger leaves no old window limits behind. The settings are assigned
    // only after `fill` returns, so an exception in it leaves the old trigger whole.
    tTrigger made;
    fill(made);
    (reference ? t.reference : t.start) = std::move(made);
    // The count is stored once in the settings, beside both triggers, so setting a start trigger
    // must not touch it.
    if (reference) t.pretriggerSamples = pretriggerSamples;
  });
}

void digitalEdge(tTask* task, bool reference, const tWideString& source, tEdge edge, uint32_t pretrigger,
                 tStatus2& status) {
  setTrigger(task, reference, pretrigger, status, [&](tTrigger& t) {
    t.type = kTriggerDigitalEdge;
    t.source = source;
    t.edge = edge;
  });
}

void analogEdge(tTask* task, bool reference, const tWideString& source, tSlope slope, double level,
                uint32_t pretrigger, tStatus2& status) {
  setTrigger(task, reference, pretrigger, status, [&](tTrigger& t) {
    t.type = kTriggerAnalogEdge;
    t.source = source;
    t.slope = slope;
    t.level = level;
  });
}

void analogWindow(tTask* task, bool reference, const tWideString& source, tWindowTriggerCondition1 when, double top,
                  double bottom, uint32_t pretrigger, tStatus2& status) {
  setTrigger(task, reference, pretrigger, status, [&](tTrigger& t) {
    t.type = kTriggerAnalogWindow;
    t.source = source;
    t.windowCondition = when;
    t.windowTop = top;
    t.windowBottom = bottom;
  });
}

void multiEdge(tTask* task, bool reference, const tWideString& sources, const tVector<int32_t>& slopes,
               const tVector<double>& levels, uint32_t pretrigger, tStatus2& status) {
  tVector<tWideString> names;
  // If parsing makes the status fatal, setTrigger returns without changing anything, so a partly
  // parsed list is not stored.
  parseColonSyntaxStringToVectorW(sources, names, status);
  setTrigger(task, reference, pretrigger, status, [&](tTrigger& t) {
    t.type = kTriggerAnalogMultiEdge;
    // The unparsed text is kept as well, but checkTrigger resolves and counts only the `sources`
    // list for this type.
    t.source = sources;
    t.sources = toStd(names);
    t.slopes.assign(slopes.begin(), slopes.end());
    t.levels.assign(levels.begin(), levels.end());
  });
}

void digitalPattern(tTask* task, bool reference, const tVector<tWideString>& lines, const tWideString& pattern,
                    int32_t when, uint32_t pretrigger, tStatus2& status) {
  setTrigger(task, reference, pretrigger, status, [&](tTrigger& t) {
    t.type = kTriggerDigitalPattern;
    t.sources = toStd(lines);
    t.pattern = pattern;
    t.patternCondition = when;
  });
}

}  // namespace

void MAPIDisableStartTrig(tTask* task, tStatus2& status) {
  // The log entry is a temporary that ends with this statement, before any work. It stands ahead
  // of the status test, so a call that arrives with a fatal status passes through it too.
  tCallLogEntry("MAPIDisableStartTrig").task("task", task);
  changeTriggers(task, status, [](tTriggerSettings& t) { t.start = tTrigger(); });
}

void MAPIDisableRefTrig(tTask* task, tStatus2& status) {
  tCallLogEntry("MAPIDisableRefTrig").task("task", task);
  changeTriggers(task, status, [](tTriggerSettings& t) {
    // The sample count is cleared along with the trigger because it belongs to the reference
    // trigger but lives outside it.
    t.reference = tTrigger();
    t.pretriggerSamples = 0;
  });
}

void MAPICfgDigEdgeStartTrig(tTask* task, const tWideString& source, tEdge edge, tStatus2& status) {
  tCallLogEntry("MAPICfgDigEdgeStartTrig").task("task", task).text("source", source).number("edge", int32_t(edge));
  // The 0 only fills the pretrigger parameter; with `reference` false, setTrigger does not store
  // it, and a count set with a reference trigger stays.
  digitalEdge(task, false, source, edge, 0, status);
}

void MAPICfgDigEdgeRefTrig(tTask* task, const tWideString& source, tEdge edge, uint32_t pretriggerSamples,
                           tStatus2& status) {
  tCallLogEntry("MAPICfgDigEdgeRefTrig").task("task", task).text("source", source).number("edge", int32_t(edge))
      .number("pretriggerSamples", pretriggerSamples);
  digitalEdge(task, true, source, edge, pretriggerSamples, status);
}

void MAPICfgAnlgEdgeStartTrig(tTask* task, const tWideString& source, tSlope slope, double level, tStatus2& status) {
  tCallLogEntry("MAPICfgAnlgEdgeStartTrig").task("task", task).text("source", source).number("slope", int32_t(slope))
      .number("level", level);
  analogEdge(task, false, source, slope, level, 0, status);
}

void MAPICfgAnlgEdgeRefTrig(tTask* task, const tWideString& source, tSlope slope, double level,
                            uint32_t pretriggerSamples, tStatus2& status) {
  tCallLogEntry("MAPICfgAnlgEdgeRefTrig").task("task", task).text("source", source).number("slope", int32_t(slope))
      .number("level", level).number("pretriggerSamples", pretriggerSamples);
  analogEdge(task, true, source, slope, level, pretriggerSamples, status);
}

void MAPICfgAnlgWindowStartTrig(tTask* task, const tWideString& source, tWindowTriggerCondition1 when,
                                double windowTop, double windowBottom, tStatus2& status) {
  tCallLogEntry("MAPICfgAnlgWindowStartTrig").task("task", task).text("source", source).number("when", int32_t(when))
      .number("windowTop", windowTop).number("windowBottom", windowBottom);
  analogWindow(task, false, source, when, windowTop, windowBottom, 0, status);
}

void MAPICfgAnlgWindowRefTrig(tTask* task, const tWideString& source, tWindowTriggerCondition1 when,
                              double windowTop, double windowBottom, uint32_t pretriggerSamples, tStatus2& status) {
  tCallLogEntry("MAPICfgAnlgWindowRefTrig").task("task", task).text("source", source).number("when", int32_t(when))
      .number("windowTop", windowTop).number("windowBottom", windowBottom)
      .number("pretriggerSamples", pretriggerSamples);
  analogWindow(task, true, source, when, windowTop, windowBottom, pretriggerSamples, status);
}

void MAPICfgAnlgMultiEdgeStartTrig(tTask* task, const tWideString& sources, const tVector<int32_t>& slopes,
                                   const tVector<double>& levels, tStatus2& status) {
  tCallLogEntry("MAPICfgAnlgMultiEdgeStartTrig").task("task", task).text("sources", sources)
      .numbers("slopes", slopes).numbers("levels", levels);
  multiEdge(task, false, sources, slopes, levels, 0, status);
}

void MAPICfgAnlgMultiEdgeRefTrig(tTask* task, const tWideString& sources, const tVector<int32_t>& slopes,
                                 const tVector<double>& levels, uint32_t pretriggerSamples, tStatus2& status) {
  tCallLogEntry("MAPICfgAnlgMultiEdgeRefTrig").task("task", task).text("sources", sources)
      .numbers("slopes", slopes).numbers("levels", levels).number("pretriggerSamples", pretriggerSamples);
  multiEdge(task, true, sources, slopes, levels, pretriggerSamples, status);
}

void MAPICfgTimeStartTrig(tTask* task, tSSTimeAbsolute time, tTimescale timescale, tStatus2& status) {
  tCallLogEntry("MAPICfgTimeStartTrig").task("task", task).number("seconds", int64_t(time.seconds))
      .number("fraction", uint64_t(time.fraction)).number("timescale", int32_t(timescale));
  // Uses setTrigger directly, as only a start trigger can have this type. The time is stored as
  // given, and checkTrigger tests the timescale but not the time.
  setTrigger(task, false, 0, status, [&](tTrigger& t) {
    t.type = kTriggerTime;
    t.time = time;
    t.timescale = timescale;
  });
}

void MAPICfgDigPatternStartTrig(tTask* task, const tVector<tWideString>& lines, const tWideString& pattern,
                                int32_t triggerWhen, tStatus2& status) {
  tCallLogEntry("MAPICfgDigPatternStartTrig").task("task", task).names("lines", lines).text("pattern", pattern)
      .number("triggerWhen", triggerWhen);
  digitalPattern(task, false, lines, pattern, triggerWhen, 0, status);
}

void MAPICfgDigPatternRefTrig(tTask* task, const tVector<tWideString>& lines, const tWideString& pattern,
                              int32_t triggerWhen, uint32_t pretriggerSamples, tStatus2& status) {
  tCallLogEntry("MAPICfgDigPatternRefTrig").task("task", task).names("lines", lines).text("pattern", pattern)
      .number("triggerWhen", triggerWhen).number("pretriggerSamples", pretriggerSamples);
  digitalPattern(task, true, lines, pattern, triggerWhen, pretriggerSamples, status);
}

}  // namespace nQZMSAI100
