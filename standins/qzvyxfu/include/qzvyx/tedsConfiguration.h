// The TEDS configuration of the physical channels: which data sheet each
// analog input's sensor is described by (qzmhwcf/teds.h, the one TEDS
// store), and the sensors' own memories.
//
// Configuring, scanning and clearing change a device's configuration
// pending: the changes stay with the device (in the order made, the last of
// a channel holding) until MAPISaveTeds writes them into the TEDS store, and
// MAPIRevertTedsChanges drops them. MAPIIsTedsConfigured answers from the
// configuration with its pending changes. Writes go into the sensor at once.
//
// Channels are one physical analog input ("Dev2/ai0"); a system is this
// one ("", ".", "localhost", "127.0.0.1"), any other kErrorRemoteTargetNotSupported.
// A bitstream is the layout of qzmhwcf/teds.h: kTedsBasicSize to
// kTedsMemorySize bytes, read by decodeTedsBasic (kErrorTedsBitstreamInvalid).
// A TEDS file holds one bitstream as its bytes: one longer than a sensor's
// memory, or one that does not decode, is refused (kErrorTedsBitstreamInvalid),
// one that cannot be read is kErrorFileNotReadable. Errors also:
// kErrorDeviceNotFound, kErrorPhysicalChannelNotFound (also a channel that
// is no analog input), kErrorTedsNotFound (no sensor where one is read or
// written). Nothing is done while the status holds an error.
#pragma once

#include <cstdint>
#include <string>

#include <qzmhwcf/qzmhwcf.h>
#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

namespace nQZVYXA100 {

// How a write puts a bitstream into a sensor's memory.
enum tWriteBasicTEDSOptions : uint32_t {
  kWriteTedsReplaceMemory = 0,  // the memory holds the bitstream alone
  kWriteTedsKeepRest = 1,       // the bitstream over the memory's start, its later bytes kept
};

}  // namespace nQZVYXA100

namespace nQZMSAI100 {

// The channel's TEDS from a file; an empty path: from its sensor.
QZVYXFU_API void MAPIConfigureTeds(const tWideString& physicalChannel, const std::string& filePath,
                                   tStatus2& status);
// The same on a configuration a caller holds (tMHWConfiguration): its system
// must be this one; a null configuration is kErrorMissingObject.
QZVYXFU_API void MAPIConfigureTeds(nQZMHWCF100::tMHWConfiguration* configuration, const tWideString& physicalChannel,
                                   const std::string& filePath, tStatus2& status);
// Writes into the channel's sensor the file's bytes when a path is given,
// else the bitstream; an option other than the two is kErrorValueNotSupported.
QZVYXFU_API void MAPIWriteToTeds(const tWideString& physicalChannel, const std::string& filePath,
                                 const nQZPAL100::tVector<uint8_t>& bitstream,
                                 nQZVYXA100::tWriteBasicTEDSOptions options, tStatus2& status);
// Configures every analog input of the device (on the system) that has a
// sensor from what its sensor holds.
QZVYXFU_API void MAPIScanForHardwareTeds(const tWideString& system, const tWideString& device, tStatus2& status);
// The channel configured without a TEDS (on the system).
QZVYXFU_API void MAPIClearTeds(const tWideString& physicalChannel, tStatus2& status);
QZVYXFU_API void MAPIClearTeds(const tWideString& system, const tWideString& physicalChannel, tStatus2& status);
// 1, and its template's identifier, when the channel is configured with a
// TEDS; else 0 (templateID unchanged).
QZVYXFU_API uint32_t MAPIIsTedsConfigured(const tWideString& system, const tWideString& physicalChannel,
                                          uint32_t& templateID, tStatus2& status);
// Drops the pending changes of the device (or of a physical channel's device).
QZVYXFU_API void MAPIRevertTedsChanges(const tWideString& device, tStatus2& status);
// Writes the pending changes of the channel's device (or of a device named
// alone) into the TEDS store.
QZVYXFU_API void MAPISaveTeds(const tWideString& system, const tWideString& physicalChannel, tStatus2& status);

}  // namespace nQZMSAI100
