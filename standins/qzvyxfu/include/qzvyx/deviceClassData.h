// The device-class data of a store: the framework's catalogue, in which
// every kind of hardware (a product, a module, a plug-in device) is a class
// with a class ID and typed class attributes (qzmhwcf/deviceClasses.h).
//
// The catalogue is the same in every store: the URL names the store the
// caller asks about and is not read further. Every function does nothing
// while the status holds an error (getDeviceClassSupportsSimulation takes
// none). A class ID of no class gives kErrorDeviceClassNotFound; a class
// without the attribute kErrorDeviceClassAttributeNotFound, an attribute of
// another type than the getter's kErrorDeviceClassAttributeType. Lists come
// in the catalogue's order. Safe for concurrent callers.
#pragma once

#include <cstdint>
#include <vector>

#include <qzpal/tSSGUID.h>
#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>

namespace nQZMS100 {

using nQZMSAI100::tStatus2;
using nQZMSAI100::tWideString;
using nQZPAL100::tSSGUID;

// The class attributes with a role of their own.
inline constexpr uint32_t kClassAttributeModuleFamily = 0x2FAB;    // String: a chassis's family, or a module's
inline constexpr uint32_t kClassAttributeNotSimulatable = 0x2A3B;  // Bool: non-zero keeps a module out
inline constexpr uint32_t kClassAttributeModuleName = 0x29C2;      // String: a module's name in the lists

// The base class of the chassis-family modules, 08e33cd6-13dc-3a39-16cb-e1215a713fb9.
inline constexpr tSSGUID kJVAKModuleBaseClass{0x08E33CD6, 0x13DC, 0x3A39, {0x16, 0xCB, 0xE1, 0x21, 0x5A, 0x71, 0x3F, 0xB9}};

class QZVYXFU_API tCapabilitiesAccessor {
 public:
  // 1 with the class ID of the class of that product number, 0 (the ID
  // untouched, no error) when none has it.
  static uint32_t getClassIDFromProductNumber(const tURL& url, uint32_t productNumber, tSSGUID& classID,
                                              tStatus2& status);
  // The classes of that product type (a product name, ignoring case); their count.
  static uint32_t getClassIDsFromProductType(const tURL& url, const tWideString& productType,
                                             std::vector<tSSGUID>& classIDs, tStatus2& status);
  // The class and each of its sub-classes that is a product (has a product
  // number): the first and second display names and the class IDs, parallel.
  static void getProductDisplayNamesFromClassGUID(const tURL& url, const tSSGUID& classID,
                                                  std::vector<tWideString>& first, std::vector<tWideString>& second,
                                                  std::vector<tSSGUID>& classIDs, tStatus2& status);
  // The plug-in devices (classes of kind device) that can be simulated, as above.
  static void getPluginDevicesThatSupportSimulation(const tURL& url, std::vector<tWideString>& first,
                                                    std::vector<tWideString>& second, std::vector<tSSGUID>& classIDs,
                                                    tStatus2& status);
  // Every class that derives from the base, directly or through others.
  static void getSubClassGUIDsFromBaseClass(const tURL& url, const tSSGUID& baseClassID,
                                            std::vector<tSSGUID>& classIDs, tStatus2& status);

  // The class attributes by type; the lists replace the caller's vector.
  static void getClassI32Attribute(const tURL& url, const tSSGUID& classID, uint32_t attribute, int32_t& value,
                                   tStatus2& status);
  static void getClassU32Attribute(const tURL& url, const tSSGUID& classID, uint32_t attribute, uint32_t& value,
                                   tStatus2& status);
  static void getClassBoolAttribute(const tURL& url, const tSSGUID& classID, uint32_t attribute, uint32_t& value,
                                    tStatus2& status);
  static void getClassF64Attribute(const tURL& url, const tSSGUID& classID, uint32_t attribute, double& value,
                                   tStatus2& status);
  static void getClassStringAttribute(const tURL& url, const tSSGUID& classID, uint32_t attribute,
                                      tWideString& value, tStatus2& status);
  static void getClassI32VtrAttribute(const tURL& url, const tSSGUID& classID, uint32_t attribute,
                                      std::vector<int32_t>& value, tStatus2& status);
  static void getClassU32VtrAttribute(const tURL& url, const tSSGUID& classID, uint32_t attribute,
                                      std::vector<uint32_t>& value, tStatus2& status);
  static void getClassBoolVtrAttribute(const tURL& url, const tSSGUID& classID, uint32_t attribute,
                                       std::vector<uint32_t>& value, tStatus2& status);
  static void getClassF64VtrAttribute(const tURL& url, const tSSGUID& classID, uint32_t attribute,
                                      std::vector<double>& value, tStatus2& status);
  static void getClassStringVtrAttribute(const tURL& url, const tSSGUID& classID, uint32_t attribute,
                                         std::vector<tWideString>& value, tStatus2& status);
};

namespace nStorageSessionJVAK {
// 1 when the module's class names that family (its module-family attribute,
// ignoring case); 0 for a class without one.
QZVYXFU_API uint32_t isModuleInFamily(const tURL& url, const tSSGUID& module, const tWideString& family,
                                      tStatus2& status);
}  // namespace nStorageSessionJVAK

}  // namespace nQZMS100

namespace nQZDPAI100 {

// A class ID as a plain 16-byte value, laid out as tSSGUID.
struct tSSRawGUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(tSSRawGUID) == 16);

// 1 when the class can be simulated; 0 for a class that cannot, or for no
// class. The store URL is NUL-terminated text (null: the default store).
QZVYXFU_API uint32_t getDeviceClassSupportsSimulation(const char16_t* storeURL, tSSRawGUID classID);

}  // namespace nQZDPAI100
