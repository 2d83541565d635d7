// What a device can do (its capabilities), by device name and attribute
// identifier, through typed values.
//
// The name is a session-qualified object name: the device's name, then the
// marker "::||::" and the session's text (tConfigSessionManager::
// getURLForSession); a name without the marker names a device of this
// system's default store. Unknown device: kErrorDeviceNotFound naming it.
//
// A capability's value comes from the device's configuration; one that the
// device lacks (an analog-output capability of a device without analog
// outputs) gives kErrorAttributeNotSupported, a list the device has no entries for kErrorAttributeHasNoValue. A
// set replaces the value for the life of the process, a reset returns it to
// the configuration's. As with task attributes, a get is handed a value of
// the type it wants and a set a value to store: another type than the
// capability's gives kErrorWrongClass as a bare code. Booleans and u32 lists travel as
// u32 values.
//
// Safe for concurrent callers (no task lock is needed).
#pragma once

#include <qzvyx/attributes/tValue.h>

namespace nQZMSAI100 {

QZVYXFU_API void getDeviceCapabilitiesAttribute(const tWideString& device, const tAttributeID& attributeID,
                                                tValue& value, tStatus2& status);
QZVYXFU_API void setDeviceCapabilitiesAttribute(const tWideString& device, const tAttributeID& attributeID,
                                                const tValue& value, tStatus2& status);
QZVYXFU_API void resetDeviceCapabilitiesAttribute(const tWideString& device, const tAttributeID& attributeID,
                                                  tStatus2& status);

}  // namespace nQZMSAI100
