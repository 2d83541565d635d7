// The power-up settings of digital lines and analog outputs
// (qzvyx/powerUpStates.h), kept in the devices' states (deviceState.h), and
// what a device reset makes of them (powerUpStates.h).
//
// A Set reads every channel of its lists and checks every value before it
// keeps any: one refused entry leaves the device as it was.
#include <qzvyx/powerUpStates.h>

#include <qzvyx/channelStrings.h>

#include "devices/deviceState.h"
#include "devices/powerUpStates.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/storeLocation.h"
#include "writer/outputLevels.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "powerUpStates";

using nQZMHWCF100::tDevice;
using nQZMHWCF100::tDevicePtr;
using nQZMHWCF100::tHardwareConfiguration;
using nQZMHWCF100::tPhysicalChannel;
using namespace nQZVYXA100;

// A status that is already fatal gives false without a new report, so the first error stays the
// one the caller sees. Callers can therefore use this as their only entry check.
bool localMachine(const tWideString& machine, tStatus2& status) {
  if (status.isFatal()) return false;
  if (isThisSystem(machine)) return true;
  tErrorReport().context(machine).raise(status, kErrorRemoteTargetNotSupported, kFile, __LINE__);
  return false;
}

tDevicePtr deviceNamed(const tWideString& name, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  // The lookup runs on its own status so that its code can be raised again with the requested name
  // as context. A null result comes with the error in the caller's status, so callers just return.
  tStatus2 local;
  tDevicePtr device = tHardwareConfiguration::getInstance().findDevice(name, local);
  if (!device) tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
  return device;
}

// The physical channels of one list element, each handed to `take`, which
// refuses a channel by returning false (the element is then an unknown
// channel: kErrorPhysicalChannelNotFound naming it).
template <class Take>
bool forEachPhysical(const tWideString& element, tStatus2& status, Take&& take) {
  // One element can expand to several names, and each is looked up and handed over separately.
  tVector<tWideString> names;
  parseColonSyntaxStringToVectorW(element, names, status);
  if (status.isFatal()) return false;
  for (const tWideString& name : names) {
    tPhysicalChannel physical;
    tStatus2 local;
    // The order matters: `take` runs only when the lookup has filled `physical`. The lookup's own
    // code is dropped, so an unknown channel and a refused one look the same to the caller, and
    // the error names the single expanded channel rather than the whole element.
    if (!tHardwareConfiguration::getInstance().findPhysicalChannel(name, physical, local) || !take(physical)) {
      tErrorReport().context(name).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
      // Channels taken before the refusal remain in whatever `take` filled, so the caller must
      // discard that result when the status is fatal.
      return false;
    }
  }
  return true;
}

// The callers index the values by channel position, so this must pass before their loops start.
// The report carries the number of values, not of channels.
bool equalCounts(size_t channels, size_t values, tStatus2& status) {
  if (channels == values) return true;
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(values))
      .raise(status, kErrorPowerUpCountMismatch, kFile, __LINE__);
  return false;
}

// --- Digital lines ---

uint32_t lineKey(const tDevice& device, uint32_t port, uint32_t line) { return port * device.linesPerPort + line; }

// Gives names such as "Dev1/port0/line3", both for the lists handed to callers and for the levels
// recorded on a reset.
tWideString lineName(const tDevice& device, uint32_t port, uint32_t line) {
  return device.name + u"/port" + numberText(uint64_t(port)) + u"/line" + numberText(uint64_t(line));
}

// The lines of the device that the elements name (a port stands for its
// lines), with the value of their element.
bool linesOfDevice(const tDevice& device, const tVector<tWideString>& channels, const tVector<int32_t>& values,
                   std::vector<std::pair<uint32_t, int32_t>>& lines, tStatus2& status) {
  if (!equalCounts(channels.size(), values.size(), status)) return false;
  for (size_t i = 0; i < channels.size(); ++i) {
    bool ok = forEachPhysical(channels[i], status, [&](const tPhysicalChannel& physical) {
      // A channel of another device is refused, and so ends as an unknown channel error from
      // forEachPhysical.
      if (!nQZMHWCF100::namesEqual(physical.device->name, device.name)) return false;
      if (physical.kind == nQZMHWCF100::kPhysicalLine) {
        lines.emplace_back(lineKey(device, physical.index, physical.line), values[i]);
        return true;
      }
      if (physical.kind != nQZMHWCF100::kPhysicalPort) return false;
      // A port gives its value to each of its lines: with 8 lines per port, port 1 adds the keys 8
      // to 15.
      for (uint32_t line = 0; line < device.linesPerPort; ++line)
        lines.emplace_back(lineKey(device, physical.index, line), values[i]);
      return true;
    });
    // The first bad element ends the walk; the error is already in the status.
    if (!ok) return false;
  }
  return true;
}

bool isLevel(int32_t value) { return value == kLevelLow || value == kLevelHigh || value == kLevelTristate; }
// Unlike a power-up state, a pull selection has no tristate, so that value is refused here.
bool isPull(int32_t value) { return value == kLevelLow || value == kLevelHigh; }

// Checks and keeps one setting of the lines: the state or the pull selection.
void setLines(const tWideString& machine, const tWideString& deviceName, const tVector<tWideString>& channels,
              const tVector<int32_t>& values, int32_t tLinePowerUp::*field, bool (*accepts)(int32_t),
              tStatus2& status) {
  // The machine is checked before the device, so a remote machine is reported as such even if the
  // device name is unknown too.
  if (!localMachine(machine, status)) return;
  tDevicePtr device = deviceNamed(deviceName, status);
  if (!device) return;
  std::vector<std::pair<uint32_t, int32_t>> lines;
  // The bool result can be ignored because a failure is also in the status, which the next line
  // tests.
  guardAllocation(status, kFile, __LINE__, [&] { linesOfDevice(*device, channels, values, lines, status); });
  if (status.isFatal()) return;
  // Values are checked per list element, not per expanded line, so the error names the element as
  // the caller wrote it. The matching counts proven in linesOfDevice make channels[i] valid.
  for (size_t i = 0; i < values.size(); ++i)
    if (!accepts(values[i]))
      return tErrorReport().context(channels[i]).number(nQZMDBG100::kReportKeyAttributeValue, values[i])
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // Nothing was stored up to here, so a refused list changes nothing. Lines are written in list
  // order, so a line named twice keeps its last value, and only the chosen field changes: setting
  // a pull leaves the power-up state alone.
  useDeviceState(*device, [&](tDeviceState& state) {
    for (const auto& [key, value] : lines) state.linePowerUp[key].*field = value;
  }, status);
}

void getLines(const tWideString& machine, const tWideString& deviceName, tVector<tWideString>& channels,
              tVector<int32_t>& values, int32_t tLinePowerUp::*field, tStatus2& status) {
  if (!localMachine(machine, status)) return;
  tDevicePtr device = deviceNamed(deviceName, status);
  if (!device) return;
  useDeviceState(*device, [&](tDeviceState& state) {
    guardAllocation(status, kFile, __LINE__, [&] {
      // Walks the configured ports and lines rather than the kept settings, so lines that were
      // never set are listed too, in order of port and then line.
      for (uint32_t port = 0; port < device->ports; ++port)
        for (uint32_t line = 0; line < device->linesPerPort; ++line) {
          auto kept = state.linePowerUp.find(lineKey(*device, port, line));
          // A line without an entry reads as a default tLinePowerUp, and the lookup by find adds
          // none to the state.
          const tLinePowerUp setting = kept == state.linePowerUp.end() ? tLinePowerUp{} : kept->second;
          // A failed push shows in its result, not as an exception, so it is turned into bad_alloc
          // for the surrounding guardAllocation.
          if (!channels.push_back(lineName(*device, port, line)) || !values.push_back(setting.*field))
            throw std::bad_alloc();
        }
    });
  }, status);
}

// --- Analog outputs ---

struct tOutputSetting {
  // Kept per entry because a list given without a device may name outputs of several devices.
  tDevicePtr device;
  uint32_t output = 0;
  tWideString element;  // the list element that named it, for errors
  tOutputPowerUp setting;
};

// Both ends of a range count as inside: with -10 to 10, 10 is accepted and 10.5 is not. An empty
// list accepts nothing, and NaN fails each comparison.
bool inRanges(const std::vector<nQZMHWCF100::tRange>& ranges, double value) {
  for (const nQZMHWCF100::tRange& range : ranges)
    if (value >= range.minimum && value <= range.maximum) return true;
  return false;
}

// Whether the output can take the value in the output type.
bool outputTakes(const tDevice& device, const tOutputPowerUp& setting) {
  // Each output type has its own ranges, so a device without current ranges refuses any current
  // setting. A type that is neither voltage nor current falls through to false, which makes this
  // the check of the type as well.
  if (setting.type == kUsageVoltage) return inRanges(device.analogOutputRanges, setting.value);
  if (setting.type == kUsageCurrent) return inRanges(device.analogOutputCurrentRanges, setting.value);
  return false;
}

// The analog outputs the elements name (of `only` when it is given), with
// the setting of their element.
bool outputsOf(const tDevice* only, const tVector<tWideString>& channels, const tVector<double>& values,
               const tVector<int32_t>* types, int32_t type, std::vector<tOutputSetting>& outputs, tStatus2& status) {
  if (!equalCounts(channels.size(), values.size(), status)) return false;
  // A list of types must match the channels too; without one, the single `type` applies to each
  // element.
  if (types && !equalCounts(channels.size(), types->size(), status)) return false;
  for (size_t i = 0; i < channels.size(); ++i) {
    // Built once per element, so all outputs that an element expands to share one value and type.
    const tOutputPowerUp setting{values[i], types ? (*types)[i] : type};
    bool ok = forEachPhysical(channels[i], status, [&](const tPhysicalChannel& physical) {
      if (physical.kind != nQZMHWCF100::kPhysicalAnalogOutput) return false;
      // When a device is given, outputs of other devices are refused; null lets the list span
      // devices.
      if (only && !nQZMHWCF100::namesEqual(physical.device->name, only->name)) return false;
      // Appends without clearing, so two calls can gather into one list, as the voltage and
      // current lists do. The element's text goes along because the range check happens later, in
      // keepOutputs.
      outputs.push_back({physical.device, physical.index, channels[i], setting});
      return true;
    });
    if (!ok) return false;
  }
  return true;
}

// Checks every setting, then keeps them all.
void keepOutputs(const std::vector<tOutputSetting>& outputs, tStatus2& status) {
  // The whole list is checked before the second loop stores anything, so one value out of range
  // leaves all the devices named unchanged.
  for (const tOutputSetting& output : outputs)
    if (!outputTakes(*output.device, output.setting))
      return tErrorReport().context(output.element)
          .number(nQZMDBG100::kReportKeyAttributeValue, output.setting.value)
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // Each output opens its own device's state, as the entries may belong to different devices. An
  // output listed twice keeps the later setting.
  for (const tOutputSetting& output : outputs)
    useDeviceState(*output.device, [&](tDeviceState& state) { state.outputPowerUp[output.output] = output.setting; },
                   status);
}

// The same form, such as "Dev1/ao1", serves the returned lists and the levels recorded on a reset.
tWideString outputName(const tDevice& device, uint32_t output) {
  return device.name + u"/ao" + numberText(uint64_t(output));
}

// An output that was never set reads as a default tOutputPowerUp, without adding an entry.
tOutputPowerUp outputSetting(const tDeviceState& state, uint32_t output) {
  auto kept = state.outputPowerUp.find(output);
  return kept == state.outputPowerUp.end() ? tOutputPowerUp{} : kept->second;
}

// Every output the list names, once each in list order, with its setting.
void outputsOfList(const tWideString& list, std::vector<std::pair<tPhysicalChannel, tOutputPowerUp>>& found,
                   tStatus2& status) {
  guardAllocation(status, kFile, __LINE__, [&] {
    // The result is not needed, as a refusal is in the status. `found` may then hold the outputs
    // before the refused one, so the caller must test the status before using it.
    forEachPhysical(list, status, [&](const tPhysicalChannel& physical) {
      if (physical.kind != nQZMHWCF100::kPhysicalAnalogOutput) return false;
      found.emplace_back(physical, tOutputPowerUp{});
      return true;
    });
  });
  // The first pass stores default settings as placeholders; this one replaces them with what each
  // output's own device holds.
  for (auto& entry : found) {
    const tPhysicalChannel& physical = entry.first;
    tOutputPowerUp& setting = entry.second;
    useDeviceState(*physical.device, [&](tDeviceState& state) { setting = outputSetting(state, physical.index); },
                   status);
  }
}

template <class T>
void append(tVector<T>& vector, const T& value) {
  // Throws on a failed push, so it belongs inside a guardAllocation call.
  if (!vector.push_back(value)) throw std::bad_alloc();
}

}  // namespace

void MAPISetPowerUpStatesDigital(const tWideString& device, const tVector<tWideString>& channels,
                                 const tVector<int32_t>& states, tStatus2& status) {
  // Only the overload with a machine writes a log entry, so a call through this one is logged
  // once.
  MAPISetPowerUpStatesDigital(tWideString(), device, channels, states, status);
}

void MAPISetPowerUpStatesDigital(const tWideString& machine, const tWideString& device,
                                 const tVector<tWideString>& channels, const tVector<int32_t>& states,
                                 tStatus2& status) {
  // Logged before the status is tested, so a call that does nothing because of an earlier error
  // still appears in the log.
  tCallLogEntry("MAPISetPowerUpStatesDigital").text("machine", machine).text("device", device)
      .names("channels", channels).numbers("states", states);
  if (status.isFatal()) return;
  // The member pointer and the check go together: this call touches only the `state` field and
  // accepts tristate.
  setLines(machine, device, channels, states, &tLinePowerUp::state, isLevel, status);
}

void MAPIGetPowerUpStatesDigital(const tWideString& device, tVector<tWideString>& channels, tVector<int32_t>& states,
                                 tStatus2& status) {
  MAPIGetPowerUpStatesDigital(tWideString(), device, channels, states, status);
}

void MAPIGetPowerUpStatesDigital(const tWideString& machine, const tWideString& device,
                                 tVector<tWideString>& channels, tVector<int32_t>& states, tStatus2& status) {
  tCallLogEntry("MAPIGetPowerUpStatesDigital").text("machine", machine).text("device", device);
  if (status.isFatal()) return;
  // Reads the field that the matching set writes; lines never set are listed with its default.
  getLines(machine, device, channels, states, &tLinePowerUp::state, status);
}

void MAPISetPullUpPullDownDigital(const tWideString& machine, const tWideString& device,
                                  const tVector<tWideString>& channels, const tVector<int32_t>& pulls,
                                  tStatus2& status) {
  tCallLogEntry("MAPISetPullUpPullDownDigital").text("machine", machine).text("device", device)
      .names("channels", channels).numbers("pulls", pulls);
  if (status.isFatal()) return;
  // Takes the same path as the power-up states, but writes the `pull` field and accepts only low
  // and high.
  setLines(machine, device, channels, pulls, &tLinePowerUp::pull, isPull, status);
}

void MAPIGetPullUpPullDownDigital(const tWideString& machine, const tWideString& device,
                                  tVector<tWideString>& channels, tVector<int32_t>& pulls, tStatus2& status) {
  tCallLogEntry("MAPIGetPullUpPullDownDigital").text("machine", machine).text("device", device);
  if (status.isFatal()) return;
  getLines(machine, device, channels, pulls, &tLinePowerUp::pull, status);
}

void MAPISetPowerUpStatesDigitalLogicFamily(const tWideString& machine, const tWideString& deviceName,
                                            int32_t logicFamily, tStatus2& status) {
  tCallLogEntry("MAPISetPowerUpStatesDigitalLogicFamily").text("machine", machine).text("device", deviceName)
      .number("logicFamily", logicFamily);
  if (!localMachine(machine, status)) return;
  tDevicePtr device = deviceNamed(deviceName, status);
  if (!device) return;
  bool supported = false;
  // Only a family in the device's own list is accepted, so a device that lists none refuses each
  // request.
  for (int32_t family : device->logicFamilies) supported = supported || family == logicFamily;
  if (!supported)
    return tErrorReport().context(device->name).number(nQZMDBG100::kReportKeyAttributeValue, logicFamily)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // One family is kept for the whole device, not per port or line.
  useDeviceState(*device, [&](tDeviceState& state) { state.logicFamily = logicFamily; }, status);
}

void MAPIGetPowerUpStatesDigitalLogicFamily(const tWideString& machine, const tWideString& deviceName,
                                            int32_t& logicFamily, tStatus2& status) {
  tCallLogEntry("MAPIGetPowerUpStatesDigitalLogicFamily").text("machine", machine).text("device", deviceName);
  if (!localMachine(machine, status)) return;
  tDevicePtr device = deviceNamed(deviceName, status);
  if (!device) return;
  // A device without logic families has nothing to report, and this test is also what makes
  // front() below valid.
  if (device->logicFamilies.empty())
    return tErrorReport().context(device->name).raise(status, kErrorValueNotSupported, kFile, __LINE__);
  useDeviceState(*device, [&](tDeviceState& state) {
    // Zero in the state stands for no family chosen, in which case the first one the device lists
    // is given.
    logicFamily = state.logicFamily != 0 ? state.logicFamily : device->logicFamilies.front();
  }, status);
}

void MAPISetPowerUpStatesStaticAO(const tWideString& machine, const tWideString& deviceName,
                                  const tVector<tWideString>& voltageChannels, const tVector<double>& voltageValues,
                                  const tVector<tWideString>& currentChannels, const tVector<double>& currentValues,
                                  tStatus2& status) {
  tCallLogEntry("MAPISetPowerUpStatesStaticAO").text("machine", machine).text("device", deviceName)
      .names("voltageChannels", voltageChannels).numbers("voltageValues", voltageValues)
      .names("currentChannels", currentChannels).numbers("currentValues", currentValues);
  if (!localMachine(machine, status)) return;
  tDevicePtr device = deviceNamed(deviceName, status);
  if (!device) return;
  std::vector<tOutputSetting> outputs;
  guardAllocation(status, kFile, __LINE__, [&] {
    // The current list is read only if the voltage list was accepted. Both land in one vector, so
    // an error in either keeps all settings out, and an output named in both ends with its current
    // setting because that is stored last.
    if (outputsOf(device.get(), voltageChannels, voltageValues, nullptr, kUsageVoltage, outputs, status))
      outputsOf(device.get(), currentChannels, currentValues, nullptr, kUsageCurrent, outputs, status);
  });
  if (status.isNotFatal()) keepOutputs(outputs, status);
}

void MAPIGetPowerUpStatesStaticAO(const tWideString& machine, const tWideString& deviceName,
                                  tVector<tWideString>& voltageChannels, tVector<double>& voltageValues,
                                  tVector<tWideString>& currentChannels, tVector<double>& currentValues,
                                  tStatus2& status) {
  tCallLogEntry("MAPIGetPowerUpStatesStaticAO").text("machine", machine).text("device", deviceName);
  if (!localMachine(machine, status)) return;
  tDevicePtr device = deviceNamed(deviceName, status);
  if (!device) return;
  useDeviceState(*device, [&](tDeviceState& state) {
    guardAllocation(status, kFile, __LINE__, [&] {
      // Goes over all the configured outputs, so the voltage and current lists together name each
      // output once.
      for (uint32_t output = 0; output < device->analogOutputs; ++output) {
        const tOutputPowerUp setting = outputSetting(state, output);
        // Anything that is not a current goes to the voltage lists. Name and value use the same
        // test, which keeps each pair of lists in step.
        const bool current = setting.type == kUsageCurrent;
        append(current ? currentChannels : voltageChannels, outputName(*device, output));
        append(current ? currentValues : voltageValues, setting.value);
      }
    });
  }, status);
}

void MAPISetSubsetPowerUpStatesWithOutputTypeStaticAO(const tWideString& machine,
                                                      const tVector<tWideString>& channels,
                                                      const tVector<double>& values, const tVector<int32_t>& types,
                                                      tStatus2& status) {
  tCallLogEntry("MAPISetSubsetPowerUpStatesWithOutputTypeStaticAO").text("machine", machine)
      .names("channels", channels).numbers("values", values).numbers("types", types);
  if (!localMachine(machine, status)) return;
  std::vector<tOutputSetting> outputs;
  // No device is named, so the outputs may belong to several. The 0 is not used as a type, since
  // the list of types is given.
  guardAllocation(status, kFile, __LINE__, [&] { outputsOf(nullptr, channels, values, &types, 0, outputs, status); });
  if (status.isNotFatal()) keepOutputs(outputs, status);
}

void MAPISetAnalogPowerUpStatesWithOutputType(const tWideString& machine, const tVector<tWideString>& channels,
                                              const tVector<int32_t>& types, const tVector<double>& values,
                                              tStatus2& status) {
  tCallLogEntry("MAPISetAnalogPowerUpStatesWithOutputType").text("machine", machine)
      .names("channels", channels).numbers("types", types).numbers("values", values);
  if (!localMachine(machine, status)) return;
  std::vector<tOutputSetting> outputs;
  // The same work as MAPISetSubsetPowerUpStatesWithOutputTypeStaticAO; only the order of the
  // parameters and the logged name differ.
  guardAllocation(status, kFile, __LINE__, [&] { outputsOf(nullptr, channels, values, &types, 0, outputs, status); });
  if (status.isNotFatal()) keepOutputs(outputs, status);
}

void MAPIGetSubsetPowerUpStatesWithOutputTypeStaticAO(const tWideString& machine, const tWideString& channels,
                                                      tVector<tWideString>& names, tVector<double>& values,
                                                      tVector<int32_t>& types, tStatus2& status) {
  // Types and values change places between the two signatures. The call is logged under the other
  // function's name.
  MAPIGetAnalogPowerUpStatesWithOutputType(machine, channels, names, types, values, status);
}

void MAPIGetAnalogPowerUpStatesWithOutputType(const tWideString& machine, const tWideString& channels,
                                              tVector<tWideString>& names, tVector<int32_t>& types,
                                              tVector<double>& values, tStatus2& status) {
  tCallLogEntry("MAPIGetAnalogPowerUpStatesWithOutputType").text("machine", machine).text("channels", channels);
  if (!localMachine(machine, status)) return;
  std::vector<std::pair<tPhysicalChannel, tOutputPowerUp>> found;
  outputsOfList(channels, found, status);
  // The caller's lists are filled only once the whole channel list has been resolved, so an
  // unknown channel adds nothing to them.
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (const auto& [physical, setting] : found) {
      // The name comes from the channel that was looked up, so an element that expanded to several
      // outputs yields one entry for each.
      append(names, physical.name);
      append(types, setting.type);
      append(values, setting.value);
    }
  });
}

void applyPowerUpStates(const tDevice& device, tStatus2& status) {
  // Levels are gathered here first and recorded after the device state is released from the
  // callback, so an error while gathering records none of them.
  std::vector<std::pair<tWideString, double>> levels;
  useDeviceState(device, [&](tDeviceState& state) {
    guardAllocation(status, kFile, __LINE__, [&] {
      for (uint32_t port = 0; port < device.ports; ++port)
        for (uint32_t line = 0; line < device.linesPerPort; ++line) {
          auto kept = state.linePowerUp.find(lineKey(device, port, line));
          const int32_t level = kept == state.linePowerUp.end() ? tLinePowerUp{}.state : kept->second.state;
          // A tristate line is not driven, so it gets no level and its earlier record is left
          // alone. High becomes 1 and low 0.
          if (level != kLevelTristate) levels.emplace_back(lineName(device, port, line), level == kLevelHigh ? 1 : 0);
        }
      // Outputs have no such exception: each gets a level, with the default value if it was never
      // set. The number is used as it stands, whether it is a voltage or a current.
      for (uint32_t output = 0; output < device.analogOutputs; ++output)
        levels.emplace_back(outputName(device, output), outputSetting(state, output).value);
    });
  }, status);
  if (status.isFatal()) return;
  for (const auto& [name, value] : levels) {
    // The integer field drops the fraction: an output at 2.7 records 2 there and 2.7 in the
    // floating-point fields. For lines, 0 and 1 are exact in both.
    const tLevelChange change{tLevelClock::now(), value, int64_t(value), value};
    // Recorded under the folded name, so a reader of the level must fold its channel name the same
    // way.
    tOutputLevels::instance().record(nullptr, nQZMHWCF100::foldName(name), &change, 1);
  }
}

}  // namespace nQZMSAI100
