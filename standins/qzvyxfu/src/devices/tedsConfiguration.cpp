// The TEDS configuration of the physical channels (qzvyx/tedsConfiguration.h):
// pending changes in the devices' states (deviceState.h) until they are
// saved into the one TEDS store (qzmhwcf/teds.h), whose records the TEDS
// channel creations and the TEDS accessors read; sensors' memories in that
// store too.
#include <qzvyx/tedsConfiguration.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <qzmhwcf/teds.h>

#include "devices/deviceState.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/storeLocation.h"

namespace nQZMSAI100 {

namespace {

// Turns configure, clear and scan requests for analog inputs into pending changes on the channel's
// device, and applies them to the TEDS store when MAPISaveTeds is called. Queries look at the
// pending changes first and at the store second, so a caller sees its own unsaved work, and
// MAPIRevertTedsChanges drops that work with the store untouched. MAPIWriteToTeds stands apart: it
// writes a sensor's memory at once, with no pending step. Helpers return early on a status that is
// already fatal, and lookups run on a local status whose code is then raised with the channel or
// device name as context.
constexpr const char* kFile = "tedsConfiguration";

using nQZMHWCF100::tPhysicalChannel;
using nQZMHWCF100::tTedsRecord;
using nQZMHWCF100::tTedsStore;

bool localSystem(const tWideString& system, tStatus2& status) {
  if (status.isFatal()) return false;
  if (isThisSystem(system)) return true;
  tErrorReport().context(system).raise(status, kErrorRemoteTargetNotSupported, kFile, __LINE__);
  return false;
}

// The analog input of that name: false with the configuration's error, or
// kErrorPhysicalChannelNotFound for a channel of another kind.
bool analogInput(const tWideString& name, tPhysicalChannel& channel, tStatus2& status) {
  // The kind is read only after the lookup succeeded, so channel is not relied on when nothing was
  // found. The local status tells the two failures apart: a failed lookup passes on its own code,
  // while a channel that exists but is no analog input leaves it non-fatal and gives
  // kErrorPhysicalChannelNotFound.
  if (status.isFatal()) return false;
  tStatus2 local;
  if (nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(name, channel, local) &&
      channel.kind == nQZMHWCF100::kPhysicalAnalogInput)
    return true;
  tErrorReport().context(name).raise(status, local.isFatal() ? local.getCode() : kErrorPhysicalChannelNotFound, kFile,
                                     __LINE__);
  return false;
}

// A device named alone, or the device of a physical channel.
nQZMHWCF100::tDevicePtr deviceOf(const tWideString& name, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  auto& configuration = nQZMHWCF100::tHardwareConfiguration::getInstance();
  // Each lookup has its own status, so a name that is a channel does not leave the failed device
  // lookup's error with the caller. When both fail, the code raised is the one from the device
  // lookup.
  tStatus2 local;
  if (nQZMHWCF100::tDevicePtr device = configuration.findDevice(name, local)) return device;
  tPhysicalChannel channel;
  tStatus2 asChannel;
  if (configuration.findPhysicalChannel(name, channel, asChannel)) return channel.device;
  tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
  return nullptr;
}

std::string bytesOf(const nQZPAL100::tVector<uint8_t>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The bytes of a TEDS file, at most a sensor's memory.
bool readTedsFile(const std::string& path, std::string& bytes, tStatus2& status) {
  // The error_code overload reports a missing file through error instead of throwing.
  std::error_code error;
  const auto size = std::filesystem::file_size(std::filesystem::path(path), error);
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (error || !in) {
    tErrorReport().context(tWideString(path.begin(), path.end())).raise(status, kErrorFileNotReadable, kFile, __LINE__);
    return false;
  }
  // The size is checked before the read, so an oversized file is never loaded. A file of exactly
  // kTedsMemorySize bytes is accepted.
  if (size > nQZMHWCF100::kTedsMemorySize) {
    tErrorReport().context(tWideString(path.begin(), path.end())).raise(status, kErrorTedsBitstreamInvalid, kFile,
                                                                      __LINE__);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Keeps a change of the channel's configuration pending on its device.
void keepPending(const tPhysicalChannel& channel, tPendingTeds change, tStatus2& status) {
  change.physicalChannel = channel.name;
  useDeviceState(*channel.device, [&](tDeviceState& state) {
    guardAllocation(status, kFile, __LINE__, [&] {
      // Removing the channel's earlier entry first keeps at most one pending change per channel,
      // so the latest one wins: configure followed by clear leaves just the clear. Names are
      // compared with namesEqual, as the reader in MAPIIsTedsConfigured does.
      std::erase_if(state.pendingTeds, [&](const tPendingTeds& p) {
        return nQZMHWCF100::namesEqual(p.physicalChannel, channel.name);
      });
      state.pendingTeds.push_back(std::move(change));
    });
  }, status);
}

// The channel configured from a bitstream (its sensor's when `bytes` is null).
void configureFrom(const tPhysicalChannel& channel, const std::string* bytes, tStatus2& status) {
  std::string sensor;
  if (!bytes) {
    if (!tTedsStore::getInstance().readSensor(channel.name, sensor))
      return tErrorReport().context(channel.name).raise(status, kErrorTedsNotFound, kFile, __LINE__);
    // bytes now points into the local string, which outlives its uses below, so both sources share
    // the rest of the path.
    bytes = &sensor;
  }
  tPendingTeds change;
  change.configured = true;
  tStatus2 local;
  // Decoding comes before anything is kept, so a bitstream that cannot be decoded leaves the
  // channel's previous pending change in place. The entry carries both the decoded record, for
  // queries, and the raw bytes, which MAPISaveTeds writes.
  nQZMHWCF100::decodeTedsBasic(*bytes, change.record, local);
  if (local.isFatal()) return tErrorReport().context(channel.name).raise(status, local.getCode(), kFile, __LINE__);
  // The copy can run out of memory, so the status is tested before the entry is kept.
  guardAllocation(status, kFile, __LINE__, [&] { change.bitstream = *bytes; });
  if (status.isNotFatal()) keepPending(channel, std::move(change), status);
}

void configure(const tWideString& physicalChannel, const std::string& filePath, tStatus2& status) {
  tPhysicalChannel channel;
  if (!analogInput(physicalChannel, channel, status)) return;
  // An empty path selects the sensor's own memory as the source; any other path is read as a file.
  if (filePath.empty()) return configureFrom(channel, nullptr, status);
  std::string bytes;
  if (readTedsFile(filePath, bytes, status)) configureFrom(channel, &bytes, status);
}

void clear(const tWideString& physicalChannel, tStatus2& status) {
  tPhysicalChannel channel;
  // The entry is kept without setting configured, which MAPISaveTeds takes as an order to erase
  // the channel's record. Until then the store still holds it, though MAPIIsTedsConfigured already
  // answers 0.
  if (analogInput(physicalChannel, channel, status)) keepPending(channel, tPendingTeds{}, status);
}

}  // namespace

void MAPIConfigureTeds(const tWideString& physicalChannel, const std::string& filePath, tStatus2& status) {
  tCallLogEntry("MAPIConfigureTeds")
      .text("physicalChannel", physicalChannel)
      .text("filePath", tWideString(filePath.begin(), filePath.end()));
  configure(physicalChannel, filePath, status);
}

void MAPIConfigureTeds(nQZMHWCF100::tMHWConfiguration* configuration, const tWideString& physicalChannel,
                       const std::string& filePath, tStatus2& status) {
  tCallLogEntry("MAPIConfigureTeds")
      .number("configuration", uint64_t(configuration != nullptr))
      .text("physicalChannel", physicalChannel)
      .text("filePath", tWideString(filePath.begin(), filePath.end()));
  // An earlier error is left as it is, even when configuration is null; the null test must then
  // precede the call to system().
  if (status.isFatal()) return;
  if (!configuration) return tErrorReport().raise(status, kErrorMissingObject, kFile, __LINE__);
  if (localSystem(configuration->system(), status)) configure(physicalChannel, filePath, status);
}

void MAPIWriteToTeds(const tWideString& physicalChannel, const std::string& filePath,
                     const nQZPAL100::tVector<uint8_t>& bitstream, nQZVYXA100::tWriteBasicTEDSOptions options,
                     tStatus2& status) {
  // The bitstream is the default source; a non-empty filePath replaces it below.
  std::string given = bytesOf(bitstream);
  tCallLogEntry("MAPIWriteToTeds")
      .text("physicalChannel", physicalChannel)
      .text("filePath", tWideString(filePath.begin(), filePath.end()))
      .number("bitstream.size", uint64_t(bitstream.size()))
      .number("options", uint32_t(options));
  tPhysicalChannel channel;
  if (!analogInput(physicalChannel, channel, status)) return;
  if (options != nQZVYXA100::kWriteTedsReplaceMemory && options != nQZVYXA100::kWriteTedsKeepRest)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(options))
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  if (!filePath.empty() && !readTedsFile(filePath, given, status)) return;
  std::string memory;
  // The sensor must already have a memory in the store, even when the whole memory is to be
  // replaced, otherwise the write ends with kErrorTedsNotFound.
  if (!tTedsStore::getInstance().readSensor(channel.name, memory))
    return tErrorReport().context(channel.name).raise(status, kErrorTedsNotFound, kFile, __LINE__);
  // Keeping the rest means appending the old bytes past the new ones. With 128 bytes in memory and
  // 40 given, bytes 40 to 127 are added and 128 are written. When the given data is as long or
  // longer, nothing is appended.
  if (options == nQZVYXA100::kWriteTedsKeepRest && memory.size() > given.size())
    guardAllocation(status, kFile, __LINE__, [&] { given += memory.substr(given.size()); });
  // Stops the write when the append failed, since the shorter data would otherwise go to the
  // sensor without the part to be kept.
  if (status.isFatal()) return;
  tStatus2 local;
  tTedsStore::getInstance().writeSensor(channel.name, given, local);
  if (local.isFatal()) tErrorReport().context(channel.name).raise(status, local.getCode(), kFile, __LINE__);
}

void MAPIScanForHardwareTeds(const tWideString& system, const tWideString& device, tStatus2& status) {
  tCallLogEntry("MAPIScanForHardwareTeds").text("system", system).text("device", device);
  if (!localSystem(system, status)) return;
  nQZMHWCF100::tDevicePtr found = deviceOf(device, status);
  if (!found) return;
  // Channels are looked up by built names, such as Dev1/ai0 and Dev1/ai1 for a device Dev1 with
  // two inputs. One without a sensor memory is skipped without an error. The first sensor that
  // fails to decode ends the scan, and changes already kept for lower channels stay pending.
  for (uint32_t i = 0; i < found->analogInputs && status.isNotFatal(); ++i) {
    tPhysicalChannel channel;
    tStatus2 local;
    std::string memory;
    if (nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(
            found->name + u"/ai" + numberText(uint64_t(i)), channel, local) &&
        tTedsStore::getInstance().readSensor(channel.name, memory))
      configureFrom(channel, &memory, status);
  }
}

void MAPIClearTeds(const tWideString& physicalChannel, tStatus2& status) {
  tCallLogEntry("MAPIClearTeds").text("physicalChannel", physicalChannel);
  clear(physicalChannel, status);
}

void MAPIClearTeds(const tWideString& system, const tWideString& physicalChannel, tStatus2& status) {
  tCallLogEntry("MAPIClearTeds").text("system", system).text("physicalChannel", physicalChannel);
  if (localSystem(system, status)) clear(physicalChannel, status);
}

uint32_t MAPIIsTedsConfigured(const tWideString& system, const tWideString& physicalChannel, uint32_t& templateID,
                              tStatus2& status) {
  tCallLogEntry("MAPIIsTedsConfigured").text("system", system).text("physicalChannel", physicalChannel);
  tPhysicalChannel channel;
  if (!localSystem(system, status) || !analogInput(physicalChannel, channel, status)) return 0;
  // pending is separate from configured because a pending clear must also hide the stored record:
  // it gives pending true and configured false, so the store is not asked.
  bool pending = false, configured = false;
  tTedsRecord record;
  useDeviceState(*channel.device, [&](tDeviceState& state) {
    for (const tPendingTeds& p : state.pendingTeds)
      if (nQZMHWCF100::namesEqual(p.physicalChannel, channel.name))
        pending = true, configured = p.configured, record = p.record;
  }, status);
  if (status.isFatal()) return 0;
  if (!pending) configured = tTedsStore::getInstance().find(channel.name, record);
  // templateID is written only when the answer is 1; otherwise the caller's value stays as it was.
  if (configured) templateID = nQZMHWCF100::tedsTemplateId(record.kind);
  return configured ? 1 : 0;
}

void MAPIRevertTedsChanges(const tWideString& device, tStatus2& status) {
  tCallLogEntry("MAPIRevertTedsChanges").text("device", device);
  if (nQZMHWCF100::tDevicePtr found = deviceOf(device, status))
    useDeviceState(*found, [](tDeviceState& state) { state.pendingTeds.clear(); }, status);
}

void MAPISaveTeds(const tWideString& system, const tWideString& physicalChannel, tStatus2& status) {
  tCallLogEntry("MAPISaveTeds").text("system", system).text("physicalChannel", physicalChannel);
  if (!localSystem(system, status)) return;
  nQZMHWCF100::tDevicePtr found = deviceOf(physicalChannel, status);
  if (!found) return;
  std::vector<tPendingTeds> changes;
  // The swap takes the whole list inside the state access and leaves it empty, so the store is
  // written outside that access. The list is the device's: naming one channel saves the pending
  // changes of all channels on its device.
  useDeviceState(*found, [&](tDeviceState& state) { changes.swap(state.pendingTeds); }, status);
  tTedsStore& store = tTedsStore::getInstance();
  for (const tPendingTeds& change : changes) {
    if (!change.configured)
      store.erase(change.physicalChannel);
    else
      store.writeBitstream(change.physicalChannel, change.bitstream, status);
  }
}

}  // namespace nQZMSAI100
