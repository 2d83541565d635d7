// The device-class data (qzvyx/deviceClassData.h), answered from the
// device-class catalogue (codegen/deviceClasses.tsv): classes by product
// number and type, display names, sub-classes, simulation support and the
// typed class attributes. Every call is logged with its URL and class ID.
#include <qzvyx/deviceClassData.h>

#include <cstring>
#include <type_traits>

#include <qzmhwcf/deviceClasses.h>

#include "status/frameworkStatus.h"
#include "support/callLog.h"
#include "tasks/storageSessions.h"

namespace nQZMS100 {

using namespace nQZMSAI100;
using nQZMHWCF100::kDeviceClasses;
using nQZMHWCF100::tClassValueType;
using nQZMHWCF100::tDeviceClass;
using nQZMHWCF100::tDeviceClassAttribute;

namespace {

// Answers queries about device classes by searching the kDeviceClasses table, which is only read
// here, so calls need no order among themselves. A class ID is turned into its stored GUID text
// and looked up; classOf adds the not-found error for methods that have a status. Lists of classes
// come from a pass over the table with a filter, often derivesFrom. The typed attribute getters
// are stamped out by one macro and share attributeOf, which checks identifier and type before a
// reader copies the value out.
constexpr const char* kFile = "deviceClassData";

// The conversion result in `code` is not examined, so this relies on the table holding well-formed
// GUID text.
tSSGUID classIdOf(const tDeviceClass& deviceClass) {
  tSSGUID guid;
  int32_t code = 0;
  guid._fromString(nQZMHWCF100::utf8FromWide(deviceClass.guid).c_str(), code);
  return guid;
}

// Returns null for an unknown class and reports nothing, which suits
// getDeviceClassSupportsSimulation, as that has no status to fill.
const tDeviceClass* findClass(const tSSGUID& classID) {
  return nQZMHWCF100::findDeviceClassByGuid(storedGuidText(classID));
}

// The class of the ID, or null with kErrorDeviceClassNotFound.
const tDeviceClass* classOf(const tSSGUID& classID, tStatus2& status) {
  // An earlier fatal error is kept and gives null too, so callers need to test only the pointer.
  if (status.isFatal()) return nullptr;
  const tDeviceClass* deviceClass = findClass(classID);
  if (!deviceClass)
    tErrorReport().context(storedGuidText(classID)).raise(status, kErrorDeviceClassNotFound, kFile, __LINE__);
  return deviceClass;
}

// Whether the class derives from the base, directly or through others.
bool derivesFrom(const tDeviceClass& deviceClass, const tDeviceClass& base) {
  // `baseClass` is an index into the table, and a negative one ends the chain. If entry 5 has base
  // 2 and entry 2 has base -1, the walk from 5 visits 2 and stops. It starts at the base, so a
  // class does not derive from itself. Entries are compared by address, so `base` must be an
  // element of the table and not a copy.
  for (int32_t at = deviceClass.baseClass; at >= 0; at = kDeviceClasses[at].baseClass)
    if (&kDeviceClasses[at] == &base) return true;
  return false;
}

// The attribute of the class, of the type asked for; null with the error.
const tDeviceClassAttribute* attributeOf(const tURL& url, const tSSGUID& classID, uint32_t attribute,
                                         tClassValueType type, const char* getter, tStatus2& status) {
  // Logging here, under the name the getter passes in, records each typed call before any check
  // can end it.
  tCallLogEntry(getter).text("url", url.location).text("classID", storedGuidText(classID)).number("attribute",
                                                                                                   attribute);
  const tDeviceClass* deviceClass = classOf(classID, status);
  if (!deviceClass) return nullptr;
  for (size_t i = 0; i < deviceClass->attributeCount; ++i) {
    const tDeviceClassAttribute& a = deviceClass->attributes[i];
    if (a.identifier != attribute) continue;
    // The first entry with the identifier settles the answer: a different type is reported as a
    // type error, while the not-found error below is left for identifiers the class does not list.
    if (a.type == type) return &a;
    tErrorReport().property(attribute).raise(status, kErrorDeviceClassAttributeType, kFile, __LINE__);
    return nullptr;
  }
  tErrorReport().property(attribute).context(storedGuidText(classID))
      .raise(status, kErrorDeviceClassAttributeNotFound, kFile, __LINE__);
  return nullptr;
}

// The elements of an attribute by their C type.
template <class E>
const E* elementsOf(const tDeviceClassAttribute& a) {
  // E must be one of these four types. Booleans have no array of their own: their getters read
  // u32s, so only the type tag checked in attributeOf tells them from unsigned numbers.
  if constexpr (std::is_same_v<E, int32_t>) return a.i32s;
  if constexpr (std::is_same_v<E, uint32_t>) return a.u32s;
  if constexpr (std::is_same_v<E, double>) return a.f64s;
  if constexpr (std::is_same_v<E, const char16_t*>) return a.strings;
}

// A scalar attribute's value, or a list's elements, of the type asked for.
template <class E, class V>
void readScalar(const tURL& url, const tSSGUID& classID, uint32_t attribute, tClassValueType type,
                const char* getter, V& value, tStatus2& status) {
  // On an error `value` keeps what the caller had in it. A scalar is element 0 of its array, so
  // the table must hold at least one element for it. The guard matters for strings, whose copy
  // allocates.
  if (const tDeviceClassAttribute* a = attributeOf(url, classID, attribute, type, getter, status))
    guardAllocation(status, kFile, __LINE__, [&] { value = elementsOf<E>(*a)[0]; });
}
template <class E, class V>
void readList(const tURL& url, const tSSGUID& classID, uint32_t attribute, tClassValueType type, const char* getter,
              std::vector<V>& value, tStatus2& status) {
  // Replaces the caller's list with the first `count` elements, so a count of 0 leaves it empty.
  // If the attribute is not found or has another type, the list is not touched.
  if (const tDeviceClassAttribute* a = attributeOf(url, classID, attribute, type, getter, status))
    guardAllocation(status, kFile, __LINE__, [&] { value.assign(elementsOf<E>(*a), elementsOf<E>(*a) + a->count); });
}

// A product list: the three columns of each class `chosen` keeps.
template <class Chosen>
void productList(std::vector<tWideString>& first, std::vector<tWideString>& second, std::vector<tSSGUID>& classIDs,
                 tStatus2& status, Chosen&& chosen) {
  // The three lists grow together, so the same index in each means the same class. An allocation
  // failing midway can leave them at different lengths, so they are meaningful only when the
  // status is good.
  guardAllocation(status, kFile, __LINE__, [&] {
    first.clear(), second.clear(), classIDs.clear();
    for (const tDeviceClass& c : kDeviceClasses) {
      if (!chosen(c)) continue;
      first.emplace_back(c.displayName);
      second.emplace_back(c.shortName);
      classIDs.push_back(classIdOf(c));
    }
  });
}

}  // namespace

uint32_t tCapabilitiesAccessor::getClassIDFromProductNumber(const tURL& url, uint32_t productNumber, tSSGUID& classID,
                                                            tStatus2& status) {
  tCallLogEntry("getClassIDFromProductNumber").text("url", url.location).number("productNumber", productNumber);
  if (status.isFatal()) return 0;
  const tDeviceClass* deviceClass = nQZMHWCF100::findDeviceClass(productNumber);
  // An unknown product number is not an error: the result is 0 and `classID` is left alone.
  if (!deviceClass) return 0;
  classID = classIdOf(*deviceClass);
  return 1;
}

uint32_t tCapabilitiesAccessor::getClassIDsFromProductType(const tURL& url, const tWideString& productType,
                                                           std::vector<tSSGUID>& classIDs, tStatus2& status) {
  tCallLogEntry("getClassIDsFromProductType").text("url", url.location).text("productType", productType);
  if (status.isFatal()) return 0;
  // Several classes may share a product name, so all matches are collected and their number is
  // returned. With a status already fatal the method has returned 0 before this, leaving the old
  // list in place.
  guardAllocation(status, kFile, __LINE__, [&] {
    classIDs.clear();
    for (const tDeviceClass& c : kDeviceClasses)
      if (nQZMHWCF100::namesEqual(c.productName, productType)) classIDs.push_back(classIdOf(c));
  });
  return uint32_t(classIDs.size());
}

void tCapabilitiesAccessor::getProductDisplayNamesFromClassGUID(const tURL& url, const tSSGUID& classID,
                                                                std::vector<tWideString>& first,
                                                                std::vector<tWideString>& second,
                                                                std::vector<tSSGUID>& classIDs, tStatus2& status) {
  tCallLogEntry("getProductDisplayNamesFromClassGUID").text("url", url.location).text("classID",
                                                                                      storedGuidText(classID));
  const tDeviceClass* deviceClass = classOf(classID, status);
  if (!deviceClass) return;
  productList(first, second, classIDs, status, [&](const tDeviceClass& c) {
    // Keeps the class itself and its descendants at any depth, but drops entries whose product
    // number is 0, even when that is the very class asked for.
    return c.productNumber != 0 && (&c == deviceClass || derivesFrom(c, *deviceClass));
  });
}

void tCapabilitiesAccessor::getPluginDevicesThatSupportSimulation(const tURL& url, std::vector<tWideString>& first,
                                                                  std::vector<tWideString>& second,
                                                                  std::vector<tSSGUID>& classIDs, tStatus2& status) {
  tCallLogEntry("getPluginDevicesThatSupportSimulation").text("url", url.location);
  if (status.isFatal()) return;
  productList(first, second, classIDs, status, [](const tDeviceClass& c) {
    return c.kind == nQZMHWCF100::kDeviceClassDevice && c.simulatable;
  });
}

void tCapabilitiesAccessor::getSubClassGUIDsFromBaseClass(const tURL& url, const tSSGUID& baseClassID,
                                                          std::vector<tSSGUID>& classIDs, tStatus2& status) {
  tCallLogEntry("getSubClassGUIDsFromBaseClass").text("url", url.location).text("classID",
                                                                                storedGuidText(baseClassID));
  const tDeviceClass* base = classOf(baseClassID, status);
  if (!base) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    classIDs.clear();
    // Descendants at every level are listed, not just direct children. Unlike the product list
    // above, the base is left out and entries with product number 0 are kept.
    for (const tDeviceClass& c : kDeviceClasses)
      if (derivesFrom(c, *base)) classIDs.push_back(classIdOf(c));
  });
}

// The typed getters: each reads its type with its reader.
#define QZVYX_CLASS_GETTER(Name, Value, Read, Type)                                                              \
  void tCapabilitiesAccessor::Name(const tURL& url, const tSSGUID& classID, uint32_t attribute, Value value,     \
                                   tStatus2& status) {                                                          \
    Read(url, classID, attribute, nQZMHWCF100::Type, #Name, value, status);                                      \
  }
// The reader's element type is spelled out, while the type of the value is deduced. #Name hands
// the method's own name to the log. For example, getClassBoolAttribute calls readScalar<uint32_t>
// with kClassValueBool, so using it on a kClassValueU32 attribute gives the type error although
// both are read from u32s.
QZVYX_CLASS_GETTER(getClassI32Attribute, int32_t&, readScalar<int32_t>, kClassValueI32)
QZVYX_CLASS_GETTER(getClassU32Attribute, uint32_t&, readScalar<uint32_t>, kClassValueU32)
QZVYX_CLASS_GETTER(getClassBoolAttribute, uint32_t&, readScalar<uint32_t>, kClassValueBool)
QZVYX_CLASS_GETTER(getClassF64Attribute, double&, readScalar<double>, kClassValueF64)
QZVYX_CLASS_GETTER(getClassStringAttribute, tWideString&, readScalar<const char16_t*>, kClassValueString)
QZVYX_CLASS_GETTER(getClassI32VtrAttribute, std::vector<int32_t>&, readList<int32_t>, kClassValueI32Vector)
QZVYX_CLASS_GETTER(getClassU32VtrAttribute, std::vector<uint32_t>&, readList<uint32_t>, kClassValueU32Vector)
QZVYX_CLASS_GETTER(getClassBoolVtrAttribute, std::vector<uint32_t>&, readList<uint32_t>, kClassValueBoolVector)
QZVYX_CLASS_GETTER(getClassF64VtrAttribute, std::vector<double>&, readList<double>, kClassValueF64Vector)
QZVYX_CLASS_GETTER(getClassStringVtrAttribute, std::vector<tWideString>&, readList<const char16_t*>,
                   kClassValueStringVector)
#undef QZVYX_CLASS_GETTER

namespace nStorageSessionJVAK {
// Returns 0 both for a different family and for a class with no family string; only an unknown
// class also sets an error.
uint32_t isModuleInFamily(const tURL& url, const tSSGUID& module, const tWideString& family, tStatus2& status) {
  tCallLogEntry("isModuleInFamily").text("url", url.location).text("classID", storedGuidText(module))
      .text("family", family);
  const tDeviceClass* deviceClass = classOf(module, status);
  if (!deviceClass) return 0;
  for (size_t i = 0; i < deviceClass->attributeCount; ++i) {
    const tDeviceClassAttribute& a = deviceClass->attributes[i];
    // The type is tested before strings[0] is read, because the family is compared as text.
    if (a.identifier == kClassAttributeModuleFamily && a.type == nQZMHWCF100::kClassValueString)
      return nQZMHWCF100::namesEqual(a.strings[0], family) ? 1 : 0;
  }
  return 0;
}
}  // namespace nStorageSessionJVAK

}  // namespace nQZMS100

namespace nQZDPAI100 {

uint32_t getDeviceClassSupportsSimulation(const char16_t* storeURL, tSSRawGUID classID) {
  nQZPAL100::tSSGUID guid;
  guid.data1 = classID.data1;
  guid.data2 = classID.data2;
  guid.data3 = classID.data3;
  std::memcpy(guid.data4, classID.data4, sizeof guid.data4);
  // A null URL is logged as empty text, since a string_view must not be built from a null pointer.
  nQZMSAI100::tCallLogEntry("getDeviceClassSupportsSimulation")
      .text("url", storeURL ? std::u16string_view(storeURL) : std::u16string_view())
      .text("classID", nQZMSAI100::storedGuidText(guid));
  const nQZMHWCF100::tDeviceClass* deviceClass = nQZMS100::findClass(guid);
  // With no status to report through, an unknown class gives 0, just like a class that cannot be
  // simulated.
  return deviceClass && deviceClass->simulatable ? 1 : 0;
}

}  // namespace nQZDPAI100
