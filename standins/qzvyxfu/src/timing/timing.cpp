// Timing and triggers: the values a task takes, checked against the devices
// of its channels.
#include <cmath>
#include <new>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/taskApi.h>
#include <qzvyx/timingAttributes.h>

#include "support/callLog.h"
#include "qzvyxfu_testing.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using nQZMDBG100::kReportKeyAttributeValue;
using nQZMDBG100::kReportKeyValue;
using nQZMHWCF100::tHardwareConfiguration;

namespace {

constexpr const char* kFile = "timing";

// The simulated signals that pace implicit and change-detection timing.
constexpr double kSimulatedSignalRate = 1000.0;

// Pairs a value of the API's enumeration with the bit that stands for it in a device's
// capabilities.
struct tTimingTypeBit {
  int32_t type;
  uint32_t bit;
};
// Both columns use the same constant names, so the namespace qualifier is what tells the API's
// value from the capability bit. The order here is also the order of the allowed values in error
// reports.
constexpr tTimingTypeBit kTimingTypes[] = {
    {kTimingSampleClock, nQZMHWCF100::kTimingSampleClock},
    {kTimingOnDemand, nQZMHWCF100::kTimingOnDemand},
    {kTimingHandshake, nQZMHWCF100::kTimingHandshake},
    {kTimingImplicit, nQZMHWCF100::kTimingImplicit},
    {kTimingChangeDetection, nQZMHWCF100::kTimingChangeDetection},
    {kTimingBurstHandshake, nQZMHWCF100::kTimingBurstHandshake},
    {kTimingPipelinedSampleClock, nQZMHWCF100::kTimingPipelinedSampleClock},
};
constexpr tTimingTypeBit kSampleModes[] = {
    {kAcquisitionFinite, nQZMHWCF100::kModeFinite},
    {kAcquisitionContinuous, nQZMHWCF100::kModeContinuous},
    {kAcquisitionHWTimedSinglePoint, nQZMHWCF100::kModeHardwareTimedSinglePoint},
};

template <size_t N>
uint32_t bitOf(const tTimingTypeBit (&table)[N], int32_t value) {
  for (const tTimingTypeBit& entry : table)
    if (entry.type == value) return entry.bit;
  // Zero means the value is not in the table. As a mask it matches no capability, so an unknown
  // value also fails the tests against a device.
  return 0;
}
template <size_t N>
std::vector<int32_t> valuesOf(const tTimingTypeBit (&table)[N], uint32_t bits) {
  std::vector<int32_t> values;
  // Passing ~0u as the bits lists the whole table, which serves reports that do not concern one
  // device.
  for (const tTimingTypeBit& entry : table)
    if (entry.bit & bits) values.push_back(entry.type);
  return values;
}

bool usesRate(int32_t type) {
  // For these types the rate comes from the settings and is checked; the others get theirs from
  // pacingRate, or have none.
  return type == kTimingSampleClock || type == kTimingPipelinedSampleClock || type == kTimingBurstHandshake;
}

void refuseEnum(uint32_t attribute, int32_t value, std::vector<int32_t> allowed, tWideText device, tStatus2& status,
                uint32_t line) {
  tErrorReport report;
  report.property(attribute).offendingValue(attribute, value).allowedValues(attribute, std::move(allowed));
  // An empty device means the value is wrong for any device, so the report names none. `line` is
  // the caller's, so that the report points at the check that failed.
  if (!device.empty()) report.context(device);
  report.raise(status, kErrorValueNotSupported, kFile, line);
}

// An enumerated argument without an attribute of its own.
void checkOneOf(int32_t value, std::initializer_list<int32_t> allowed, tStatus2& status, uint32_t line) {
  for (int32_t a : allowed)
    if (a == value) return;
  // The report carries the number alone, since there is no attribute identifier to name it by.
  tErrorReport().number(kReportKeyAttributeValue, value).raise(status, kErrorValueNotSupported, kFile, line);
}

// The lines of a change detection: canonical, on devices that detect changes.
void resolveLines(std::vector<tWideString>& lines, tStatus2& status) {
  // Ranges and ports are expanded first, so the loop below sees single lines by their canonical
  // names.
  resolveDigitalLines(lines, status);
  for (const tWideString& name : lines) {
    nQZMHWCF100::tPhysicalChannel channel;
    if (!lookUpPhysicalChannel(name, channel, status)) return;
    // Change detection is a capability of the digital input subsystem, so that one is asked
    // whatever the task's channels are. The first line on a device without it ends the search.
    if (!(channel.device->subsystems[nQZMHWCF100::kSubsystemDigitalInput].timingTypes &
          nQZMHWCF100::kTimingChangeDetection)) {
      tErrorReport()
          .context(channel.device->name)
          .property(kAttributeSampleTimingType)
          .offendingValue(kAttributeSampleTimingType, kTimingChangeDetection)
          .raise(status, kErrorTimingTypeNotSupported, kFile, __LINE__);
      return;
    }
  }
}

// A rate a clock can run at: finite and above 0.
bool rateValueValid(double rate, tStatus2& status) {
  if (status.isFatal()) return false;
  // NaN fails the comparison with 0 and infinity fails isfinite, so both are refused like zero and
  // negative rates.
  if (rate > 0 && std::isfinite(rate)) return true;
  tErrorReport().property(kAttributeSampleClockRate).number(kReportKeyValue, rate)
      .raise(status, kErrorRateOutOfRange, kFile, __LINE__);
  return false;
}

void checkRateAgainstDevice(double rate, const nQZMHWCF100::tDevice& device,
                            const nQZMHWCF100::tSubsystemCapabilities& caps, tStatus2& status) {
  // Both limits belong to the range: with 1 to 1000, the rates 1 and 1000 pass and 1000.5 is
  // refused.
  if (status.isFatal() || (rate >= caps.minimumRate && rate <= caps.maximumRate)) return;
  tErrorReport()
      .context(device.name)
      .property(kAttributeSampleClockRate)
      .number(kReportKeyValue, rate)
      .number(kReportKeyMinimum, caps.minimumRate)
      .number(kReportKeyMaximum, caps.maximumRate)
      .raise(status, kErrorRateOutOfRange, kFile, __LINE__);
}

// check(device, capabilities) once for each device subsystem the channels
// use, in channel order, until the status holds an error; a device that is
// no longer configured gives its lookup's error.
template <class F>
void forEachDeviceSubsystem(const tChannelList& channels, tStatus2& status, F&& check) {
  if (status.isFatal()) return;
  tHardwareConfiguration& hardware = tHardwareConfiguration::getInstance();
  // Pairs already checked. With channels on the analog inputs and outputs of one device, the
  // device comes up twice, once for each kind, however many channels there are.
  std::vector<std::pair<tWideString, uint32_t>> checked;
  for (const tChannel& channel : channels.channels()) {
    if (status.isFatal()) return;
    bool seen = false;
    for (const auto& [device, kind] : checked)
      seen = seen || (kind == channel.kind && nQZMHWCF100::namesEqual(device, channel.device));
    if (seen) continue;
    checked.emplace_back(channel.device, channel.kind);
    // The lookup gets a status of its own; its code is then raised again with the device's name in
    // the report.
    tStatus2 local;
    nQZMHWCF100::tDevicePtr device = hardware.findDevice(channel.device, local);
    if (!device) return tErrorReport().context(channel.device).raise(status, local.getCode(), kFile, __LINE__);
    // The channel's kind doubles as the index of its subsystem, so the limits passed on are those
    // of the subsystem the channel uses.
    check(device, device->subsystems[channel.kind]);
  }
}

}  // namespace

// Turns names, ranges and ports into single lines by canonical name, in the order given.
// Duplicates stay: a line given both by itself and through its port is listed twice.
void resolveDigitalLines(std::vector<tWideString>& lines, tStatus2& status) {
  std::vector<tWideString> names;
  for (const tWideString& given : lines) nQZMHWCF100::expandNameRange(given, names, status);
  std::vector<tWideString> resolved;
  for (const tWideString& name : names) {
    nQZMHWCF100::tPhysicalChannel channel;
    if (!lookUpPhysicalChannel(name, channel, status)) return;
    if (channel.kind == nQZMHWCF100::kPhysicalLine) {
      resolved.push_back(channel.name);
    } else if (channel.kind == nQZMHWCF100::kPhysicalPort) {
      // A port stands for all its lines: Dev1/port0 on a device with 2 lines per port becomes
      // Dev1/port0/line0 and Dev1/port0/line1.
      for (uint32_t l = 0; l < channel.device->linesPerPort; ++l)
        resolved.push_back(channel.name + u"/line" + numberText(uint64_t(l)));
    } else {
      return tErrorReport().context(name).raise(status, kErrorNotDigitalLine, kFile, __LINE__);
    }
  }
  // The caller's list changes only when everything resolved; after an error it still holds the
  // names as given.
  if (status.isNotFatal()) lines.swap(resolved);
}

// Finds a terminal by its full name, which starts with a slash, or by a short name completed with
// a device. An empty name, or one of blanks alone, counts as not found.
bool resolveTerminal(tWideText name, const tChannelList& channels, tWideString& canonical, tStatus2& status) {
  if (status.isFatal()) return false;
  name = nQZMHWCF100::trimName(name);
  tHardwareConfiguration& hardware = tHardwareConfiguration::getInstance();
  tStatus2 local;
  bool found = false;
  if (!name.empty() && name.front() == u'/') {
    found = hardware.findTerminal(name, canonical, local);
  } else if (!name.empty()) {
    std::vector<tWideString> devices = channels.devices();
    // A task without channels has no device yet, so the configured ones are tried in turn and the
    // first that has the terminal wins.
    if (devices.empty())
      for (const nQZMHWCF100::tDevicePtr& device : hardware.getDevices()) devices.push_back(device->name);
    for (const tWideString& device : devices) {
      // A miss on one device is expected here, so its error is kept out of the caller's status;
      // the report after the loop covers the case where none matched.
      tStatus2 attempt;
      if (hardware.findTerminal(u'/' + device + u'/' + tWideString(name), canonical, attempt)) {
        found = true;
        break;
      }
      // With channels, the loop ends after one device: PFI0 in a task on Dev1 is tried as
      // /Dev1/PFI0 and, if missing there, is not looked for on Dev2.
      if (channels.size()) break;  // a short name means the terminal of the task's device
    }
  }
  if (!found) tErrorReport().context(name).raise(status, kErrorTerminalNotFound, kFile, __LINE__);
  return found;
}

// Checks the settings on their own, without asking whether the task's devices support them;
// checkTimingAgainstDevices does that. Names are replaced by their canonical forms in place, so
// after an error some may be replaced and others still as given.
void checkTimingValues(tTimingSettings& timing, const tChannelList& channels, tStatus2& status) {
  if (status.isFatal()) return;
  const int32_t type = timing.timingType;
  if (!bitOf(kTimingTypes, type))
    return refuseEnum(kAttributeSampleTimingType, type, valuesOf(kTimingTypes, ~0u), {}, status, __LINE__);
  // On-demand timing takes no notice of the sample mode and count, so their values are not looked
  // at.
  if (type != kTimingOnDemand) {
    if (!bitOf(kSampleModes, timing.sampleMode))
      return refuseEnum(kAttributeSampleMode, timing.sampleMode, valuesOf(kSampleModes, ~0u), {}, status, __LINE__);
    // A single point at a time needs a clock of its own.
    if (timing.sampleMode == kAcquisitionHWTimedSinglePoint && type != kTimingSampleClock)
      return refuseEnum(kAttributeSampleMode, timing.sampleMode, {kAcquisitionFinite, kAcquisitionContinuous}, {},
                        status, __LINE__);
    // A finite acquisition needs a count to end at. A count of 0 passes with the other modes.
    if (timing.sampleMode == kAcquisitionFinite && timing.samplesPerChannel == 0)
      return tErrorReport()
          .property(kAttributeSamplesPerChannel)
          .number(kReportKeyValue, uint64_t(0))
          .raise(status, kErrorInvalidSampleCount, kFile, __LINE__);
  }
  if (usesRate(type) && !rateValueValid(timing.rate, status)) return;
  if (type == kTimingSampleClock || type == kTimingPipelinedSampleClock || type == kTimingBurstHandshake)
    checkOneOf(timing.activeEdge, {kEdgeRising, kEdgeFalling}, status, __LINE__);
  if (type == kTimingBurstHandshake) {
    checkOneOf(timing.pauseWhen, {kLevelLow, kLevelHigh}, status, __LINE__);
    checkOneOf(timing.readyForTransferActiveLevel, {kPolarityActiveHigh, kPolarityActiveLow}, status, __LINE__);
    // The pulse polarity matters only when the clock is exported. The import form leaves the
    // terminal list empty, so its untouched polarity is not checked.
    if (!timing.clockOutputTerminals.empty())
      checkOneOf(timing.pulsePolarity, {kPolarityActiveHigh, kPolarityActiveLow}, status, __LINE__);
  }
  // An empty source is left empty and not looked up, since resolveTerminal would refuse it.
  if (!timing.clockSource.empty()) {
    tWideString canonical;
    if (resolveTerminal(timing.clockSource, channels, canonical, status)) timing.clockSource = std::move(canonical);
  }
  // resolveTerminal returns false once the status holds an error, so after the first bad terminal
  // the rest keep the names they were given.
  for (tWideString& terminal : timing.clockOutputTerminals) {
    tWideString canonical;
    if (resolveTerminal(terminal, channels, canonical, status)) terminal = std::move(canonical);
  }
  if (type == kTimingChangeDetection && status.isNotFatal()) {
    resolveLines(timing.risingEdgeLines, status);
    resolveLines(timing.fallingEdgeLines, status);
    // Either list may be empty but not both, since there would be nothing to detect. There is no
    // line to name, hence the empty context.
    if (status.isNotFatal() && timing.risingEdgeLines.empty() && timing.fallingEdgeLines.empty())
      tErrorReport().context(u"").raise(status, kErrorNotDigitalLine, kFile, __LINE__);
  }
}

// Expects values that checkTimingValues accepts and compares them with each subsystem the channels
// use. Without channels there is nothing to compare, and the settings pass.
void checkTimingAgainstDevices(const tTimingSettings& timing, const tChannelList& channels, tStatus2& status) {
  const int32_t type = timing.timingType;
  forEachDeviceSubsystem(channels, status, [&](const nQZMHWCF100::tDevicePtr& device,
                                               const nQZMHWCF100::tSubsystemCapabilities& caps) {
    // The allowed values in the report are those of this subsystem, not of all devices, so the
    // caller can see what would work here.
    if (!(caps.timingTypes & bitOf(kTimingTypes, type)))
      return tErrorReport()
          .context(device->name)
          .property(kAttributeSampleTimingType)
          .offendingValue(kAttributeSampleTimingType, type)
          .allowedValues(kAttributeSampleTimingType, valuesOf(kTimingTypes, caps.timingTypes))
          .raise(status, kErrorTimingTypeNotSupported, kFile, __LINE__);
    // refuseEnum gets the device's name here, unlike in checkTimingValues, because the mode is a
    // valid one that this device lacks.
    if (type != kTimingOnDemand && !(caps.sampleModes & bitOf(kSampleModes, timing.sampleMode)))
      return refuseEnum(kAttributeSampleMode, timing.sampleMode, valuesOf(kSampleModes, caps.sampleModes), device->name,
                        status, __LINE__);
    if (usesRate(type)) checkRateAgainstDevice(timing.rate, *device, caps, status);
  });
}

void checkSampleClockRate(double rate, const tChannelList& channels, tStatus2& status) {
  // The value is tested before the devices, so zero, NaN and infinity are refused even for a task
  // without channels.
  if (!rateValueValid(rate, status)) return;
  forEachDeviceSubsystem(channels, status, [&](const nQZMHWCF100::tDevicePtr& device,
                                               const nQZMHWCF100::tSubsystemCapabilities& caps) {
    checkRateAgainstDevice(rate, *device, caps, status);
  });
}

// Gives samples per second per channel for the simulation's pace; 0 means that no clock sets it.
double pacingRate(const tTimingSettings& timing, const tChannelList& channels) {
  switch (timing.timingType) {
    case kTimingSampleClock:
    case kTimingPipelinedSampleClock:
    case kTimingBurstHandshake:
      return timing.rate;
    case kTimingHandshake: {
      // The other side hands samples over as fast as the slowest device takes them.
      double rate = 0.0;
      // Of two devices with maximum rates of 1000000 and 200000 the result is 200000. Devices that
      // cannot be found are passed over.
      tHardwareConfiguration& hardware = tHardwareConfiguration::getInstance();
      for (const tChannel& channel : channels.channels()) {
        tStatus2 local;
        if (nQZMHWCF100::tDevicePtr device = hardware.findDevice(channel.device, local)) {
          double maximum = device->subsystems[channel.kind].maximumRate;
          // A rate of 0 stands for no device seen yet, so the first maximum is taken as it is.
          if (rate == 0.0 || maximum < rate) rate = maximum;
        }
      }
      // With no channels, or none of their devices found, the maximum of default-constructed
      // capabilities stands in.
      return rate > 0 ? rate : nQZMHWCF100::tSubsystemCapabilities().maximumRate;
    }
    case kTimingImplicit:
    case kTimingChangeDetection:
      return kSimulatedSignalRate;
    default:
      // On-demand timing ends up here, as does a value outside the enumeration.
      return 0.0;
  }
}

// --- The timing functions ---

namespace {

std::vector<tWideString> toStd(const tVector<tWideString>& names) { return std::vector<tWideString>(names.begin(), names.end()); }

// Gives the task a new timing made by `fill` from the defaults.
template <class F>
void configure(tTask* task, tStatus2& status, F&& fill) {
  // Shared by the timing functions below: they differ in what `fill` sets, and the rest of the
  // sequence is the same for each.
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  // The model may be used only once this test has passed.
  if (!use) return;
  // A fresh set of defaults, not the task's present timing: whatever `fill` leaves alone goes back
  // to its default, so nothing of an earlier configuration remains in the candidate.
  tTimingSettings candidate;
  guardAllocation(status, kFile, __LINE__, [&] {
    // Copying names and lists can run out of memory, so filling and handing over both run inside
    // the guard.
    fill(candidate);
    use.model().configureTiming(std::move(candidate), status);
  });
}

// What both burst forms set.
void setBurst(tTimingSettings& t, tAcquisitionType sampleMode, uint64_t samplesPerChannel, double rate, tLevel pauseWhen,
              tPolarity readyForTransferEventActiveLevel) {
  // The clock source and edge, or the output terminals and pulse polarity, are left to the caller,
  // because they are what tells the two forms apart.
  t.timingType = kTimingBurstHandshake;
  t.sampleMode = sampleMode;
  t.samplesPerChannel = samplesPerChannel;
  t.rate = rate;
  t.pauseWhen = pauseWhen;
  t.readyForTransferActiveLevel = readyForTransferEventActiveLevel;
}

// A sample clock, plain or pipelined.
void configureSampleClock(const char* entryPoint, int32_t type, tTask* task, const tWideString& source, double rate,
                          tEdge activeEdge, tAcquisitionType sampleMode, uint64_t samplesPerChannel, tStatus2& status) {
  // This statement runs before configure tests the status, so it also runs for a call that comes
  // in with an error. The temporary entry is gone by the time the task is touched.
  tCallLogEntry(entryPoint).task("task", task).text("source", source).number("rate", rate)
      .number("activeEdge", int32_t(activeEdge)).number("sampleMode", int32_t(sampleMode))
      .number("samplesPerChannel", samplesPerChannel);
  configure(task, status, [&](tTimingSettings& t) {
    t.timingType = type;
    t.clockSource = source;
    t.rate = rate;
    t.activeEdge = activeEdge;
    t.sampleMode = sampleMode;
    t.samplesPerChannel = samplesPerChannel;
  });
}

// A timing of a sample mode and count alone: handshaking or implicit.
void configureCounted(const char* entryPoint, int32_t type, tTask* task, tAcquisitionType sampleMode,
                      uint64_t samplesPerChannel, tStatus2& status) {
  tCallLogEntry(entryPoint).task("task", task).number("sampleMode", int32_t(sampleMode))
      .number("samplesPerChannel", samplesPerChannel);
  // The rate stays at its default and is not checked for these types; pacingRate takes handshaking
  // from the devices' maximum rates and implicit timing from the simulated signal.
  configure(task, status, [&](tTimingSettings& t) {
    t.timingType = type;
    t.sampleMode = sampleMode;
    t.samplesPerChannel = samplesPerChannel;
  });
}

}  // namespace

void MAPICfgSampClkTiming(tTask* task, const tWideString& source, double rate, tEdge activeEdge,
                          tAcquisitionType sampleMode, uint64_t samplesPerChannel, tStatus2& status) {
  configureSampleClock("MAPICfgSampClkTiming", kTimingSampleClock, task, source, rate, activeEdge, sampleMode,
                       samplesPerChannel, status);
}

void MAPICfgPipelinedSampClkTiming(tTask* task, const tWideString& source, double rate, tEdge activeEdge,
                                   tAcquisitionType sampleMode, uint64_t samplesPerChannel, tStatus2& status) {
  configureSampleClock("MAPICfgPipelinedSampClkTiming", kTimingPipelinedSampleClock, task, source, rate, activeEdge,
                       sampleMode, samplesPerChannel, status);
}

void MAPICfgHandshakingTiming(tTask* task, tAcquisitionType sampleMode, uint64_t samplesPerChannel, tStatus2& status) {
  configureCounted("MAPICfgHandshakingTiming", kTimingHandshake, task, sampleMode, samplesPerChannel, status);
}

void MAPICfgImplicitTiming(tTask* task, tAcquisitionType sampleMode, uint64_t samplesPerChannel, tStatus2& status) {
  configureCounted("MAPICfgImplicitTiming", kTimingImplicit, task, sampleMode, samplesPerChannel, status);
}

void MAPICfgChangeDetectionTiming(tTask* task, const tVector<tWideString>& risingEdgeLines,
                                  const tVector<tWideString>& fallingEdgeLines, tAcquisitionType sampleMode,
                                  uint64_t samplesPerChannel, tStatus2& status) {
  tCallLogEntry("MAPICfgChangeDetectionTiming").task("task", task).names("risingEdgeLines", risingEdgeLines)
      .names("fallingEdgeLines", fallingEdgeLines).number("sampleMode", int32_t(sampleMode))
      .number("samplesPerChannel", samplesPerChannel);
  configure(task, status, [&](tTimingSettings& t) {
    t.timingType = kTimingChangeDetection;
    // The names are stored as given, ranges and ports included; checkTimingValues expands them and
    // refuses the timing if both lists come out empty.
    t.risingEdgeLines = toStd(risingEdgeLines);
    t.fallingEdgeLines = toStd(fallingEdgeLines);
    t.sampleMode = sampleMode;
    t.samplesPerChannel = samplesPerChannel;
  });
}

void MAPICfgBurstHandshakingTimingImportClock(tTask* task, tAcquisitionType sampleMode, uint64_t samplesPerChannel,
                                              double rate, const tWideString& source, tEdge activeEdge,
                                              tLevel pauseWhen, tPolarity readyForTransferEventActiveLevel,
                                              tStatus2& status) {
  tCallLogEntry("MAPICfgBurstHandshakingTimingImportClock").task("task", task).number("sampleMode", int32_t(sampleMode))
      .number("samplesPerChannel", samplesPerChannel).number("rate", rate).text("source", source)
      .number("activeEdge", int32_t(activeEdge)).number("pauseWhen", int32_t(pauseWhen))
      .number("readyForTransferEventActiveLevel", int32_t(readyForTransferEventActiveLevel));
  configure(task, status, [&](tTimingSettings& t) {
    // The output terminals stay empty in this form, which is how checkTimingValues knows not to
    // look at the pulse polarity.
    setBurst(t, sampleMode, samplesPerChannel, rate, pauseWhen, readyForTransferEventActiveLevel);
    t.clockSource = source;
    t.activeEdge = activeEdge;
  });
}

void MAPICfgBurstHandshakingTimingExportClock(tTask* task, tAcquisitionType sampleMode, uint64_t samplesPerChannel,
                                              double rate, const tVector<tWideString>& sampleClockOutputTerminals,
                                              tPolarity sampleClockPulsePolarity, tLevel pauseWhen,
                                              tPolarity readyForTransferEventActiveLevel, tStatus2& status) {
  tCallLogEntry("MAPICfgBurstHandshakingTimingExportClock").task("task", task).number("sampleMode", int32_t(sampleMode))
      .number("samplesPerChannel", samplesPerChannel).number("rate", rate)
      .names("sampleClockOutputTerminals", sampleClockOutputTerminals)
      .number("sampleClockPulsePolarity", int32_t(sampleClockPulsePolarity)).number("pauseWhen", int32_t(pauseWhen))
      .number("readyForTransferEventActiveLevel", int32_t(readyForTransferEventActiveLevel));
  configure(task, status, [&](tTimingSettings& t) {
    // The clock source and active edge keep their defaults here, yet the edge still goes through
    // the check that burst handshaking shares with the sample clocks.
    setBurst(t, sampleMode, samplesPerChannel, rate, pauseWhen, readyForTransferEventActiveLevel);
    t.clockOutputTerminals = toStd(sampleClockOutputTerminals);
    t.pulsePolarity = sampleClockPulsePolarity;
  });
}

}  // namespace nQZMSAI100

// --- Timing attributes ---

namespace nQZMSAI100 {

namespace {

// Which objects an attribute is collected from: those that follow the clock master, those that
// follow the trigger master, or both groups.
enum class tMasters { kClock, kTrigger, kBoth };

// Collects the attribute with this identifier from each timing object of the chosen group. The
// order is fixed: clock master, its followers, trigger master, its followers.
void appendTimingAttributes(tTask& task, tMasters masters, nQZMEL200::tAttributeID identifier,
                            tAttributePtrList& attributes, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  // The model has to be prepared before its timing objects are read; if that fails, the list stays
  // as it was.
  if (!use || !use.model().prepareAttributeUse(status)) return;
  auto append = [&](tAttributeOwner& owner) {
    nQZMEL200::iAttribute* attribute = owner.getAttribute(identifier);
    // push_back reports a full memory by its result, which becomes an error here. The status test
    // then keeps later objects from being added, while those already in the list remain.
    if (status.isNotFatal() && attribute && !attributes.push_back(attribute))
      setError(status, kErrorOutOfMemory, kFile, __LINE__);
  };
  // Testing for the opposite group lets kBoth pass this condition and the next one.
  if (masters != tMasters::kTrigger) {
    append(use.model().clockMaster());
    for (const auto& follower : use.model().clockFollowers()) append(*follower);
  }
  if (masters != tMasters::kClock) {
    append(use.model().triggerMaster());
    for (const auto& follower : use.model().triggerFollowers()) append(*follower);
  }
}

}  // namespace

const tDeviceNameList& emptyDeviceListW() noexcept {
  // One list for the whole process, built on the first call, so the reference stays valid after
  // the return.
  static const tDeviceNameList empty;
  return empty;
}

void getClockMasterTimingAttributePtrList(tTask& task, const tDeviceNameList&, nQZMEL200::tAttributeID identifier,
                                          tAttributePtrList& attributes, tStatus2& status) {
  // The device list is not looked at: the attributes of the whole group are given whichever
  // devices are named.
  appendTimingAttributes(task, tMasters::kClock, identifier, attributes, status);
}

void getTriggerMasterTimingAttributePtrList(tTask& task, const tDeviceNameList&, nQZMEL200::tAttributeID identifier,
                                            tAttributePtrList& attributes, tStatus2& status) {
  appendTimingAttributes(task, tMasters::kTrigger, identifier, attributes, status);
}

void getTimingAttributePtrList(tTask& task, const tDeviceNameList&, nQZMEL200::tAttributeID identifier,
                               tAttributePtrList& attributes, tStatus2& status) {
  appendTimingAttributes(task, tMasters::kBoth, identifier, attributes, status);
}

void verifyAttributes(tTask& task, tStatus2& status) {
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  // Preparing comes before verifying, as it does before attributes are collected, and a failure
  // there ends the call.
  if (!use || !use.model().prepareAttributeUse(status)) return;
  use.model().taskAttributes().verifyAttributes(status);
}

void setAttributeStateNotVerified(tTask& task, tStatus2& status) {
  // Tested ahead of the log entry, so a call that comes in with an error leaves no entry, unlike
  // the configuration functions above.
  if (status.isFatal()) return;
  tCallLogEntry("setAttributeStateNotVerified").task("task", &task);
  tTaskUse use(&task, status);
  if (use) use.model().attributesChanged(status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// Lets a test add a timing object to the task, in the trigger master's group or the clock
// master's.
nQZMSAI100::tAttributeOwner* addTimingObject(nQZMSAI100::tTask* task, bool followsTriggerMaster) {
  // This status stays inside the function, so a caller learns of a failure only through the
  // pointer; it is null when the task cannot be used.
  nQZMDBG100::tStatus2 status;
  nQZMSAI100::tTaskUse use(task, status);
  return use ? use.model().addTimingObject(followsTriggerMaster, status) : nullptr;
}

}  // namespace qzvyxTesting
