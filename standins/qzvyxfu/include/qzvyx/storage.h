// The framework's storage sessions: the objects of a configuration store
// (tasks, global channels, scales, devices, chassis, accessories), read
// through snapshots and changed through writers.
//
// A store is one INI file per location (or the default store in memory, see
// the testing header). Every stored object is a "[<class word> <name>]"
// section with these keys beside those of its class (qzvyx/taskApi.h):
//   GUID            the object's identity, "{8-4-4-4-12}"
//   Parent          the GUID of the object it belongs to (absent: none)
//   ClassID         the GUID of its class of hardware (absent: none)
//   Simulated       0 or 1
//   Dependencies    the GUIDs of the objects it needs, "{…}, {…}"
//   Value.0x<id>    an attribute: "<type word> <value>", the type words of
//                   kStorageValueTypeWords below; texts quoted as the store
//                   quotes them, doubles to 17 digits, lists "a, b, c", a
//                   time "<seconds> <fraction>", a GUID "{…}"
// An object is illegal when its parent or a dependency is not in the store,
// invalid when its name fails the name check of saved objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <qzpal/tSSGUID.h>
#include <qzvyx/attributes/attributeValues.h>
#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/storageTokens.h>

namespace nQZVYXA100 {

using nQZPAL100::tSSGUID;
using tAttributeID = uint32_t;

enum tStorageClass : uint32_t {
  kStorageClassTask = 1,
  kStorageClassGlobalChannel = 2,
  kStorageClassScale = 3,
  kStorageClassDevice = 4,
  kStorageClassChassis = 5,
  kStorageClassAccessory = 6,
};

struct tStorageClassInfo {
  tStorageClass storageClass;
  const char16_t* word;  // the first word of its sections' titles
  bool simulatable;
};
inline constexpr tStorageClassInfo kStorageClasses[] = {
    {kStorageClassTask, u"Task", false},          {kStorageClassGlobalChannel, u"Chan", false},
    {kStorageClassScale, u"Scale", false},        {kStorageClassDevice, u"Device", true},
    {kStorageClassChassis, u"Chassis", true},     {kStorageClassAccessory, u"Accessory", false},
};
// The class's entry, or null for a value that is no storage class.
inline const tStorageClassInfo* findStorageClass(uint32_t storageClass) {
  for (const tStorageClassInfo& info : kStorageClasses)
    if (info.storageClass == storageClass) return &info;
  return nullptr;
}

// The types of stored attribute values, in the order of the store's value variant.
enum class tStorageValueType : uint32_t {
  kI32, kU32, kF64, kI64, kU64, kString,
  kI32Vector, kU32Vector, kF64Vector, kI64Vector, kU64Vector, kStringVector,
  kTime, kGUID,
};
inline constexpr const char16_t* kStorageValueTypeWords[] = {
    u"I32", u"U32", u"F64", u"I64", u"U64", u"String", u"I32[]", u"U32[]", u"F64[]", u"I64[]", u"U64[]",
    u"String[]", u"Time", u"GUID",
};

// How getMatchingObjectsInDestination matches: by GUID and else by name of
// the same class, by name only, or by GUID only.
enum tDefaultMatchSelectionContext : uint32_t {
  kMatchByGUIDThenName = 0,
  kMatchByName = 1,
  kMatchByGUID = 2,
};

}  // namespace nQZVYXA100

namespace nQZMSAI100 {
struct tStoreState;
struct tStoreCache;
}  // namespace nQZMSAI100

namespace nQZMS100 {

using nQZMSAI100::tStatus2;
using nQZMSAI100::tWideString;
using nQZPAL100::tSSGUID;
using nQZVYXA100::tAttributeID;
using nQZVYXA100::tStorageClass;
using tSSTimeAbsolute = nQZMEL200::tSSTimeAbsolute;

// A caller's open session on a store (from nQZDPAI100::getSession).
class iStorageSession {
 protected:
  iStorageSession() = default;
  ~iStorageSession() = default;
};

// The typed attribute members, one of each for every stored value type:
// the members' suffix and the value's type. Scalars are returned and set by
// value, the others copied out and set by reference.
#define QZVYX_STORED_SCALARS(X) X(I32, int32_t) X(U32, uint32_t) X(F64, double) X(I64, int64_t) X(U64, uint64_t)
#define QZVYX_STORED_COPIES(X)                                                                            \
  X(String, tWideString) X(I32Vtr, std::vector<int32_t>) X(U32Vtr, std::vector<uint32_t>)                \
  X(F64Vtr, std::vector<double>) X(I64Vtr, std::vector<int64_t>) X(U64Vtr, std::vector<uint64_t>)        \
  X(StringVtr, std::vector<tWideString>) X(Time, tSSTimeAbsolute) X(GUID, tSSGUID)

// A read operation: the store's committed state when it began, which no
// writer changes. Every member does nothing while the status holds an
// error; kErrorStoredObjectNotFound for a GUID the store does not hold.
// Lists come sorted by name (ignoring case).
class QZVYXFU_API tStorageSessionReaderWithLock {
 public:
  void appendObjectsForStorageClassSortedByName(tStorageClass storageClass, std::vector<tSSGUID>& objects,
                                                tStatus2& status) const;
  void appendObjectNamesForStorageClassSortedByName(tStorageClass storageClass, std::vector<tWideString>& names,
                                                    tStatus2& status) const;
  void getChildren(const tSSGUID& object, std::vector<tSSGUID>& children, tStatus2& status) const;
  void getDependencies(const tSSGUID& object, std::vector<tSSGUID>& dependencies, tStatus2& status) const;
  void getSupportedStorageClasses(std::vector<tStorageClass>& classes, tStatus2& status) const;
  // The object of that class and name (ignoring case); kErrorStoredObjectNotFound when none.
  void getObjectGUIDFromName(tStorageClass storageClass, const tWideString& name, tSSGUID& object,
                             tStatus2& status) const;
  tStorageClass getStorageClassForObject(const tSSGUID& object, tStatus2& status) const;
  // The name when no object of the class has it, else "<name> <n>" with the lowest n from 1 that none has.
  void getUniqueName(tStorageClass storageClass, const tWideString& name, tWideString& unique,
                     tStatus2& status) const;
  // Attributes by identifier: kErrorStoredAttributeNotFound when the object
  // has no value for it, kErrorStoredAttributeTypeMismatch when its value is
  // of another type. The scalars are 0 on an error.
#define QZVYX_SCALAR_GETTER(Suffix, Type) \
  Type getAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, tStatus2& status) const;
#define QZVYX_COPY_GETTER(Suffix, Type) \
  void getAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, Type& value, tStatus2& status) const;
  QZVYX_STORED_SCALARS(QZVYX_SCALAR_GETTER)
  QZVYX_STORED_COPIES(QZVYX_COPY_GETTER)
#undef QZVYX_SCALAR_GETTER
#undef QZVYX_COPY_GETTER
  uint32_t isSimulated(const tSSGUID& object, tStatus2& status) const;
  void getName(const tSSGUID& object, tWideString& name, tStatus2& status) const;
  void getClassIDForObject(const tSSGUID& object, tSSGUID& classID, tStatus2& status) const;
  void getParent(const tSSGUID& object, tSSGUID& parent, tStatus2& status) const;
  // 1 with the reason (kErrorStoredParentMissing, kErrorStoredDependencyMissing
  // naming the GUID) in `reason` when the object is illegal; 0 otherwise.
  uint32_t isInIllegalState(const tSSGUID& object, tStatus2& reason, tStatus2& status) const;
  // 1 with the name check's error in `reason` when the object's name is invalid.
  uint32_t isInInvalidState(const tSSGUID& object, tStatus2& reason, tStatus2& status) const;
  // The [Store] section's ChangeNumber as this operation sees it.
  uint64_t getLastChangeNumber(tStatus2& status) const;

  // Against a second store (the destination):
  // a name free in both stores, as getUniqueName chooses it;
  void getUniqueName(tStorageClass storageClass, const tWideString& name,
                     const tStorageSessionReaderWithLock& destination, tWideString& unique, tStatus2& status) const;
  // 1 when the object's parent or a dependency is in neither store by GUID
  // nor in the destination by class and name;
  uint32_t isInIllegalStateForDestination(const tSSGUID& object, const tStorageSessionReaderWithLock& destination,
                                          tStatus2& reason, tStatus2& status) const;
  // the destination's objects of the object's class that match it, best
  // first, and the best (a null GUID when none);
  void getMatchingObjectsInDestination(const tSSGUID& object, uint32_t context,
                                       const tStorageSessionReaderWithLock& destination,
                                       std::vector<tSSGUID>& matches, tSSGUID& best, tStatus2& status) const;
  // 1 when the object's class can be simulated and the destination holds no
  // object of its class and name that is not simulated;
  uint32_t isSimulatableInDestination(const tSSGUID& object, const tStorageSessionReaderWithLock& destination,
                                      tStatus2& status) const;
  // 1 with that object's GUID when another object of the destination (another GUID) has its class and name.
  uint32_t isNameInUseInDestination(const tSSGUID& object, const tStorageSessionReaderWithLock& destination,
                                    tSSGUID& other, tStatus2& status) const;

  tStorageSessionReaderWithLock(const tStorageSessionReaderWithLock&) = delete;
  tStorageSessionReaderWithLock& operator=(const tStorageSessionReaderWithLock&) = delete;

 protected:
  tStorageSessionReaderWithLock() = default;
  ~tStorageSessionReaderWithLock() = default;
  const nQZMSAI100::tStoreState* _view = nullptr;  // what this operation reads
};

// A write operation: the store's committed state when it began, with this
// writer's edits, which it reads. save merges the edits into the store's
// latest committed state (another writer's or process's saves kept) and
// writes it; a writer ended unsaved discards them. A failed save changes
// nothing and keeps the edits. One caller at a time.
class QZVYXFU_API tStorageSessionWriterWithLock : public tStorageSessionReaderWithLock {
 public:
  void save(tStatus2& status);
  // Every simulatable object whose parent is simulated becomes simulated.
  void autoSelectSimulationFlags(tStatus2& status);
#define QZVYX_SCALAR_SETTER(Suffix, Type) \
  void setAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, Type value, tStatus2& status);
#define QZVYX_COPY_SETTER(Suffix, Type) \
  void setAttribute##Suffix(const tSSGUID& object, tAttributeID attribute, const Type& value, tStatus2& status);
  QZVYX_STORED_SCALARS(QZVYX_SCALAR_SETTER)
  QZVYX_STORED_COPIES(QZVYX_COPY_SETTER)
#undef QZVYX_SCALAR_SETTER
#undef QZVYX_COPY_SETTER
  // Renames the object (the name check of saved objects). Another object of
  // its class with that name: kErrorStoredNameInUse when `replace` is 0,
  // else that object is deleted.
  void setName(const tSSGUID& object, const tWideString& name, uint32_t replace, tStatus2& status);
  // kErrorStoredObjectNotSimulatable for an object of a class that cannot be simulated.
  void setSimulation(const tSSGUID& object, uint32_t simulated, tStatus2& status);
  // Deletes the object, and with `withChildren` non-zero its children too
  // (else they stay, illegal).
  void deleteObject(const tSSGUID& object, uint32_t withChildren, tStatus2& status);

 protected:
  tStorageSessionWriterWithLock() = default;
  ~tStorageSessionWriterWithLock() = default;
};

// --- Stored hardware ---
// Devices, products, accessories and modules in a store, each an object of a
// class of the device-class catalogue (qzmhwcf/deviceClasses.h), whose class
// ID it keeps. What the host's numbers mean here:
//   the u32 of a create function: the slot of the new object among its
//     parent's children (1 to the parent class's slots), 0 for none; a
//     top-level object's slot is its place among top-level objects;
//   the resource type of getDeviceResources: kDeviceResource... below;
//   getTedsTemplateID's second output: 1 when the template comes from a
//     virtual TEDS of the store, 0 when from the sensor's own memory.
// Each create function makes, in the writer's copy, an object of the class
// `classID` names, under `parent` where it has one, at `slot`, named after
// its class's stem with the lowest number no object of its storage class has
// ("Dev1"), and returns its GUID; a null GUID on an error:
// kErrorDeviceClassNotFound
// for a class ID of no class, kErrorDeviceClassKind for a class of another
// kind, kErrorStoredObjectNotFound for a parent the store lacks,
// kErrorStoredSlotTaken for a slot another child holds or the parent lacks.
// The queries answer from the table for the object's class
// (kErrorStoredObjectNotFound for a GUID the store lacks,
// kErrorDeviceClassNotFound for an object of no class of the table).

// The stored attributes of the stored hardware.
inline constexpr tAttributeID kStoredSlotAttribute = 0x7F00;                // U32
inline constexpr tAttributeID kStoredVirtualTedsChannelsAttribute = 0x7F01;  // String[]: "ai0", ...
inline constexpr tAttributeID kStoredVirtualTedsAttribute = 0x7F02;          // String[]: the bitstreams, hex

enum tDeviceResourceType : int32_t {
  kDeviceResourceAnalogInput = 0,
  kDeviceResourceAnalogOutput = 1,
  kDeviceResourceCounter = 2,
  kDeviceResourcePower = 3,
};

namespace nStorageSessionDevice {
QZVYXFU_API tSSGUID createDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                                 tStatus2& status);
QZVYXFU_API uint32_t isWKVDigitizationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                                tStatus2& status);
QZVYXFU_API uint32_t isTedsCommunicationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                                  tStatus2& status);
QZVYXFU_API uint32_t isBROVDigitizationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                                 tStatus2& status);
QZVYXFU_API uint32_t isBROVCommunicationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                                  tStatus2& status);
// The device's resources of a type, in order; none for a type it has not.
QZVYXFU_API uint32_t getDeviceResources(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                        int32_t resourceType, std::vector<uint32_t>& resources, tStatus2& status);
}  // namespace nStorageSessionDevice

namespace nStorageSessionMultiClass {
QZVYXFU_API tSSGUID createProduct(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                                  tStatus2& status);
QZVYXFU_API tSSGUID createModuleProduct(tStorageSessionWriterWithLock& writer, const tSSGUID& parent,
                                        const tSSGUID& classID, uint32_t slot, tStatus2& status);
}  // namespace nStorageSessionMultiClass

namespace nStorageSessionAccessory {
QZVYXFU_API tSSGUID createAccessory(tStorageSessionWriterWithLock& writer, const tSSGUID& device,
                                    const tSSGUID& classID, uint32_t slot, tStatus2& status);
}  // namespace nStorageSessionAccessory

// A physical channel is named "<device>/<channel>": the device a stored
// device of that name, else a configured device; the channel one of its
// analog inputs ("ai3"). kErrorDeviceNotFound, kErrorPhysicalChannelNotFound.
namespace nStorageSessionPhysicalChannel {
// Stores the bitstream (qzmhwcf/teds.h, every byte) as the channel's virtual
// TEDS on its stored device: kErrorTedsBitstreamInvalid for one that cannot
// be read, kErrorDeviceNotFound for a device the store does not hold.
QZVYXFU_API void addVirtualTedsBitstream(tStorageSessionWriterWithLock& writer, const tWideString& physicalChannel,
                                         const std::string& bitstream, tStatus2& status);
// The template of the channel's virtual TEDS, else of its sensor's own TEDS
// (kErrorTedsNotFound for none); `fromStore` as above.
QZVYXFU_API uint32_t getTedsTemplateID(const tStorageSessionReaderWithLock& reader, const tWideString& physicalChannel,
                                       uint32_t& fromStore, tStatus2& status);
// 1 when the channel's device supports TEDS communication.
QZVYXFU_API uint32_t isChannelScannableForTeds(const tStorageSessionReaderWithLock& reader,
                                               const tWideString& physicalChannel, tStatus2& status);
}  // namespace nStorageSessionPhysicalChannel

// The links and modes the configure functions store on an object.
inline constexpr tAttributeID kStoredChassisNumberAttribute = 0x7F03;        // U32
inline constexpr tAttributeID kStoredCommunicatingDeviceAttribute = 0x7F04;  // GUID, or String: a name
inline constexpr tAttributeID kStoredCommunicationModeAttribute = 0x7F05;    // U32
inline constexpr tAttributeID kStoredDigitizingDeviceAttribute = 0x7F06;     // GUID, or String: a name
inline constexpr tAttributeID kStoredDigitizationModeAttribute = 0x7F07;     // U32
inline constexpr tAttributeID kStoredConnectedDeviceAttribute = 0x7F08;      // GUID, or String: a name
inline constexpr tAttributeID kStoredPortAttribute = 0x7F09;                 // U32: the first u32 of a link
inline constexpr tAttributeID kStoredChannelAttribute = 0x7F0A;              // U32: the second u32 of a link
inline constexpr tAttributeID kStoredConnectorAttribute = 0x7F0B;            // U32: a carrier's connector

}  // namespace nQZMS100

namespace nQZVYXA100 {
// The connector of a WKV carrier and its modules.
enum tWKVConnectorType : uint32_t {
  kWKVConnectorA = 1,
  kWKVConnectorB = 2,
};
// How a BROV chassis communicates with its device.
enum tBROVChassisCommMode : uint32_t {
  kBROVChassisCommNone = 0,
  kBROVChassisCommSerial = 1,
  kBROVChassisCommNetwork = 2,
};
// How a device digitizes a BROV module's signals.
enum tBROVModuleDigitizationMode : uint32_t {
  kBROVDigitizationNone = 0,
  kBROVDigitizationDirect = 1,
  kBROVDigitizationMultiplexed = 2,
};
}  // namespace nQZVYXA100

namespace nQZMS100 {

// Chassis, modules, carriers, cables and switch blocks. A parent GUID comes
// first, then the class ID, as in createModuleProduct; createVAMBCable's
// u32 is the cable's product number (its class), createTarnbeckDevice's and
// createTarnbeckCard's name the new object's name (empty: made from the
// class, kErrorStoredNameInUse when another device has it). A configure
// function stores its links and modes on the first object:
// kErrorStoredHardwareModeInvalid for a mode or connector of no value above,
// kErrorStoredHardwareNotSupported for a device whose class does not support
// that link, kErrorDeviceClassKind for an object of another kind.
namespace nStorageSessionTEDSInterface {
QZVYXFU_API tSSGUID createTEDSInterface(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                                        tStatus2& status);
// The interface's port `port` reads the TEDS of the device's channel `channel`.
QZVYXFU_API void configureTEDSInterfaceCommunication(tStorageSessionWriterWithLock& writer, const tSSGUID& interface_,
                                                     uint32_t port, const tSSGUID& device, uint32_t channel,
                                                     tStatus2& status);
}  // namespace nStorageSessionTEDSInterface
namespace nStorageSessionJVAK {
QZVYXFU_API tSSGUID createJVAKChassis(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                                      tStatus2& status);
QZVYXFU_API tSSGUID createDorvaneModule(tStorageSessionWriterWithLock& writer, const tSSGUID& chassis,
                                        const tSSGUID& classID, uint32_t slot, tStatus2& status);
}  // namespace nStorageSessionJVAK
namespace nStorageSessionBROV {
QZVYXFU_API tSSGUID createBROVChassis(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                                      tStatus2& status);
QZVYXFU_API tSSGUID createBROVModule(tStorageSessionWriterWithLock& writer, const tSSGUID& chassis,
                                     const tSSGUID& classID, uint32_t slot, tStatus2& status);
// The chassis (its number `chassisNumber`) talks to a device that supports
// BROV communication, in `mode`, on the device's port `port`.
QZVYXFU_API void configureBROVChassisCommunication(tStorageSessionWriterWithLock& writer, const tSSGUID& chassis,
                                                   uint32_t chassisNumber, const tSSGUID& device,
                                                   nQZVYXA100::tBROVChassisCommMode mode, uint32_t port,
                                                   tStatus2& status);
QZVYXFU_API void configureBROVModuleDigitizingDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& module,
                                                     const tSSGUID& device,
                                                     nQZVYXA100::tBROVModuleDigitizationMode mode, tStatus2& status);
QZVYXFU_API void configureBROVModuleConnectedDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& module,
                                                    const tSSGUID& device, tStatus2& status);
}  // namespace nStorageSessionBROV
namespace nStorageSessionWKV {
QZVYXFU_API tSSGUID createWKVCarrier(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                                     tStatus2& status);
QZVYXFU_API tSSGUID createWKVModule(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier,
                                    const tSSGUID& classID, uint32_t slot, tStatus2& status);
// The carrier's device (one that supports WKV digitization) on `connector`.
QZVYXFU_API void configureWKVCarrierConnectedDev(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier,
                                                 const tSSGUID& device, uint32_t connector, tStatus2& status);
// A module of the class of that product name into the carrier at `slot`.
QZVYXFU_API void addWKVModule(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier,
                              const tWideString& productName, uint32_t slot, tStatus2& status);
// The product names of the WKV modules of a connector, in the table's order.
QZVYXFU_API void getSupportedWKVModules(const tStorageSessionReaderWithLock& reader,
                                        nQZVYXA100::tWKVConnectorType connector, std::vector<tWideString>& modules,
                                        tStatus2& status);
QZVYXFU_API void getWKVModuleAISupportCapabilities(const tStorageSessionReaderWithLock& reader,
                                                   const tWideString& productName, uint32_t& first, uint32_t& second,
                                                   uint32_t& third, tStatus2& status);
// 1 when the draw of the carrier's modules and `extraDraw` (mW) exceeds
// the budget of its PSU57 power modules (0 without any: nothing to overload).
QZVYXFU_API uint32_t isWKVPSU57PowerModuleOverloaded(const tStorageSessionReaderWithLock& reader,
                                                     const tSSGUID& carrier, uint32_t extraDraw, tStatus2& status);
// A dual-stage module at `slot` needs the next slot free and in the carrier:
// kErrorWKVDualStageSlot otherwise.
QZVYXFU_API void verifyWKVDualStageSlotConfiguration(const tStorageSessionReaderWithLock& reader,
                                                     const tSSGUID& carrier, uint32_t slot, tStatus2& status);
// The whole carrier: every dual-stage rule and the power budget.
// `failedSlot` 0 when sound, else the first slot that breaks a rule (with
// kErrorWKVDualStageSlot), or the carrier's slot count + 1 for an overload
// (kErrorWKVConfigurationInvalid).
QZVYXFU_API void verifyWKVConfiguration(const tStorageSessionReaderWithLock& reader, const tSSGUID& carrier,
                                        uint32_t& failedSlot, tStatus2& status);
}  // namespace nStorageSessionWKV
namespace nStorageSessionVAMBCable {
QZVYXFU_API tSSGUID createVAMBCable(tStorageSessionWriterWithLock& writer, uint32_t productNumber, tStatus2& status);
}  // namespace nStorageSessionVAMBCable
namespace nStorageSessionTarnbeck {
QZVYXFU_API tSSGUID createTarnbeckCarrier(tStorageSessionWriterWithLock& writer, const tSSGUID& classID,
                                          uint32_t slot, tStatus2& status);
QZVYXFU_API tSSGUID createTarnbeckDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier,
                                         const tSSGUID& classID, const tWideString& name, tStatus2& status);
// A card in the device at `slot`, connected to `connected` (null: none).
QZVYXFU_API tSSGUID createTarnbeckCard(tStorageSessionWriterWithLock& writer, const tSSGUID& device,
                                       const tSSGUID& classID, uint32_t slot, const tSSGUID& connected,
                                       const tWideString& name, tStatus2& status);
}  // namespace nStorageSessionTarnbeck

// --- Configuration-interface sessions ---
// An editor's copy of a store: an in-memory store (its URL
// "127.0.0.1:MEMORYSTORAGE=<name>", which getSession opens too) holding the
// source store's objects under GUIDs of its own, edited through an ordinary
// writer and saved into the source per object or whole, or reverted. Each
// object of one store that came from, or was saved into, the other has its
// match there.
enum tConfigUIStorageSessionURLType : uint32_t {
  kConfigUIURLSource = 0,    // the URL the session was opened on
  kConfigUIURLInMemory = 1,  // the in-memory store's
};

class QZVYXFU_API tConfigUIStorageSessionAccessor {
 public:
  // Opens the source store at `url` and copies it into a new in-memory
  // store; issues a session token for the source store and a writer token
  // for a writer of the in-memory store (the errors of getSession, and the
  // token managers' codes). `options` is kept; no value is refused.
  tConfigUIStorageSessionAccessor(const tWideString& url, uint32_t options, tStatus2& status);
  // Withdraws the two tokens first (waiting for an export that uses them,
  // which holds their manager's mutex), then ends the writer and the sessions.
  virtual ~tConfigUIStorageSessionAccessor();
  tConfigUIStorageSessionAccessor(const tConfigUIStorageSessionAccessor&) = delete;
  tConfigUIStorageSessionAccessor& operator=(const tConfigUIStorageSessionAccessor&) = delete;

  uint32_t getInMemoryStorageSessionWriterToken(tStatus2& status) const;
  uint32_t getSourceStorageSessionToken(tStatus2& status) const;
  // The in-memory writer's edits are kept in the in-memory store first; then
  // the object (an in-memory GUID) and its children are written into the
  // source, and `sourceObject` is its GUID there (a new one for an object
  // the source has not had). kErrorStoredObjectNotFound for an object the
  // in-memory store lacks, kErrorStoredParentMissing for one whose parent
  // has no match in the source.
  void saveObject(const tSSGUID& object, tSSGUID& sourceObject, tStatus2& status);
  // Every object into the source; a source object whose match was deleted
  // in memory is deleted there.
  void saveAll(tStatus2& status);
  // The in-memory store made again from the source (objects that had a
  // match keep their in-memory GUID); the writer's unsaved edits are dropped.
  void revert(tStatus2& status);
  // The in-memory object of a source object; kErrorStoredObjectNotFound for none.
  tSSGUID getMatchingObjectGUIDFromInMemoryStorage(const tSSGUID& sourceObject, tStatus2& status) const;
  // The source object of an in-memory object, `inSource` 1; a null GUID
  // and `inSource` 0 for an object not saved yet; kErrorStoredObjectNotFound
  // for a GUID of neither.
  tSSGUID getMatchingObjectGUIDFromSourceStorage(const tSSGUID& object, uint32_t& inSource, tStatus2& status) const;
  // kErrorValueNotSupported for a type of neither.
  void getURL(tConfigUIStorageSessionURLType type, tWideString& url, tStatus2& status) const;
  // For each physical channel of the list ("Dev2/ai0, Dev2/ai1"): the
  // source's virtual TEDS of the channel becomes the in-memory device's
  // (none in the source: none in memory), through the in-memory writer.
  void updateHardwareTedsInfo(tWideString& physicalChannels, tStatus2& status);
  // A new object in memory, through the in-memory writer: of the class
  // `classID` of the device-class catalogue (its kind any), under `parent`
  // (null: top-level) at `slot` (0: none), simulated when `simulated` is
  // not 0 and its class can be; `storageClass` must be its class's
  // (kErrorDeviceClassKind otherwise).
  tSSGUID createNewObjectForInMemoryStorage(const tSSGUID& parent, const tSSGUID& classID, tStorageClass storageClass,
                                            uint32_t slot, uint32_t simulated, tStatus2& status);
  // Deletes a source object (a source GUID) and its children from the
  // source store at once; their in-memory objects lose their matches.
  void deleteObjectFromSourceStorage(const tSSGUID& sourceObject, tStatus2& status);

 private:
  struct tImpl;
  tImpl* _impl = nullptr;
};

using tSessionTokenManager = tStorageTokenManager<iStorageSession*, 0xCC000000, 0xCCFFFFFE, 0xCCFFFFFF>;
using tSessionWriterTokenManager =
    tStorageTokenManager<tStorageSessionWriterWithLock*, 0xCCCC0000, 0xCCCCFFFE, 0xCCCCFFFF>;
using tConfigUISessionTokenManager =
    tStorageTokenManager<tConfigUIStorageSessionAccessor*, 0xC0000000, 0xCFFFFFFE, 0xCFFFFFFF>;

// The process's three managers: each counts from its first token with a
// ring of 16, its null value null.
namespace nStorageTokenManagers {
QZVYXFU_API tSessionTokenManager* getSessionTokenManager();
QZVYXFU_API tSessionWriterTokenManager* getSessionWriterTokenManager();
QZVYXFU_API tConfigUISessionTokenManager* getConfigUISessionTokenManager();
}  // namespace nStorageTokenManagers

}  // namespace nQZMS100

namespace nQZDPAI100 {

using nQZMSAI100::tStatus2;
using nQZMSAI100::tWideString;

// A session on the store the URL names (as the task functions read a
// location: "127.0.0.1:INIFILESTORAGE=<path>", a path, or "" for the default
// store); null on an error: kErrorRemoteTargetNotSupported for another system,
// kErrorConfigurationSyntax naming the line for a store that cannot be read.
QZVYXFU_API nQZMS100::iStorageSession* getSession(const tWideString& url, tStatus2& status);
// Ends the session (kErrorInvalidSession for one that is not live). Its
// writers stay usable.
QZVYXFU_API void releaseSession(nQZMS100::iStorageSession* session, tStatus2& status);
// Each gives a live operation or null; the end functions refuse an
// operation that is not live (kErrorInvalidSession).
QZVYXFU_API nQZMS100::tStorageSessionReaderWithLock* beginReadOperation(nQZMS100::iStorageSession* session,
                                                                        tStatus2& status);
QZVYXFU_API void endReadOperation(nQZMS100::tStorageSessionReaderWithLock* reader, tStatus2& status);
QZVYXFU_API nQZMS100::tStorageSessionWriterWithLock* beginWriteOperation(nQZMS100::iStorageSession* session,
                                                                         tStatus2& status);
QZVYXFU_API void endWriteOperation(nQZMS100::tStorageSessionWriterWithLock* writer, tStatus2& status);

}  // namespace nQZDPAI100

// Devices saved in the default store load: a stored object of the device
// class whose class is the catalogue's becomes a configured simulated
// device of that class (its name and GUID) once the store has held it for
// kStoredDeviceLoadTime, and leaves the configuration when the store no
// longer holds it.
namespace nQZDCL100::nDeviceAccessor {
inline constexpr uint32_t kStoredDeviceLoadTime = 50;  // ms
// Returns once the device of the store at `url` is loaded; blocks no other
// caller of the store meanwhile. kErrorStoredObjectNotFound at once for a
// GUID of no device of the store, kErrorDeviceNameInUse for a device whose
// name another configured device has, kErrorDeviceLoadTimedOut after
// `timeout` ms (a device of a store other than the default never loads).
QZVYXFU_API void waitForDeviceToLoad(const nQZMS100::tURL& url, const nQZPAL100::tSSGUID& device, uint32_t timeout,
                                     nQZMSAI100::tStatus2& status);
}  // namespace nQZDCL100::nDeviceAccessor

namespace nQZMSAI100 {

// Hardware invoke: BROV chassis and modules added to and deleted from the
// default store by name, each saved at once. Names of chassis and modules
// are stored objects' names (ignoring case); a product name is a class's of
// the device-class catalogue (kErrorDeviceClassNotFound otherwise); a device
// name may be empty (no link). A chassis deleted takes its modules along.
// kErrorStoredNameInUse for a chassis or module name another object has,
// kErrorStoredObjectNotFound for a chassis or slot that holds nothing.
QZVYXFU_API void MAPIHardwareInvokeAddBROVChassis(const tWideString& chassisName, const tWideString& productName,
                                                  uint32_t chassisNumber, const tWideString& communicatingDevice,
                                                  int32_t communicationMode, tStatus2& status);
QZVYXFU_API void MAPIHardwareInvokeDeleteBROVChassis(const tWideString& chassisName, tStatus2& status);
QZVYXFU_API void MAPIHardwareInvokeAddBROVModule(const tWideString& chassisName, const tWideString& moduleName,
                                                 uint32_t slot, const tWideString& productName,
                                                 const tWideString& digitizingDevice, int32_t digitizationMode,
                                                 tWideString connectedDevice, tStatus2& status);
QZVYXFU_API void MAPIHardwareInvokeDeleteBROVModule(const tWideString& chassisName, uint32_t slot, tStatus2& status);

}  // namespace nQZMSAI100
