// The switch attributes of the per-attribute entry points by name
// (qzvyx/namedAccessorsApi.h, codegen/namedAccessorsSwitch.tsv): a switch
// channel's ("Switch1/ch0") usage, analog-bus sharing, limits, wire mode,
// bandwidth and impedance, and a switch device's settling, options, relays,
// channels, rows, columns, topology and temperature, from its configured
// record and its state (deviceState.h), where sets hold for the process.
#pragma once

#include <cstdint>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// A channel of a switch: kErrorDeviceNotFound, kErrorNotASwitch,
// kErrorPhysicalChannelNotFound naming it; an identifier of no channel
// attribute kErrorAttributeNotSupported.
void namedSwitchChannelGet(uint32_t identifier, const tWideString& name, int32_t& value, tStatus2& status);
void namedSwitchChannelGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status);
void namedSwitchChannelGet(uint32_t identifier, const tWideString& name, double& value, tStatus2& status);
void namedSwitchChannelSet(uint32_t identifier, const tWideString& name, int32_t value, tStatus2& status);
void namedSwitchChannelSet(uint32_t identifier, const tWideString& name, uint32_t value, tStatus2& status);

// A switch device's attribute: false for an identifier that is none of them
// (the caller answers it); kErrorAttributeNotSupported for a device that is
// no switch; a negative settling time kErrorValueNotSupported.
bool switchDeviceGet(const nQZMHWCF100::tDevice& device, uint32_t identifier, uint32_t& value, tStatus2& status);
bool switchDeviceGet(const nQZMHWCF100::tDevice& device, uint32_t identifier, double& value, tStatus2& status);
bool switchDeviceGet(const nQZMHWCF100::tDevice& device, uint32_t identifier, tWideString& value, tStatus2& status);
bool switchDeviceSet(const nQZMHWCF100::tDevice& device, uint32_t identifier, uint32_t value, tStatus2& status);
bool switchDeviceSet(const nQZMHWCF100::tDevice& device, uint32_t identifier, double value, tStatus2& status);

}  // namespace nQZMSAI100
