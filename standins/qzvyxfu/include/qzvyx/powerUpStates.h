// The settings a device's digital lines and analog outputs take at power-up
// (and at a device reset): per line a state (tLevel low, high or tristate)
// and a pull selection (kLevelLow pull-down, kLevelHigh pull-up), per device
// a logic family among those its configuration lists (DIO.LogicFamilies),
// per analog output a value and an output type (kUsageVoltage or
// kUsageCurrent, in the device's AO.Ranges or AO.CurrentRanges).
//
// They are kept in the device's state, so they survive a device reset,
// which puts the lines and outputs into them.
//
// Channels are lists (ranges expanded); element i of the channels goes with
// element i of the values (and of the types). Every Set checks all it is
// given before it keeps any of it; empty vectors set nothing. Errors:
// kErrorRemoteTargetNotSupported for a machine other than this one ("", ".",
// "localhost", "127.0.0.1"), kErrorDeviceNotFound, kErrorPhysicalChannelNotFound
// (also a channel of another device or kind), kErrorPowerUpCountMismatch
// for arrays of unequal lengths, kErrorValueNotSupported for a value a line
// or output cannot take. A Get answers every line (or output) of the device
// in order; nothing is done while the status holds an error.
#pragma once

#include <qzvyx/taskApi.h>

namespace nQZMSAI100 {

QZVYXFU_API void MAPISetPowerUpStatesDigital(const tWideString& device, const tVector<tWideString>& channels,
                                             const tVector<int32_t>& states, tStatus2& status);
QZVYXFU_API void MAPISetPowerUpStatesDigital(const tWideString& machine, const tWideString& device,
                                             const tVector<tWideString>& channels, const tVector<int32_t>& states,
                                             tStatus2& status);
QZVYXFU_API void MAPIGetPowerUpStatesDigital(const tWideString& device, tVector<tWideString>& channels,
                                             tVector<int32_t>& states, tStatus2& status);
QZVYXFU_API void MAPIGetPowerUpStatesDigital(const tWideString& machine, const tWideString& device,
                                             tVector<tWideString>& channels, tVector<int32_t>& states,
                                             tStatus2& status);
QZVYXFU_API void MAPISetPullUpPullDownDigital(const tWideString& machine, const tWideString& device,
                                              const tVector<tWideString>& channels, const tVector<int32_t>& pulls,
                                              tStatus2& status);
QZVYXFU_API void MAPIGetPullUpPullDownDigital(const tWideString& machine, const tWideString& device,
                                              tVector<tWideString>& channels, tVector<int32_t>& pulls,
                                              tStatus2& status);
QZVYXFU_API void MAPISetPowerUpStatesDigitalLogicFamily(const tWideString& machine, const tWideString& device,
                                                        int32_t logicFamily, tStatus2& status);
QZVYXFU_API void MAPIGetPowerUpStatesDigitalLogicFamily(const tWideString& machine, const tWideString& device,
                                                        int32_t& logicFamily, tStatus2& status);

// The outputs of one device, voltage and current outputs apart.
QZVYXFU_API void MAPISetPowerUpStatesStaticAO(const tWideString& machine, const tWideString& device,
                                              const tVector<tWideString>& voltageChannels,
                                              const tVector<double>& voltageValues,
                                              const tVector<tWideString>& currentChannels,
                                              const tVector<double>& currentValues, tStatus2& status);
QZVYXFU_API void MAPIGetPowerUpStatesStaticAO(const tWideString& machine, const tWideString& device,
                                              tVector<tWideString>& voltageChannels, tVector<double>& voltageValues,
                                              tVector<tWideString>& currentChannels, tVector<double>& currentValues,
                                              tStatus2& status);
// Outputs by name with a value and an output type each; the Gets answer the
// outputs of a list.
QZVYXFU_API void MAPISetSubsetPowerUpStatesWithOutputTypeStaticAO(const tWideString& machine,
                                                                  const tVector<tWideString>& channels,
                                                                  const tVector<double>& values,
                                                                  const tVector<int32_t>& types, tStatus2& status);
QZVYXFU_API void MAPIGetSubsetPowerUpStatesWithOutputTypeStaticAO(const tWideString& machine,
                                                                  const tWideString& channels,
                                                                  tVector<tWideString>& names, tVector<double>& values,
                                                                  tVector<int32_t>& types, tStatus2& status);
QZVYXFU_API void MAPISetAnalogPowerUpStatesWithOutputType(const tWideString& machine,
                                                          const tVector<tWideString>& channels,
                                                          const tVector<int32_t>& types,
                                                          const tVector<double>& values, tStatus2& status);
QZVYXFU_API void MAPIGetAnalogPowerUpStatesWithOutputType(const tWideString& machine, const tWideString& channels,
                                                          tVector<tWideString>& names, tVector<int32_t>& types,
                                                          tVector<double>& values, tStatus2& status);

}  // namespace nQZMSAI100
