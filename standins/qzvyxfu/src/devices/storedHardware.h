// The stored hardware: objects of the device-class catalogue in a store,
// made by the create functions of qzvyx/storage.h and answered from their
// class's row.
#pragma once

#include <functional>

#include <qzmhwcf/deviceClasses.h>

#include "tasks/storageSessions.h"

namespace nQZMSAI100 {

// The class of a stored object (its class ID's row): null, with
// kErrorStoredObjectNotFound or kErrorDeviceClassNotFound, when it has none.
const nQZMHWCF100::tDeviceClass* storedObjectClass(const tStoreState& state, const tSSGUID& object,
                                                   tStatus2& status);

// Creates an object of the class `classID` names, of `kind`, under `parent`
// (null: top-level) at `slot` (0: none) in the writer's copy; its GUID, or a
// null GUID on an error.
tSSGUID createStoredHardware(nQZMS100::tStorageSessionWriterWithLock& writer, nQZMHWCF100::tDeviceClassKind kind,
                             const tSSGUID& parent, const tSSGUID& classID, uint32_t slot, tStatus2& status);

// Whether a create function made a device of that GUID in a writer's copy
// (saved or not) in this process.
bool isCreatedDevice(const tSSGUID& device);
// A device that was saved and is gone from the store again: no longer waited for.
void forgetCreatedDevice(const tSSGUID& device);

// Runs `work` on a writer of the store at `url` ("" the default store) and
// saves it (nothing is saved when `work` leaves an error).
void writeStoreAt(const tWideString& url,
                  const std::function<void(nQZMS100::tStorageSessionWriterWithLock&, tStatus2&)>& work,
                  tStatus2& status);

}  // namespace nQZMSAI100
