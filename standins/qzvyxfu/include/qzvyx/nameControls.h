// What the host's name controls (controls holding the name of a task, a
// global channel or a scale) ask of the store, and the flat lists of what the
// driver knows: query lists over the store's objects, the GUIDs and types of
// stored objects by name, the name lists of tasks, global channels and
// terminals, a session's configured devices and its global channels with
// their devices.
//
// Names of stored objects are compared ignoring case; a name may carry the
// store it is in ("<name>::||::URL=<location>"), else it is the default
// store's. Every function does nothing while the status holds an error.
#pragma once

#include <cstdint>
#include <vector>

#include <qzmhwcf/deviceConfiguration.h>
#include <qzpal/tSSGUID.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/storage.h>

namespace nQZMSAI100 {

using nQZPAL100::tSSGUID;

// --- Query lists ---
// A query list holds the names and GUIDs of the default store's objects of
// one storage class (kStorageClassTask, kStorageClassGlobalChannel,
// kStorageClassScale) as the store held them when the list was made, with
// the store's change number then. Lists are the framework's: the caller
// holds an opaque handle, which is checked against the live lists at every
// call (kErrorControlQueryInvalid for one that never was or was destroyed;
// handles are never used twice in a process).
class tControlObjectQueryList;

// The information a list gives of its objects (MAPIGetInfoObject...).
enum tControlObjectInfo : uint32_t {
  kControlInfoName = 0,          // Str: the object's name
  kControlInfoGUID = 1,          // GUID: the object's GUID
  kControlInfoStorageClass = 2,  // I32: the list's storage class
  kControlInfoChannelType = 3,   // I32: a global channel's type (tChannelType); lists of channels only
  kControlInfoCount = 4,         // I32: how many objects the list holds (the index is not read)
};

// With a null handle in `*query`: makes a list of the class `storageClass`
// (kErrorStorageClassNotSupported for another), sorted by name ignoring case
// when `sorted` is not 0, else in the store's order, stores its handle in
// `*query` and returns 1. With a handle: 1 when the store's change number
// is still the list's, 0 when a writer has changed the store since. 0 on an
// error; kErrorNullOutput for a null `query`.
QZVYXFU_API int32_t MAPIIsCurrentQuery(int32_t storageClass, int32_t sorted, tControlObjectQueryList** query,
                                       tStatus2& status);
// The information `info` of the list's object at `index` (from 0):
// kErrorControlQueryIndexInvalid for an index outside the list,
// kErrorAttributeNotSupported for information of another type or, for the
// channel type, a list of another class.
QZVYXFU_API void MAPIGetInfoObjectI32(const tControlObjectQueryList* query, int32_t index, uint32_t info,
                                      int32_t& value, tStatus2& status);
QZVYXFU_API void MAPIGetInfoObjectGUID(const tControlObjectQueryList* query, int32_t index, uint32_t info,
                                       tSSGUID& value, tStatus2& status);
QZVYXFU_API void MAPIGetInfoObjectStr(const tControlObjectQueryList* query, int32_t index, uint32_t info,
                                      tWideString& value, tStatus2& status);
// Ends the list; its handle is then unknown.
QZVYXFU_API void MAPIDestroyQuery(const tControlObjectQueryList* query, tStatus2& status);

// --- Stored objects by name ---
// The GUID the store keeps for the object (its "GUID" key): the class's
// not-found error naming it (kErrorTaskNotFound, kErrorStoredChannelNotFound,
// kErrorScaleNotFound) for a name the store does not hold, the empty name
// included.
QZVYXFU_API void MAPIGetTaskGUID(const tWideString& name, tSSGUID& guid, tStatus2& status);
QZVYXFU_API void MAPIGetChannelGUID(const tWideString& name, tSSGUID& guid, tStatus2& status);
QZVYXFU_API void MAPIGetScaleGUID(const tWideString& name, tSSGUID& guid, tStatus2& status);
// A global channel's type (nQZVYXA100::tChannelType: kChannelTypeAI, ...).
QZVYXFU_API void MAPIGetChannelType(const tWideString& name, int32_t& type, tStatus2& status);

// --- Name lists ---
// The names of the tasks, and of the global channels, of the store `store`
// names (a location as getSession reads it; empty: the default store):
// sorted by name ignoring case when `sorted` is not 0, else in the store's
// order. `reserved1` and `reserved2` are kept for later and not read.
QZVYXFU_API void GetTaskNames(const tWideString& store, uint32_t sorted, uint32_t reserved1, uint32_t reserved2,
                              std::vector<tWideString>& names, tStatus2& status);
QZVYXFU_API void GetGlobalChannelNames(const tWideString& store, uint32_t sorted, uint32_t reserved1,
                                       uint32_t reserved2, std::vector<tWideString>& names, tStatus2& status);
// The terminals of the configured device `device`, in the device's order:
// canonical ("/Dev1/PFI0") when `bare` is 0, else without the device part
// ("PFI0"); only those whose name without the device part holds `filter`
// (ignoring case; empty: all). kErrorDeviceNotFound naming the device for
// one that is not configured. `reserved` is not read.
QZVYXFU_API void GetTerminals(const tWideString& device, const tWideString& filter, uint32_t bare, uint32_t reserved,
                              std::vector<tWideString>& names, tStatus2& status);

}  // namespace nQZMSAI100

namespace nQZDPAI100 {

// The hardware configuration of a live session (every store is on this
// system, so each session has this system's); null with kErrorInvalidSession
// for a session that is not live.
QZVYXFU_API nQZMHWCF100::tHardwareConfiguration* getMHWConfigPtrForSession(nQZMS100::iStorageSession* session,
                                                                           nQZMSAI100::tStatus2& status);

}  // namespace nQZDPAI100

namespace nQZMS100 {

// A global channel of a store as the store holds it: its name and
// the configured name of the device its physical channel is on.
class QZVYXFU_API tGlobalChannelEntry {
 public:
  tGlobalChannelEntry(tWideString name, tWideString device) : _name(std::move(name)), _device(std::move(device)) {}
  const tWideString& getNameRef(tStatus2&) const { return _name; }
  const tWideString& getEndpointDeviceIdentifierRef(tStatus2&) const { return _device; }

 private:
  tWideString _name;
  tWideString _device;
};

// Reads the global channels of a live session's store, under the store's
// lock for each read (kErrorInvalidSession for a session that is not live).
class QZVYXFU_API tStorageSessionSpecReaderWithLock {
 public:
  tStorageSessionSpecReaderWithLock(iStorageSession* session, tStatus2& status);
  // Appends every global channel, in the store's order;
  // kErrorConfigurationSyntax naming a channel whose section cannot be read.
  void appendAllGlobalChannels(std::vector<tGlobalChannelEntry>& entries, tStatus2& status) const;

 private:
  iStorageSession* _session = nullptr;
};

}  // namespace nQZMS100
