// The framework's calibration entry points: self-calibration, the
// external-calibration sessions and their device-level steps, and the
// calibration dates and temperature of a device by its session-qualified
// name. The setup, adjustment and adjustment-point entry points of the device
// and module families are declared by qzvyx/calibrationEntryPoints.h, which
// codegen/calibrationExports.tsv makes.
//
// A session is opened on a device with its password and named by a handle
// that the framework draws at random (never 0, never one that is open); every
// step checks the handle against the open sessions (kErrorCalibrationSessionNotFound).
// What a session adjusts is staged in it: committing makes it the device's
// calibration and saves it in the default store, cancelling drops it.
#pragma once

#include <cstdint>
#include <vector>

#include <qzvyx/attributes/attributeValues.h>
#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>

namespace nQZCAL100 {

// How a session ends: its adjustments made the device's calibration, or dropped.
enum tEndCalAction : uint32_t {
  kEndCalCommit = 0,
  kEndCalCancel = 1,
};

}  // namespace nQZCAL100

namespace nQZMSAI100 {

using nQZMEL200::tSSTimeAbsolute;

QZVYXFU_API void MAPISelfCalibrate(const tWideString& device, tStatus2& status);
// Writes the new session's handle through `calHandle` (a null reference:
// kErrorNullOutput, no session).
QZVYXFU_API void MAPIInitExtCal(const tWideString& device, const tWideString& password, uint32_t* calHandle,
                                tStatus2& status);
QZVYXFU_API void MAPICloseExtCal(uint32_t calHandle, nQZCAL100::tEndCalAction action, tStatus2& status);
// As MAPICloseExtCal; an incoming error cancels the session whatever the action.
QZVYXFU_API void MAPICloseExtCal1620(uint32_t calHandle, nQZCAL100::tEndCalAction action, int32_t incomingStatus,
                                     tStatus2& status);
QZVYXFU_API void MAPIRestoreLastExternCalConst(const tWideString& device, tStatus2& status);
QZVYXFU_API void MAPIChangeExtCalPassword(const tWideString& device, const tWideString& password,
                                          const tWideString& newPassword, tStatus2& status);
QZVYXFU_API void MAPIGetCalSupported(const tWideString& device, uint32_t& supported, tStatus2& status);

// The dates of the last self- and external calibration and the temperature
// of the last external one, of a device by its session-qualified name.
QZVYXFU_API void get1862(const tWideString& name, tSSTimeAbsolute& value, tStatus2& status);
QZVYXFU_API void get1865(const tWideString& name, tSSTimeAbsolute& value, tStatus2& status);
QZVYXFU_API void set1867(const tWideString& name, double value, tStatus2& status);

}  // namespace nQZMSAI100

#include <qzvyx/calibrationEntryPoints.h>
