/*
 * Creates, links and checks hardware objects in a storage session and answers questions about them
 * from the table of device classes. The create functions share one path: createStoredHardware
 * resolves the class, tests its kind and adds the object to the writer's copy through editStore,
 * once checkPlace has passed the parent and slot. The configure functions go through storeLink,
 * which runs a check and sets attributes within one edit. Device queries find the object's class
 * and return a field of it. The hardware invoke functions get their writer from writeStoreAt,
 * which also saves.
 */
#include "devices/storedHardware.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>

#include <qzmhwcf/teds.h>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

using namespace nQZVYXA100;
using nQZMHWCF100::findDeviceClassByGuid;
using nQZMHWCF100::tDeviceClass;
using nQZMHWCF100::tDeviceClassKind;

namespace {

constexpr const char* kFile = "storedHardware";

// Widening character by character is enough, because to_string yields plain ASCII digits.
tWideString integerWideText(uint32_t n) {
  const std::string text = std::to_string(n);
  return tWideString(text.begin(), text.end());
}

const tDeviceClass* classOfId(const tSSGUID& classID) { return findDeviceClassByGuid(storedGuidText(classID)); }

// The lowest "<stem><n>" from 1 that no object of the storage class has.
tWideString newObjectName(const tStoreState& state, const tDeviceClass& deviceClass) {
  // Counting starts at 1 each time, so a gap left by a deleted object is filled: with 1 and 3
  // taken, 2 is returned. Names are compared within the class's storage class alone, so objects of
  // two storage classes may share a name.
  for (uint32_t n = 1;; ++n) {
    tWideString candidate = deviceClass.nameStem + integerWideText(n);
    if (!state.findByName(tStorageClass(deviceClass.storageClass), candidate)) return candidate;
  }
}

uint32_t slotOf(const tStoredObject& object) {
  // A missing attribute and one of another type both read as 0, the value for no slot;
  // createStoredHardware stores no attribute for slot 0.
  auto found = object.attributes.find(nQZMS100::kStoredSlotAttribute);
  const uint32_t* slot = found == object.attributes.end() ? nullptr : std::get_if<uint32_t>(&found->second);
  return slot ? *slot : 0;
}

// The parent must be in the store, and the slot within its class's slots
// and free among its children (among the top-level objects without one).
void checkPlace(const tStoreState& state, const tSSGUID& parent, uint32_t slot, tStatus2& status) {
  const tStoredObject* holder = nullptr;
  // A null parent leaves holder null and means a top-level object. A parent that is given but not
  // found is an error of its own, raised before the slot is looked at.
  if (!parent.isNull() && !(holder = state.find(parent)))
    return tErrorReport().context(storedGuidText(parent)).raise(status, kErrorStoredObjectNotFound, kFile, __LINE__);
  // Slot 0 asks for no particular place, so several children may have it.
  if (slot == 0) return;
  const tDeviceClass* holderClass = holder ? classOfId(holder->classID) : nullptr;
  // The range comes first: under a parent with 4 slots, slot 4 is still allowed and 5 is refused.
  // A parent whose class is unknown has no known range, so a nonzero slot there counts as taken.
  // Without a parent there is no upper limit.
  bool taken = holder && (!holderClass || slot > holderClass->slots);
  for (const tStoredObject& other : state.objects)
    taken = taken || (other.parent == parent && slotOf(other) == slot);
  if (taken)
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, slot)
        .raise(status, kErrorStoredSlotTaken, kFile, __LINE__);
}

// The class of a stored object, answering a query of one of its class's fields.
template <class T>
T classAnswer(const nQZMS100::tStorageSessionReaderWithLock& reader, const tSSGUID& object, T tDeviceClass::*field,
              tStatus2& status) {
  // A failed lookup gives T{}, thus 0 or false; the error in status tells it apart from a class
  // that answers no.
  const tDeviceClass* deviceClass = storedObjectClass(storeView(reader), object, status);
  return deviceClass ? deviceClass->*field : T{};
}

// --- Physical channels: "<device>/ai<n>" ---

struct tChannelOwner {
  // After a successful findChannel one of stored and configured is set, not both. stored points
  // into the state it was looked up in, so use it before that state is edited. deviceClass may be
  // null for a configured device whose product number is not in the class table.
  const tStoredObject* stored = nullptr;          // the stored device of that name
  nQZMHWCF100::tDevicePtr configured;             // else the configured one
  const tDeviceClass* deviceClass = nullptr;
  tWideString channel;                            // "ai<n>", lower case
};

// Takes "ai" followed by digits up to the end. The search for a non-digit turns away text that
// merely begins with a number, such as "ai0:3".
bool analogInputNumber(std::u16string_view text, uint32_t& number) {
  if (text.size() < 3 || !nQZMHWCF100::namesEqual(text.substr(0, 2), u"ai")) return false;
  return readNumber(text.substr(2), number) && text.substr(2).find_first_not_of(u"0123456789") == text.npos;
}

// Splits the name at its first slash and looks for the device in the session's store before the
// configuration, so a stored device hides a configured one of the same name. The number of inputs
// then comes from the class's resource table for a stored device and from the device itself for a
// configured one.
tChannelOwner findChannel(const tStoreState& state, const tWideString& physicalChannel, tStatus2& status) {
  tChannelOwner owner;
  if (status.isFatal()) return owner;
  const std::u16string_view name = nQZMHWCF100::trimName(physicalChannel);
  const size_t slash = name.find(u'/');
  // Without a slash find gives npos, and the min makes the whole name the device. isInput is then
  // false, so the name ends in kErrorPhysicalChannelNotFound once its device is found.
  const std::u16string_view device = name.substr(0, std::min(slash, name.size()));
  uint32_t number = 0;
  const bool isInput = slash != name.npos && analogInputNumber(name.substr(slash + 1), number);
  uint32_t inputs = 0;
  if ((owner.stored = state.findByName(kStorageClassDevice, device))) {
    owner.deviceClass = classOfId(owner.stored->classID);
    // An unknown class leaves inputs at 0, which refuses the channel below.
    if (owner.deviceClass)
      for (size_t t = 0; t < owner.deviceClass->resourceTypes; ++t)
        if (owner.deviceClass->resources[t].type == nQZMS100::kDeviceResourceAnalogInput)
          inputs = uint32_t(owner.deviceClass->resources[t].count);
  } else {
    owner.configured = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(device, status);
    if (!owner.configured) return owner;
    owner.deviceClass = nQZMHWCF100::findDeviceClass(owner.configured->productNumber);
    inputs = owner.configured->analogInputs;
  }
  // Channels count from 0: with 8 inputs, ai7 passes and ai8 does not.
  if (!isInput || number >= inputs) {
    tErrorReport().context(tWideString(name)).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
    return tChannelOwner{};
  }
  // Rebuilt from the number so that a channel has one spelling; virtualTeds and
  // addVirtualTedsBitstream compare it with stored names by plain equality.
  owner.channel = u"ai" + integerWideText(number);
  return owner;
}

// The class decides when it is known; hardwareTeds counts just for a configured device without a
// class entry.
bool supportsTeds(const tChannelOwner& owner) {
  if (owner.deviceClass) return owner.deviceClass->tedsCommunicationSupported;
  return owner.configured && owner.configured->hardwareTeds;
}

// Null stands for a missing attribute as well as for one that holds another type. The pointer
// leads into the object's attributes, so copy the list before changing them, as
// addVirtualTedsBitstream does.
const std::vector<tWideString>* stringsOf(const tStoredObject& object, tAttributeID attribute) {
  auto found = object.attributes.find(attribute);
  return found == object.attributes.end() ? nullptr : std::get_if<std::vector<tWideString>>(&found->second);
}

tWideString hexOf(const std::string& bytes) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  tWideString hex;
  // The cast to uint8_t keeps a byte above 127 from going negative where char is signed: byte 0xA5
  // gives 10 and 5, thus "a5".
  for (char c : bytes) hex += {kDigits[uint8_t(c) >> 4], kDigits[uint8_t(c) & 15]};
  return hex;
}

// Undoes hexOf and relies on its form, two lower-case digits per byte: "a5" gives 10 * 16 + 5 =
// 165. A lone last digit is dropped.
std::string bytesOf(const tWideString& hex) {
  std::string bytes;
  auto digit = [](char16_t c) { return c <= u'9' ? c - u'0' : c - u'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(digit(hex[i]) * 16 + digit(hex[i + 1])));
  return bytes;
}

// The channel's virtual TEDS in the store, or an empty text.
std::string virtualTeds(const tChannelOwner& owner) {
  if (!owner.stored) return {};
  const auto* channels = stringsOf(*owner.stored, nQZMS100::kStoredVirtualTedsChannelsAttribute);
  const auto* sheets = stringsOf(*owner.stored, nQZMS100::kStoredVirtualTedsAttribute);
  if (!channels || !sheets) return {};
  // The two lists run in parallel, channel i with sheet i, and the loop stops at the end of the
  // shorter one.
  for (size_t i = 0; i < channels->size() && i < sheets->size(); ++i)
    if ((*channels)[i] == owner.channel) return bytesOf((*sheets)[i]);
  return {};
}

// --- Links and modes ---

// The stored object and its class, when the class is of one of `kinds`.
const tDeviceClass* objectOfKind(const tStoreState& state, const tSSGUID& guid,
                                 std::initializer_list<tDeviceClassKind> kinds, tStatus2& status) {
  // An object or class that is not found is raised by storedObjectClass, a class of another kind
  // below. The class is returned so that a caller can go on with its fields, as
  // verifyWKVConfiguration does with slots.
  const tDeviceClass* deviceClass = storedObjectClass(state, guid, status);
  if (!deviceClass) return nullptr;
  for (tDeviceClassKind kind : kinds)
    if (deviceClass->kind == kind) return deviceClass;
  tErrorReport().context(storedGuidText(guid)).raise(status, kErrorDeviceClassKind, kFile, __LINE__);
  return nullptr;
}

// A device that supports a link (its class's answer).
bool deviceSupports(const tStoreState& state, const tSSGUID& device, bool tDeviceClass::*supported, tStatus2& status) {
  // The member pointer names the flag to test, so one function serves the TEDS, BROV and WKV
  // links. A device missing from the store and a device without the support end in different error
  // codes.
  const tDeviceClass* deviceClass = storedObjectClass(state, device, status);
  if (!deviceClass) return false;
  if (deviceClass->*supported) return true;
  tErrorReport().context(storedGuidText(device)).raise(status, kErrorStoredHardwareNotSupported, kFile, __LINE__);
  return false;
}

// The caller hands in its own __LINE__, so the report points at the check that failed and not at
// this helper.
void raiseModeInvalid(uint32_t mode, tStatus2& status, uint32_t line) {
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, mode)
      .raise(status, kErrorStoredHardwareModeInvalid, kFile, line);
}

// Sets attributes on an object of the writer's copy after `check` passed on the state.
void storeLink(nQZMS100::tStorageSessionWriterWithLock& writer, const tSSGUID& object,
               std::function<bool(const tStoreState&, tStatus2&)> check, std::vector<std::pair<tAttributeID, tStoredValue>> values,
               tStatus2& status) {
  // Check and change run in one edit on the same state, and a failed check returns before an
  // attribute is set.
  editStore(writer, status, [=](tStoreState& state, tStatus2& s) {
    if (!check(state, s)) return;
    // The result is used without a test, so the caller must see to it that the object is in the
    // state. For the configure functions, objectOfKind in the check does that.
    tStoredObject* target = state.find(object);
    // Values with the same attribute id are replaced and the other attributes stay, so configuring
    // an object a second time overwrites its first link.
    for (const auto& [attribute, value] : values) target->attributes[attribute] = value;
    target->changed = true;
  });
}

// Links `device` to `object` (one of `kind`) through `values`, where the
// device's class offers what `supported` names.
void storeDeviceLink(nQZMS100::tStorageSessionWriterWithLock& writer, const tSSGUID& object, tDeviceClassKind kind,
                     const tSSGUID& device, bool tDeviceClass::*supported,
                     std::vector<std::pair<tAttributeID, tStoredValue>> values, tStatus2& status) {
  // The object is checked before the device, so when both are wrong the error names the object.
  storeLink(writer, object, [=](const tStoreState& state, tStatus2& s) {
    return objectOfKind(state, object, {kind}, s) && deviceSupports(state, device, supported, s);
  }, std::move(values), status);
}

// --- WKV carriers ---

struct tPlacedModule {
  uint32_t slot;
  const tDeviceClass* deviceClass;
};

// The carrier's modules with their slots and classes.
std::vector<tPlacedModule> carrierModules(const tStoreState& state, const tSSGUID& carrier) {
  // Includes modules without a slot, which are listed with slot 0. A child whose class is not in
  // the table is left out, so neither the slot rule nor the power sum counts it.
  std::vector<tPlacedModule> modules;
  for (const tStoredObject& object : state.objects)
    if (object.parent == carrier)
      if (const tDeviceClass* c = classOfId(object.classID)) modules.push_back({slotOf(object), c});
  return modules;
}

// The first slot whose dual-stage module breaks the rule (from `from` to
// `to`), or 0.
uint32_t dualStageFault(const std::vector<tPlacedModule>& modules, uint32_t carrierSlots, uint32_t from, uint32_t to) {
  // A module of n slots covers its own slot and the n - 1 after it. One with 2 slots in slot 3 of
  // a 4-slot carrier needs 3 + 2 - 1 = 4 <= 4 and slot 4 empty; placed in slot 4 it would reach 5
  // and break the rule. Modules of one slot cannot break it and are skipped.
  for (const tPlacedModule& m : modules) {
    if (m.slot < from || m.slot > to || m.deviceClass->slots < 2) continue;
    bool free = m.slot + m.deviceClass->slots - 1 <= carrierSlots;
    for (const tPlacedModule& other : modules)
      free = free && !(other.slot > m.slot && other.slot < m.slot + m.deviceClass->slots);
    // Modules are tried in store order, so with two faults the slot returned need not be the lower
    // one.
    if (!free) return m.slot;
  }
  return 0;
}

bool overloaded(const std::vector<tPlacedModule>& modules, uint32_t extraDraw) {
  // Negative power in a class is supply, positive is draw. With a supply of -800 and modules of
  // 300 and 400, an extraDraw of 100 makes 800, which still fits, and 150 makes 850, which does
  // not.
  int64_t draw = extraDraw, budget = 0;
  for (const tPlacedModule& m : modules) (m.deviceClass->power < 0 ? budget : draw) += std::abs(m.deviceClass->power);
  // Without a supplying module the budget is 0 and the carrier is not reported as overloaded,
  // whatever it draws.
  return budget > 0 && draw > budget;
}

// --- The default store, for the hardware invoke ---

const tDeviceClass* classOfProduct(std::u16string_view productName, tDeviceClassKind kind, tStatus2& status) {
  // The kind is part of the match, so a product name that exists just under another kind ends in
  // kErrorDeviceClassNotFound.
  if (status.isFatal()) return nullptr;
  for (const tDeviceClass& c : nQZMHWCF100::kDeviceClasses)
    if (c.kind == kind && nQZMHWCF100::namesEqual(c.productName, productName)) return &c;
  tErrorReport().context(tWideString(productName)).raise(status, kErrorDeviceClassNotFound, kFile, __LINE__);
  return nullptr;
}

// The class table holds guids as wide text while createStoredHardware takes a tSSGUID, so the text
// is turned to UTF-8 and parsed.
tSSGUID guidOfClass(const tDeviceClass& deviceClass) {
  tSSGUID guid;
  int32_t code = 0;
  guid._fromString(nQZMHWCF100::utf8FromWide(deviceClass.guid).c_str(), code);
  return guid;
}

const tStoredObject* findChassisByName(const tStoreState& state, const tWideString& name, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  // The pointer leads into the state, so callers copy the guid out of it before they create or
  // delete.
  const tStoredObject* chassis = state.findByName(kStorageClassChassis, name);
  if (!chassis) tErrorReport().context(name).raise(status, kErrorStoredObjectNotFound, kFile, __LINE__);
  return chassis;
}

// A created object renamed (an empty name keeps the one its class gave).
void nameCreated(nQZMS100::tStorageSessionWriterWithLock& writer, const tSSGUID& guid, const tWideString& name,
                 tStatus2& status) {
  // The null test keeps a failed create from being followed by a rename of nothing.
  if (!guid.isNull() && !name.empty()) writer.setName(guid, name, 0, status);
}

}  // namespace

// Goes from guid to object to class table. The two error codes tell a missing object, reported
// with its own guid, from an object whose class is not in the table, reported with the class's
// guid.
const tDeviceClass* storedObjectClass(const tStoreState& state, const tSSGUID& guid, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  const tStoredObject* object = state.find(guid);
  if (!object) {
    tErrorReport().context(storedGuidText(guid)).raise(status, kErrorStoredObjectNotFound, kFile, __LINE__);
    return nullptr;
  }
  const tDeviceClass* deviceClass = classOfId(object->classID);
  if (!deviceClass)
    tErrorReport().context(storedGuidText(object->classID)).raise(status, kErrorDeviceClassNotFound, kFile, __LINE__);
  return deviceClass;
}

// Opens a session and a writer for the store at url, runs work and then saves. The writer is ended
// before its session is released, and the session is released even when no writer could be had.
void writeStoreAt(const tWideString& url,
                  const std::function<void(nQZMS100::tStorageSessionWriterWithLock&, tStatus2&)>& work,
                  tStatus2& status) {
  if (status.isFatal()) return;
  nQZMS100::iStorageSession* session = nQZDPAI100::getSession(url, status);
  nQZMS100::tStorageSessionWriterWithLock* writer = session ? nQZDPAI100::beginWriteOperation(session, status) : nullptr;
  if (writer) {
    work(*writer, status);
    writer->save(status);
    // Ending and releasing get fresh statuses: they have to run after an error in work or save as
    // well, and a failure of their own must not replace that error.
    tStatus2 ended;
    nQZDPAI100::endWriteOperation(writer, ended);
  }
  tStatus2 released;
  if (session) nQZDPAI100::releaseSession(session, released);
}

namespace {
// Guids of the device objects that createStoredHardware made in this process. The mark is not
// written to the store, so it is gone when the process ends. Hold lock for every access to guids.
struct tCreatedDevices {
  std::mutex lock;
  std::set<tSSGUID> guids;
};
tCreatedDevices& createdDevices() {
  // No destructor runs for an object behind a static pointer, so a call made late in process exit
  // still finds the mutex and the set.
  static auto* created = new tCreatedDevices;  // lives as long as the process
  return *created;
}
}  // namespace

bool isCreatedDevice(const tSSGUID& device) {
  std::lock_guard<std::mutex> guard(createdDevices().lock);
  return createdDevices().guids.count(device) != 0;
}

void forgetCreatedDevice(const tSSGUID& device) {
  std::lock_guard<std::mutex> guard(createdDevices().lock);
  // Erasing a guid that is not in the set does nothing, so callers need not ask isCreatedDevice
  // first.
  createdDevices().guids.erase(device);
}

// The kind is what the caller expects of classID: a module class handed to createBROVChassis is
// refused with kErrorDeviceClassKind before the store is touched. A null guid in return goes with
// an error in status.
tSSGUID createStoredHardware(nQZMS100::tStorageSessionWriterWithLock& writer, tDeviceClassKind kind,
                             const tSSGUID& parent, const tSSGUID& classID, uint32_t slot, tStatus2& status) {
  if (status.isFatal()) return {};
  const tDeviceClass* deviceClass = classOfId(classID);
  if (!deviceClass) {
    tErrorReport().context(storedGuidText(classID)).raise(status, kErrorDeviceClassNotFound, kFile, __LINE__);
    return {};
  }
  if (deviceClass->kind != kind) {
    tErrorReport().context(storedGuidText(classID)).raise(status, kErrorDeviceClassKind, kFile, __LINE__);
    return {};
  }
  // Made outside the edit because it is needed again afterwards, for the set of created devices
  // and as the result.
  const tSSGUID guid = newStoredGuid();
  editStore(writer, status, [=](tStoreState& state, tStatus2& s) {
    checkPlace(state, parent, slot, s);
    if (s.isFatal()) return;
    tStoredObject object;
    object.guid = guid;
    object.storageClass = tStorageClass(deviceClass->storageClass);
    // The name is picked in the same edit that adds the object, so the search for a free one sees
    // the very state the object joins.
    object.name = newObjectName(state, *deviceClass);
    object.parent = parent;
    object.classID = classID;
    object.simulated = deviceClass->simulatable ? 1 : 0;
    // Slot 0 is left out of the attributes; slotOf reads the absence as 0.
    if (slot != 0) object.attributes[nQZMS100::kStoredSlotAttribute] = slot;
    addStoredObject(state, std::move(object));
  });
  if (status.isFatal()) return {};
  // Recorded after the edit has passed, so an object refused by checkPlace leaves no guid in the
  // set.
  if (deviceClass->storageClass == kStorageClassDevice)
    guardAllocation(status, kFile, __LINE__, [&] {
      std::lock_guard<std::mutex> guard(createdDevices().lock);
      createdDevices().guids.insert(guid);
    });
  return status.isFatal() ? tSSGUID{} : guid;
}

}  // namespace nQZMSAI100

namespace nQZMS100 {

using namespace nQZMSAI100;
using nQZMHWCF100::tDeviceClass;

namespace nStorageSessionDevice {
tSSGUID createDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot, tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassDevice, tSSGUID{}, classID, slot, status);
}
uint32_t isWKVDigitizationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                    tStatus2& status) {
  return classAnswer(reader, device, &tDeviceClass::wkvDigitizationSupported, status);
}
uint32_t isTedsCommunicationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                      tStatus2& status) {
  return classAnswer(reader, device, &tDeviceClass::tedsCommunicationSupported, status);
}
uint32_t isBROVDigitizationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                     tStatus2& status) {
  return classAnswer(reader, device, &tDeviceClass::brovDigitizationSupported, status);
}
uint32_t isBROVCommunicationSupported(const tStorageSessionReaderWithLock& reader, const tSSGUID& device,
                                      tStatus2& status) {
  return classAnswer(reader, device, &tDeviceClass::brovCommunicationSupported, status);
}
uint32_t getDeviceResources(const tStorageSessionReaderWithLock& reader, const tSSGUID& device, int32_t resourceType,
                            std::vector<uint32_t>& resources, tStatus2& status) {
  const tDeviceClass* deviceClass = storedObjectClass(storeView(reader), device, status);
  if (!deviceClass) return 0;
  guardAllocation(status, kFile, __LINE__, [&] {
    // Emptied first, so a resource type the class lacks gives an empty list and 0. When the object
    // or its class is not found, the function has already returned and the caller's list is
    // untouched.
    resources.clear();
    for (size_t t = 0; t < deviceClass->resourceTypes; ++t)
      if (deviceClass->resources[t].type == resourceType)
        resources.assign(deviceClass->resources[t].numbers,
                         deviceClass->resources[t].numbers + deviceClass->resources[t].count);
  });
  return uint32_t(resources.size());
}
}  // namespace nStorageSessionDevice

namespace nStorageSessionMultiClass {
tSSGUID createProduct(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot, tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassProduct, tSSGUID{}, classID, slot, status);
}
tSSGUID createModuleProduct(tStorageSessionWriterWithLock& writer, const tSSGUID& parent, const tSSGUID& classID,
                            uint32_t slot, tStatus2& status) {
  // With a parent given, checkPlace holds the slot to the range of the parent's class, which the
  // top-level create functions do not have.
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassModuleProduct, parent, classID, slot, status);
}
}  // namespace nStorageSessionMultiClass

namespace nStorageSessionAccessory {
tSSGUID createAccessory(tStorageSessionWriterWithLock& writer, const tSSGUID& device, const tSSGUID& classID,
                        uint32_t slot, tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassAccessory, device, classID, slot, status);
}
}  // namespace nStorageSessionAccessory

namespace nStorageSessionPhysicalChannel {
void addVirtualTedsBitstream(tStorageSessionWriterWithLock& writer, const tWideString& physicalChannel,
                             const std::string& bitstream, tStatus2& status) {
  // The record is not used further: decoding tests the bitstream before it is stored, and a failed
  // decode makes findChannel return at once.
  nQZMHWCF100::tTedsRecord record;
  nQZMHWCF100::decodeTedsBitstream(bitstream, record, status);
  tChannelOwner owner = findChannel(storeView(writer), physicalChannel, status);
  if (status.isFatal()) return;
  // findChannel also accepts a configured device, but that has no object in this store to hold the
  // sheet, so it is refused here.
  if (!owner.stored) {
    tErrorReport().context(physicalChannel).raise(status, kErrorDeviceNotFound, kFile, __LINE__);
    return;
  }
  // Guid and channel are copied out because owner.stored points into the session's state; the edit
  // looks the object up again by guid.
  const tSSGUID device = owner.stored->guid;
  tWideString channel = owner.channel, hex;
  guardAllocation(status, kFile, __LINE__, [&] {
    hex = hexOf(bitstream);
    // Saved in the default store, the virtual TEDS is the configured
    // channel's record in the one TEDS store (a device not configured has none).
    afterSave(writer, [physical = owner.stored->name + u"/" + channel, bitstream](const tLocation& location) {
      // A location with a store path is not the default store, so its virtual TEDS stays out of
      // the shared TEDS store.
      if (!location.storePath.empty()) return;
      // The save is over by now, so a failed write of the record goes to a local status and does
      // not reach the caller.
      tStatus2 local;
      nQZMHWCF100::tTedsStore::getInstance().writeBitstream(physical, bitstream, local);
    });
  });
  editStore(writer, status, [=](tStoreState& state, tStatus2& s) {
    tStoredObject* object = state.find(device);
    if (!object)
      return tErrorReport().context(storedGuidText(device)).raise(s, kErrorStoredObjectNotFound, kFile,
                                                                 __LINE__);
    std::vector<tWideString> channels, sheets;
    if (const auto* c = stringsOf(*object, kStoredVirtualTedsChannelsAttribute)) channels = *c;
    if (const auto* t = stringsOf(*object, kStoredVirtualTedsAttribute)) sheets = *t;
    // Brings both lists to one length, since a single index serves both. With ai0 and ai2 present,
    // ai2 is found at 1 and its sheet is replaced; ai1 runs to at = 2, the size, and is appended
    // there.
    sheets.resize(channels.size());
    size_t at = 0;
    while (at < channels.size() && channels[at] != channel) ++at;
    if (at == channels.size()) channels.push_back(channel), sheets.emplace_back();
    sheets[at] = hex;
    object->attributes[kStoredVirtualTedsChannelsAttribute] = std::move(channels);
    object->attributes[kStoredVirtualTedsAttribute] = std::move(sheets);
    object->changed = true;
  });
}

uint32_t getTedsTemplateID(const tStorageSessionReaderWithLock& reader, const tWideString& physicalChannel,
                           uint32_t& fromStore, tStatus2& status) {
  tChannelOwner owner = findChannel(storeView(reader), physicalChannel, status);
  if (status.isFatal()) return 0;
  nQZMHWCF100::tTedsRecord record;
  // A virtual sheet in this session's store wins and sets fromStore to 1; a record of the TEDS
  // store sets it to 0. If neither is found, fromStore keeps the caller's value and
  // kErrorTedsNotFound is raised.
  if (std::string bytes = virtualTeds(owner); !bytes.empty()) {
    nQZMHWCF100::decodeTedsBitstream(bytes, record, status);
    fromStore = 1;
    return status.isFatal() ? 0 : nQZMHWCF100::tedsTemplateId(record.kind);
  }
  // configured is set just when no stored device has the name, so a stored device without a
  // virtual sheet does not fall back to the configured device's record.
  if (owner.configured && supportsTeds(owner) &&
      nQZMHWCF100::tTedsStore::getInstance().find(tWideString(owner.configured->name) + u"/" + owner.channel, record)) {
    fromStore = 0;
    return nQZMHWCF100::tedsTemplateId(record.kind);
  }
  tErrorReport().context(physicalChannel).raise(status, kErrorTedsNotFound, kFile, __LINE__);
  return 0;
}

uint32_t isChannelScannableForTeds(const tStorageSessionReaderWithLock& reader, const tWideString& physicalChannel,
                                   tStatus2& status) {
  tChannelOwner owner = findChannel(storeView(reader), physicalChannel, status);
  // Tells whether the device can read TEDS, not whether a sheet is there; that question is
  // answered by getTedsTemplateID.
  return status.isFatal() ? 0 : uint32_t(supportsTeds(owner));
}
}  // namespace nStorageSessionPhysicalChannel

namespace nStorageSessionTEDSInterface {
tSSGUID createTEDSInterface(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                            tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassTedsInterface, tSSGUID{}, classID, slot, status);
}
void configureTEDSInterfaceCommunication(tStorageSessionWriterWithLock& writer, const tSSGUID& interface_,
                                         uint32_t port, const tSSGUID& device, uint32_t channel, tStatus2& status) {
  // Inside the edit the interface is checked by kind and the device by its class's
  // tedsCommunicationSupported; the three attributes are set together or not at all.
  storeDeviceLink(writer, interface_, nQZMHWCF100::kDeviceClassTedsInterface, device,
                  &tDeviceClass::tedsCommunicationSupported,
                  {{kStoredCommunicatingDeviceAttribute, device}, {kStoredPortAttribute, port},
                   {kStoredChannelAttribute, channel}},
                  status);
}
}  // namespace nStorageSessionTEDSInterface

namespace nStorageSessionJVAK {
tSSGUID createJVAKChassis(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                          tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassJvakChassis, tSSGUID{}, classID, slot, status);
}
tSSGUID createDorvaneModule(tStorageSessionWriterWithLock& writer, const tSSGUID& chassis, const tSSGUID& classID,
                            uint32_t slot, tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassDorvaneModule, chassis, classID, slot, status);
}
}  // namespace nStorageSessionJVAK

namespace nStorageSessionBROV {
tSSGUID createBROVChassis(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                          tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassBrovChassis, tSSGUID{}, classID, slot, status);
}
tSSGUID createBROVModule(tStorageSessionWriterWithLock& writer, const tSSGUID& chassis, const tSSGUID& classID,
                         uint32_t slot, tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassBrovModule, chassis, classID, slot, status);
}
void configureBROVChassisCommunication(tStorageSessionWriterWithLock& writer, const tSSGUID& chassis,
                                       uint32_t chassisNumber, const tSSGUID& device,
                                       nQZVYXA100::tBROVChassisCommMode mode, uint32_t port, tStatus2& status) {
  // Tested just while status holds no error, so an earlier failure is not joined by a second one.
  if (status.isNotFatal() && mode > kBROVChassisCommNetwork) return raiseModeInvalid(mode, status, __LINE__);
  // The device is stored as a guid here, while MAPIHardwareInvokeAddBROVChassis writes the same
  // attribute as text, so code that reads it has to reckon with both forms.
  storeDeviceLink(writer, chassis, nQZMHWCF100::kDeviceClassBrovChassis, device,
                  &tDeviceClass::brovCommunicationSupported,
                  {{kStoredChassisNumberAttribute, chassisNumber}, {kStoredCommunicatingDeviceAttribute, device},
                   {kStoredCommunicationModeAttribute, uint32_t(mode)}, {kStoredPortAttribute, port}},
                  status);
}
void configureBROVModuleDigitizingDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& module,
                                         const tSSGUID& device, nQZVYXA100::tBROVModuleDigitizationMode mode,
                                         tStatus2& status) {
  if (status.isNotFatal() && mode > kBROVDigitizationMultiplexed) return raiseModeInvalid(mode, status, __LINE__);
  storeDeviceLink(writer, module, nQZMHWCF100::kDeviceClassBrovModule, device,
                  &tDeviceClass::brovDigitizationSupported,
                  {{kStoredDigitizingDeviceAttribute, device}, {kStoredDigitizationModeAttribute, uint32_t(mode)}},
                  status);
}
void configureBROVModuleConnectedDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& module,
                                        const tSSGUID& device, tStatus2& status) {
  // A connected device is asked for less than a digitizing one: it must be in the store with a
  // known class, but no support flag is tested. That is why storeLink is called directly and not
  // through storeDeviceLink.
  storeLink(writer, module, [=](const tStoreState& state, tStatus2& s) {
    return objectOfKind(state, module, {nQZMHWCF100::kDeviceClassBrovModule}, s) &&
           storedObjectClass(state, device, s);
  }, {{kStoredConnectedDeviceAttribute, device}}, status);
}
}  // namespace nStorageSessionBROV

namespace nStorageSessionWKV {
tSSGUID createWKVCarrier(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                         tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassWkvCarrier, tSSGUID{}, classID, slot, status);
}
tSSGUID createWKVModule(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier, const tSSGUID& classID,
                        uint32_t slot, tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassWkvModule, carrier, classID, slot, status);
}
void configureWKVCarrierConnectedDev(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier,
                                     const tSSGUID& device, uint32_t connector, tStatus2& status) {
  // The connector must equal one of the two constants; this is not a range test like those for the
  // BROV modes.
  if (status.isNotFatal() && connector != kWKVConnectorA && connector != kWKVConnectorB)
    return raiseModeInvalid(connector, status, __LINE__);
  storeDeviceLink(writer, carrier, nQZMHWCF100::kDeviceClassWkvCarrier, device,
                  &tDeviceClass::wkvDigitizationSupported,
                  {{kStoredConnectedDeviceAttribute, device}, {kStoredConnectorAttribute, connector}}, status);
}
void addWKVModule(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier, const tWideString& productName,
                  uint32_t slot, tStatus2& status) {
  const tDeviceClass* deviceClass = classOfProduct(productName, nQZMHWCF100::kDeviceClassWkvModule, status);
  // The new guid is dropped, so the caller learns of a failure through status alone.
  if (deviceClass) createWKVModule(writer, carrier, guidOfClass(*deviceClass), slot, status);
}
void getSupportedWKVModules(const tStorageSessionReaderWithLock&, nQZVYXA100::tWKVConnectorType connector,
                            std::vector<tWideString>& modules, tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    modules.clear();
    // Names come in the order of the class table. The reader goes unused, since the answer depends
    // on that table and not on the session's objects.
    for (const tDeviceClass& c : nQZMHWCF100::kDeviceClasses)
      if (c.kind == nQZMHWCF100::kDeviceClassWkvModule && c.wkvConnector == int32_t(connector))
        modules.emplace_back(c.productName);
  });
}
void getWKVModuleAISupportCapabilities(const tStorageSessionReaderWithLock&, const tWideString& productName,
                                       uint32_t& first, uint32_t& second, uint32_t& third, tStatus2& status) {
  const tDeviceClass* deviceClass = classOfProduct(productName, nQZMHWCF100::kDeviceClassWkvModule, status);
  // For an unknown product the three outputs keep the values the caller gave them.
  if (!deviceClass) return;
  first = deviceClass->aiCapabilities[0];
  second = deviceClass->aiCapabilities[1];
  third = deviceClass->aiCapabilities[2];
}
uint32_t isWKVPSU57PowerModuleOverloaded(const tStorageSessionReaderWithLock& reader, const tSSGUID& carrier,
                                         uint32_t extraDraw, tStatus2& status) {
  const tStoreState& state = storeView(reader);
  if (!objectOfKind(state, carrier, {nQZMHWCF100::kDeviceClassWkvCarrier}, status)) return 0;
  // extraDraw is added to the draw of the modules already stored, so a caller can ask what one
  // more module would do before adding it.
  return overloaded(carrierModules(state, carrier), extraDraw) ? 1 : 0;
}
void verifyWKVDualStageSlotConfiguration(const tStorageSessionReaderWithLock& reader, const tSSGUID& carrier,
                                         uint32_t slot, tStatus2& status) {
  const tStoreState& state = storeView(reader);
  const tDeviceClass* carrierClass = objectOfKind(state, carrier, {nQZMHWCF100::kDeviceClassWkvCarrier}, status);
  if (!carrierClass) return;
  // Passing slot as both ends narrows the search to the module placed there; the other modules
  // still count as neighbours that may block it.
  if (dualStageFault(carrierModules(state, carrier), carrierClass->slots, slot, slot))
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, slot)
        .raise(status, kErrorWKVDualStageSlot, kFile, __LINE__);
}
void verifyWKVConfiguration(const tStorageSessionReaderWithLock& reader, const tSSGUID& carrier, uint32_t& failedSlot,
                            tStatus2& status) {
  const tStoreState& state = storeView(reader);
  const tDeviceClass* carrierClass = objectOfKind(state, carrier, {nQZMHWCF100::kDeviceClassWkvCarrier}, status);
  if (!carrierClass) return;
  const std::vector<tPlacedModule> modules = carrierModules(state, carrier);
  // The search starts at 1, so modules without a slot are passed over. 0 means no fault, and it is
  // also what the caller gets in failedSlot for a valid carrier.
  failedSlot = dualStageFault(modules, carrierClass->slots, 1, carrierClass->slots);
  if (failedSlot != 0)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, failedSlot)
        .raise(status, kErrorWKVDualStageSlot, kFile, __LINE__);
  if (overloaded(modules, 0)) {
    // One past the last slot cannot be a real place: 13 on a carrier of 12 slots says that the
    // power sum failed and not a slot. Slots are tested first, so a slot fault hides an overload.
    failedSlot = carrierClass->slots + 1;
    tErrorReport().context(storedGuidText(carrier)).raise(status, kErrorWKVConfigurationInvalid, kFile, __LINE__);
  }
}
}  // namespace nStorageSessionWKV

namespace nStorageSessionVAMBCable {
tSSGUID createVAMBCable(tStorageSessionWriterWithLock& writer, uint32_t productNumber, tStatus2& status) {
  const tDeviceClass* deviceClass = nQZMHWCF100::findDeviceClass(productNumber);
  if (status.isNotFatal() && !deviceClass) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, productNumber)
        .raise(status, kErrorDeviceClassNotFound, kFile, __LINE__);
    return {};
  }
  // The kind is left to createStoredHardware, where the number of a product that is no cable ends
  // in kErrorDeviceClassKind. The slot is 0, so no place is checked.
  return deviceClass ? createStoredHardware(writer, nQZMHWCF100::kDeviceClassVambCable, tSSGUID{},
                                            guidOfClass(*deviceClass), 0, status)
                     : tSSGUID{};
}
}  // namespace nStorageSessionVAMBCable

namespace nStorageSessionTarnbeck {
tSSGUID createTarnbeckCarrier(tStorageSessionWriterWithLock& writer, const tSSGUID& classID, uint32_t slot,
                              tStatus2& status) {
  return createStoredHardware(writer, nQZMHWCF100::kDeviceClassTarnbeckCarrier, tSSGUID{}, classID, slot, status);
}
tSSGUID createTarnbeckDevice(tStorageSessionWriterWithLock& writer, const tSSGUID& carrier, const tSSGUID& classID,
                             const tWideString& name, tStatus2& status) {
  // No slot is asked for, so several devices may stand under one carrier.
  const tSSGUID guid =
      createStoredHardware(writer, nQZMHWCF100::kDeviceClassTarnbeckDevice, carrier, classID, 0, status);
  nameCreated(writer, guid, name, status);
  // A failed rename makes the result null too, with its error in status.
  return status.isFatal() ? tSSGUID{} : guid;
}
tSSGUID createTarnbeckCard(tStorageSessionWriterWithLock& writer, const tSSGUID& device, const tSSGUID& classID,
                           uint32_t slot, const tSSGUID& connected, const tWideString& name, tStatus2& status) {
  const tSSGUID guid = createStoredHardware(writer, nQZMHWCF100::kDeviceClassTarnbeckCard, device, classID, slot, status);
  // A null guid means a card without a connected device. Otherwise that device must be in the
  // store with a known class; its kind is not tested.
  if (!connected.isNull())
    storeLink(writer, guid, [=](const tStoreState& state, tStatus2& s) { return storedObjectClass(state, connected, s) != nullptr; },
              {{kStoredConnectedDeviceAttribute, connected}}, status);
  nameCreated(writer, guid, name, status);
  return status.isFatal() ? tSSGUID{} : guid;
}
}  // namespace nStorageSessionTarnbeck

}  // namespace nQZMS100

namespace nQZMSAI100 {

void MAPIHardwareInvokeAddBROVChassis(const tWideString& chassisName, const tWideString& productName,
                                      uint32_t chassisNumber, const tWideString& communicatingDevice,
                                      int32_t communicationMode, tStatus2& status) {
  // The range is tested while the mode is still signed, because -1 would turn into 4294967295 as
  // uint32_t. Mode and product are settled before writeStoreAt, so a wrong one does not open a
  // session.
  if (status.isNotFatal() && (communicationMode < 0 || communicationMode > int32_t(kBROVChassisCommNetwork)))
    return raiseModeInvalid(uint32_t(communicationMode), status, __LINE__);
  const tDeviceClass* deviceClass = classOfProduct(productName, nQZMHWCF100::kDeviceClassBrovChassis, status);
  if (!deviceClass) return;
  writeStoreAt(tWideString(), [&](nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& s) {
    const tSSGUID chassis =
        createStoredHardware(writer, nQZMHWCF100::kDeviceClassBrovChassis, tSSGUID{}, guidOfClass(*deviceClass), 0, s);
    // The rename follows the create and precedes the attributes; the steps share s, and all of
    // them act on the one writer that writeStoreAt saves afterwards.
    nameCreated(writer, chassis, chassisName, s);
    writer.setAttributeU32(chassis, nQZMS100::kStoredChassisNumberAttribute, chassisNumber, s);
    writer.setAttributeString(chassis, nQZMS100::kStoredCommunicatingDeviceAttribute, communicatingDevice, s);
    writer.setAttributeU32(chassis, nQZMS100::kStoredCommunicationModeAttribute, uint32_t(communicationMode), s);
  }, status);
}

void MAPIHardwareInvokeDeleteBROVChassis(const tWideString& chassisName, tStatus2& status) {
  writeStoreAt(tWideString(), [&](nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& s) {
    // The guid is copied for the call, since chassis points into the state that the delete
    // changes.
    if (const tStoredObject* chassis = findChassisByName(storeView(writer), chassisName, s))
      writer.deleteObject(tSSGUID(chassis->guid), 1, s);
  }, status);
}

void MAPIHardwareInvokeAddBROVModule(const tWideString& chassisName, const tWideString& moduleName, uint32_t slot,
                                     const tWideString& productName, const tWideString& digitizingDevice,
                                     int32_t digitizationMode, tWideString connectedDevice, tStatus2& status) {
  if (status.isNotFatal() && (digitizationMode < 0 || digitizationMode > int32_t(kBROVDigitizationMultiplexed)))
    return raiseModeInvalid(uint32_t(digitizationMode), status, __LINE__);
  const tDeviceClass* deviceClass = classOfProduct(productName, nQZMHWCF100::kDeviceClassBrovModule, status);
  if (!deviceClass) return;
  writeStoreAt(tWideString(), [&](nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& s) {
    const tStoredObject* chassis = findChassisByName(storeView(writer), chassisName, s);
    if (!chassis) return;
    // A copy of the guid is passed as parent, since the create adds an object to the state that
    // chassis points into.
    const tSSGUID module = createStoredHardware(writer, nQZMHWCF100::kDeviceClassBrovModule, tSSGUID(chassis->guid),
                                                guidOfClass(*deviceClass), slot, s);
    nameCreated(writer, module, moduleName, s);
    // Both device links are written as the text given, while the configure functions of the
    // storage session write guids under the same attribute ids.
    writer.setAttributeString(module, nQZMS100::kStoredDigitizingDeviceAttribute, digitizingDevice, s);
    writer.setAttributeU32(module, nQZMS100::kStoredDigitizationModeAttribute, uint32_t(digitizationMode), s);
    writer.setAttributeString(module, nQZMS100::kStoredConnectedDeviceAttribute, connectedDevice, s);
  }, status);
}

void MAPIHardwareInvokeDeleteBROVModule(const tWideString& chassisName, uint32_t slot, tStatus2& status) {
  writeStoreAt(tWideString(), [&](nQZMS100::tStorageSessionWriterWithLock& writer, tStatus2& s) {
    const tStoreState& state = storeView(writer);
    const tStoredObject* chassis = findChassisByName(state, chassisName, s);
    if (!chassis) return;
    // Returns right after the delete, because deleteObject changes the list being walked. The
    // parent is part of the match, so slot 2 of another chassis is left alone.
    for (const tStoredObject& object : state.objects)
      if (object.parent == chassis->guid && slotOf(object) == slot) return writer.deleteObject(tSSGUID(object.guid), 1, s);
    // Reached when no child of the chassis has this slot. The report carries chassis and slot,
    // since the slot means nothing without the chassis.
    tErrorReport().context(chassisName).number(nQZMDBG100::kReportKeyAttributeValue, slot)
        .raise(s, kErrorStoredObjectNotFound, kFile, __LINE__);
  }, status);
}

}  // namespace nQZMSAI100
