// What the framework changes of a device, beside its immutable configured
// record (qzmhwcf/qzmhwcf.h): one mutable state per device, keyed by the
// device's folded name, made from the record on first use and kept for the
// life of the process (a device reset leaves it as it is). The device
// services and calibration keep what they change here too, never in a
// second table.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <qzvyx/attributes/attributeValues.h>

#include <qzmhwcf/qzmhwcf.h>
#include <qzmhwcf/teds.h>
#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// What a digital line takes at power-up: its state (a tLevel) and its pull
// selection (kLevelLow pull-down, kLevelHigh pull-up).
struct tLinePowerUp {
  int32_t state = nQZVYXA100::kLevelTristate;
  int32_t pull = nQZVYXA100::kLevelLow;
};
// What an analog output takes at power-up: a value of its output type
// (kUsageVoltage volts, kUsageCurrent amperes).
struct tOutputPowerUp {
  double value = 0.0;
  int32_t type = nQZVYXA100::kUsageVoltage;
};

// A line a value goes through: gain * value + offset.
struct tCalibrationLine {
  double gain = 1.0;
  double offset = 0.0;
};

// A device's calibration (devices/calibration.cpp): per analog input the
// constants in use and those of the last external calibration, what its
// front end adds to each input (none unless a test sets a drift), the dates
// and temperatures of the last calibrations and the password's salted digest.
struct tCalibrationState {
  bool ready = false;       // made from the record and the store
  int32_t storeError = 0;   // the store's calibration could not be read: reported at the first call
  std::vector<tCalibrationLine> constants, lastExternal, frontEnd;
  nQZMEL200::tSSTimeAbsolute selfDate, externalDate;
  double selfTemperature = 0.0, externalTemperature = 0.0;
  std::array<uint8_t, 16> salt{};
  std::array<uint8_t, 32> digest{};
  uint32_t session = 0;     // the open session's handle, 0: none
  // Fitted by external calibration: the analog outputs' lines (by output
  // number; none: unit) and the timebase's correction (a factor).
  std::map<uint32_t, tCalibrationLine> outputConstants;
  double timebaseCorrection = 1.0;
  // What each analog output's converter puts out of the value it is given
  // (by output number; none: unit), set by the testing header.
  std::map<uint32_t, tCalibrationLine> outputErrors;
};

// A change of a channel's TEDS configuration not saved yet
// (tedsConfiguration.cpp): the channel configured with a data sheet (its
// record and bytes) or without one.
struct tPendingTeds {
  tWideString physicalChannel;  // canonical
  bool configured = false;
  nQZMHWCF100::tTedsRecord record;
  std::string bitstream;
};

struct tDeviceState {
  tWideString userCalibrationText;   // Cal.UserDefinedInfo
  uint32_t accessoryConnections = 0;  // AccConnectionCount
  uint32_t legacyCompatibility = 0;   // Advanced.LegacyCompatibility, 0 or 1
  // The power-up settings (powerUpStates.cpp): lines by port * lines per
  // port + line, outputs by number; a line or output without an entry has
  // the defaults. A logic family of 0 is the configuration's first.
  std::map<uint32_t, tLinePowerUp> linePowerUp;
  std::map<uint32_t, tOutputPowerUp> outputPowerUp;
  int32_t logicFamily = 0;
  tCalibrationState calibration;
  // A switch: its topology, each relay's position and closures (in the
  // order of the record's relays), and when its relays have settled.
  tWideString topology;
  std::vector<uint8_t> relayClosed;
  std::vector<uint32_t> relayClosures;
  std::chrono::steady_clock::time_point settledAt{};
  // What the switch attributes set (namedSwitches.cpp): the settling time
  // (negative: the record's), the device's analog-bus and latching-relay
  // options, and per switch channel (by its place in the record's
  // channels) its usage and analog-bus sharing.
  double settlingTime = -1.0;
  uint32_t autoConnectAnalogBus = 0, powerDownLatchingRelays = 0;
  std::map<uint32_t, int32_t> channelUsage;
  std::map<uint32_t, uint32_t> analogBusSharing;
  // A network device: whether it is reserved.
  bool reserved = false;
  // The TEDS configuration's pending changes, in the order made.
  std::vector<tPendingTeds> pendingTeds;
};

// The time a switch's relays take to settle: the one set, else the record's.
inline double settlingTimeOf(const nQZMHWCF100::tDevice& device, const tDeviceState& state) {
  return state.settlingTime >= 0 ? state.settlingTime : device.settlingTime;
}

// Runs `use` on the device's state under the states' lock (no other lock of
// the framework is taken inside it, but for the store's, which the
// calibration reads once when it makes a device's calibration). A failed allocation of a new state
// gives kErrorOutOfMemory and runs nothing.
void useDeviceState(const nQZMHWCF100::tDevice& device, const std::function<void(tDeviceState&)>& use,
                    tStatus2& status);

// Moves the count of outputAdjustmentsVersion (writer/outputLevels.h) on:
// after a change of an output's calibration constants or error.
void outputAdjustmentsChanged();

// The temperature of the device's last external (else self-) calibration,
// as its calibration holds it (devices/calibration.cpp); false on an error.
bool calibrationTemperature(const nQZMHWCF100::tDevice& device, bool external, double& value, tStatus2& status);

// Runs `use` on the states of several devices at once (in the order given),
// under the same lock.
void useDeviceStates(const std::vector<nQZMHWCF100::tDevicePtr>& devices,
                     const std::function<void(const std::vector<tDeviceState*>&)>& use, tStatus2& status);

// The owner under which the device's routes between terminals are held in
// the route table (timing/terminalSignals.h); a reset of the device releases
// them. Null, with kErrorOutOfMemory, when the state cannot be made.
const void* deviceRouteOwner(const nQZMHWCF100::tDevice& device, tStatus2& status);
// Forgets the device's state and releases its routes (a deleted device).
void forgetDeviceState(const nQZMHWCF100::tDevice& device);

}  // namespace nQZMSAI100
