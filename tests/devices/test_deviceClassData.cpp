// The device-class data through its exports, as the host calls them: classes
// by product number and type, display names, plug-in devices and
// chassis-family modules that can be simulated, sub-classes and typed class
// attributes, on the simulated framework's catalogue; with the URL the
// framework receives and the outputs a failed call leaves alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyxfu_testing.h>

#include "storageExportsTesting.h"

namespace {

using oxkrtTest::text;

// Class IDs as the host receives them.
const std::string kDev1Class = "5a1d0c3e-7b42-4f0e-9c12-000000007a01";
const std::string kDev2Class = "5a1d0c3e-7b42-4f0e-9c12-000000007a02";
const std::string kDev3Class = "5a1d0c3e-7b42-4f0e-9c12-000000007a03";
// Shares its product type with kDev1Class but cannot be simulated, so it is in the product type's
// list and not in the list of plug-in devices.
const std::string kLegacyClass = "5a1d0c3e-7b42-4f0e-9c12-000000007a04";
// The abstract base of the eight modules. It is no product itself, so asking for its display names
// gives those of its modules.
const std::string kModuleBase = "08e33cd6-13dc-3a39-16cb-e1215a713fb9";
const std::string kJVAKChassis = "5a1d0c3e-7b42-4f0e-9c12-000000007c10";
const std::string kJVAKCompactChassis = "5a1d0c3e-7b42-4f0e-9c12-000000007c1f";
// Takes one digit only: the prefix has 35 characters, and n completes the 36 of a class ID.
// module(1) is the class of product number 0x7C11, and module(0) would be kJVAKChassis.
std::string module(int n) { return "5a1d0c3e-7b42-4f0e-9c12-000000007c1" + std::to_string(n); }

class DeviceClassData : public storageExportsTest::StorageExports {
 protected:
  void SetUp() override {
    StorageExports::SetUp();
    // The log must start empty after the base set-up, because one test expects no framework call
    // at all.
    qzvyxTesting::clearCallLog();
  }
  // A string array holding one text, to see whether a call replaced it (the
  // fixture disposes of what the variable holds at the end).
  LStrArrayHandle* untouchedStrings() {
    LStrArrayHandle* out = outStrings();
    // The layout of a host string array: the 32-bit count at byte 0, then the string handles from
    // byte 8, which keeps 8-byte handles aligned. One element needs 8 + sizeof(LStrHandle) bytes.
    UHandle made = DSNewHandle(8 + sizeof(LStrHandle));
    *reinterpret_cast<int32_t*>(*made) = 1;
    reinterpret_cast<LStrHandle*>(*made + 8)[0] = oxkrtTest::hostString("untouched");
    *out = reinterpret_cast<LStrArrayHandle>(made);
    return out;
  }
  // Gives the URL of the latest logged call to a framework entry point. The name is the
  // framework's, which can differ from that of the export.
  std::string lastURL(const char* entryPoint) {
    std::vector<qzvyxTesting::tCall> calls = qzvyxTesting::callsTo(entryPoint);
    // The marker keeps a call that was never made apart from one made with an empty URL, since the
    // empty URL is an expected value.
    return calls.empty() ? "<no call>" : calls.back()["url"];
  }
  LStrHandle url() { return str(""); }
};

// --- Classes ---

TEST_F(DeviceClassData, AProductNumberGivesItsClassAndAnUnknownOneLeavesTheHandleAsItWas) {
  // An unknown product number is no error: the call returns 0, sets found to 0 and leaves the
  // class ID text alone. Callers must therefore look at the flag before they use the text.
  const struct {
    uint32_t productNumber;
    uint32_t found;
    std::string classID;
  } cases[] = {{0x7A01, 1, kDev1Class}, {0x7A02, 1, kDev2Class}, {0x7A03, 1, kDev3Class},
               {0x7C11, 1, module(1)},  {0x1234, 0, "as it was"}, {0, 0, "as it was"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.productNumber);
    // 77 is neither 0 nor 1, so both outcomes show that the flag was written.
    uint32_t found = 77;
    LStrHandle classID = str("as it was");
    EXPECT_EQ(VyrSDC_getClassIDFromProductNumber(url(), c.productNumber, &found, classID, errorText), 0)
        << text(errorText);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(text(classID), c.classID);
  }
}

TEST_F(DeviceClassData, AProductTypeListsEveryClassOfThatTypeIgnoringCase) {
  // The type must match as a whole apart from case: "simulated POWER supply" finds its class,
  // while one blank at the end finds none. No match is a success with an empty list.
  const struct {
    std::string type;
    std::vector<std::string> classIDs;
  } cases[] = {{"Simulated Multifunction Device", {kDev1Class, kLegacyClass}},
               {"simulated POWER supply", {kDev3Class}},
               {"Simulated Multifunction Device ", {}},  // not trimmed
               {"", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Starts with one element, so an empty result counts only if the call really replaced the
    // array.
    LStrArrayHandle* classIDs = untouchedStrings();
    ASSERT_EQ(VyrSDC_getClassIDsFromProductType(url(), str(c.type), classIDs, errorText), 0) << text(errorText);
    EXPECT_EQ(texts(*classIDs), c.classIDs);
    ASSERT_NE(*classIDs, nullptr) << "an empty list is an array of count 0";
  }
}

TEST_F(DeviceClassData, AClassGivesItsProductsDisplayNamesAndTheBaseClassItsModules) {
  // The three outputs are parallel: an index names the same product in the display names, the
  // short names and the class IDs.
  LStrArrayHandle *first = untouchedStrings(), *second = untouchedStrings(), *ids = untouchedStrings();
  ASSERT_EQ(VyrSDC_getProductDisplayNamesFromClassID(url(), str(kDev1Class), first, second, ids, errorText), 0)
      << text(errorText);
  EXPECT_EQ(texts(*first), std::vector<std::string>{"Simulated Multifunction Device (16 AI, 2 AO)"});
  EXPECT_EQ(texts(*second), std::vector<std::string>{"SMD-7A01"});
  EXPECT_EQ(texts(*ids), std::vector<std::string>{kDev1Class});

  // The abstract base is no product itself; its modules are, in the catalogue's order.
  ASSERT_EQ(VyrSDC_getProductDisplayNamesFromClassID(url(), str("{" + kModuleBase + "}"), first, second, ids,
                                                     errorText),
            0)
      << text(errorText);
  // module(1) to module(8) in rising order, compared as a whole, so a missing, extra or reordered
  // module fails.
  std::vector<std::string> modules;
  for (int n = 1; n <= 8; ++n) modules.push_back(module(n));
  EXPECT_EQ(texts(*ids), modules);
  // Guards the element accesses that follow, since indexing a shorter list would be undefined
  // behaviour.
  ASSERT_EQ(texts(*second).size(), modules.size());
  EXPECT_EQ(texts(*second)[0], "DM-4402");
  EXPECT_EQ(texts(*first)[1], "Simulated Dorvane Module dm-44");

  // An unknown class is the framework's error, with text; the arrays stay.
  LStrArrayHandle *a = untouchedStrings(), *b = untouchedStrings(), *c = untouchedStrings();
  LStrHandle message = str("");
  // This ID is well formed and passes the parse, so the error comes from the framework's lookup.
  // Text that is no ID at all gives kErrorGuidTextInvalid instead.
  EXPECT_EQ(VyrSDC_getProductDisplayNamesFromClassID(url(), str("00000000-0000-0000-0000-000000000001"), a, b, c,
                                                     message),
            kErrorDeviceClassNotFound);
  EXPECT_NE(text(message), "");
  for (LStrArrayHandle* kept : {a, b, c}) EXPECT_EQ(texts(*kept), std::vector<std::string>{"untouched"});
}

TEST_F(DeviceClassData, ThePlugInDevicesThatCanBeSimulatedAndTheSubClassesOfABase) {
  LStrArrayHandle *first = untouchedStrings(), *second = untouchedStrings(), *ids = untouchedStrings();
  ASSERT_EQ(VyrSDC_getPluginDevicesSupportingSimulation(url(), first, second, ids, errorText), 0) << text(errorText);
  EXPECT_EQ(texts(*ids), (std::vector<std::string>{kDev1Class, kDev2Class, kDev3Class}))
      << "the first revision cannot be simulated";
  // Same order as the class IDs above: SMD-7A01 belongs to kDev1Class, SSM-7A02 to kDev2Class and
  // SPS-7A03 to kDev3Class.
  EXPECT_EQ(texts(*second), (std::vector<std::string>{"SMD-7A01", "SSM-7A02", "SPS-7A03"}));
  EXPECT_EQ(texts(*first).size(), 3u);

  LStrArrayHandle* subClasses = untouchedStrings();
  ASSERT_EQ(VyrSDC_getSubClassGUIDsFromBaseClass(url(), str(kModuleBase), subClasses, errorText), 0)
      << text(errorText);
  ASSERT_EQ(texts(*subClasses).size(), 8u);
  // Class IDs go out as 32 digits and 4 hyphens, in lower case and without braces, even though
  // braces are accepted on input. Host code that compares the texts relies on this one form.
  for (const std::string& id : texts(*subClasses)) {
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_of("ABCDEF{}"), std::string::npos) << id;
  }
  // The variable still holds the eight modules. A class without sub-classes must succeed and
  // replace them with an empty list.
  ASSERT_EQ(VyrSDC_getSubClassGUIDsFromBaseClass(url(), str(kDev1Class), subClasses, errorText), 0);
  EXPECT_EQ(texts(*subClasses), std::vector<std::string>{});
}

// The module query: the family's modules that can be simulated, are not kept
// out and have a name, sorted ignoring case (a prefix first) in the first
// array and in the framework's order, pairwise with their class IDs, in the
// others. The kept-out, unsimulatable, unnamed and other family's modules are
// in none.
TEST_F(DeviceClassData, TheFamilysSimulatableModulesSortedAndInTheirOwnOrder) {
  // Ignoring case, "dm-44" comes before "DM-4402" because it is a prefix of it; a plain byte
  // comparison would put it last. The class IDs pair with found, not with sorted: sorted[0] is
  // "DM-1100 Bridge", but its class, module(3), is at index 2, next to found[2]. Looking up an ID
  // with an index into sorted would pick the wrong module.
  const struct {
    std::string family;
    std::vector<std::string> sorted, found, classIDs;
  } cases[] = {{kJVAKChassis,
                {"DM-1100 Bridge", "dm-44", "DM-4402", "Dm-5500"},
                {"DM-4402", "dm-44", "DM-1100 Bridge", "Dm-5500"},
                {module(1), module(2), module(3), module(8)}},
               {kJVAKCompactChassis, {"DM-9000 Compact"}, {"DM-9000 Compact"}, {module(4)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    LStrArrayHandle *sorted = untouchedStrings(), *found = untouchedStrings(), *ids = untouchedStrings();
    ASSERT_EQ(VyrSDC_getjVAKModulesSupportingSimulation(url(), str(c.family), sorted, found, ids, errorText), 0)
        << text(errorText);
    EXPECT_EQ(texts(*sorted), c.sorted);
    EXPECT_EQ(texts(*found), c.found);
    EXPECT_EQ(texts(*ids), c.classIDs);
  }
  // A family class without a family is the framework's error; nothing written.
  LStrArrayHandle *sorted = untouchedStrings(), *found = untouchedStrings(), *ids = untouchedStrings();
  // kDev2Class is a known class, so the ID parses and the class is found; what it lacks is the
  // family attribute the query starts from.
  EXPECT_EQ(VyrSDC_getjVAKModulesSupportingSimulation(url(), str(kDev2Class), sorted, found, ids, errorText),
            kErrorDeviceClassAttributeNotFound);
  for (LStrArrayHandle* kept : {sorted, found, ids}) EXPECT_EQ(texts(*kept), std::vector<std::string>{"untouched"});
}

// --- Class attributes ---

TEST_F(DeviceClassData, EveryAttributeTypeReadsTheFrameworksValue) {
  LStrHandle id = str(kDev1Class);
  LStrHandle message = str("");
  int32_t i32 = 0;
  // The Boolean attribute is returned in a 32-bit value, not in a host Boolean byte, so its output
  // variable must be four bytes wide.
  uint32_t u32 = 0, flag = 0;
  double f64 = 0;
  EXPECT_EQ(VyrSDC_getClassAttributeI32(url(), id, 0x2A00, &i32, message), 0) << text(message);
  EXPECT_EQ(i32, -5);
  EXPECT_EQ(VyrSDC_getClassAttributeU32(url(), id, 0x2A01, &u32, message), 0);
  // Above the signed maximum of 2147483647. Passed through a signed 32-bit value, it would read as
  // -294967296.
  EXPECT_EQ(u32, 4000000000u);
  EXPECT_EQ(VyrSDC_getClassAttributeBool(url(), id, 0x2A02, &flag, message), 0);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(VyrSDC_getClassAttributeF64(url(), id, 0x2A03, &f64, message), 0);
  EXPECT_EQ(f64, 2.5);
  LStrHandle value = str("old");
  EXPECT_EQ(VyrSDC_getClassAttributeString(url(), id, 0x2A04, value, message), 0);
  EXPECT_EQ(text(value), "Multifunction I/O");
  // An attribute with an empty text is a success and must clear the handle, which still holds
  // "Multifunction I/O" from the call before.
  EXPECT_EQ(VyrSDC_getClassAttributeString(url(), id, 0x2A0B, value, message), 0);
  EXPECT_EQ(text(value), "");

  UHandle* i32s = outArray();
  EXPECT_EQ(VyrSDC_getClassAttribute1DI32(url(), id, 0x2A05, i32s, message), 0);
  EXPECT_EQ(numbers<int32_t>(*i32s), (std::vector<int32_t>{-1, 0, 7}));
  UHandle* u32s = outArray();
  EXPECT_EQ(VyrSDC_getClassAttribute1DU32(url(), id, 0x2A06, u32s, message), 0);
  // 4294967295 is the largest 32-bit unsigned value, so this list too shows that no element is
  // clipped to the signed range.
  EXPECT_EQ(numbers<uint32_t>(*u32s), (std::vector<uint32_t>{1, 4294967295u}));
  // Booleans as the framework's 32-bit values in an i32 array, not host Boolean bytes.
  UHandle* flags = outArray();
  EXPECT_EQ(VyrSDC_getClassAttribute1DBool(url(), id, 0x2A07, flags, message), 0);
  // 4 bytes of count and three elements of 4 bytes make 16. With one byte for each Boolean the
  // size would be 7.
  EXPECT_EQ(oxkrtTesting::handleSize(*flags), 4 + 3 * 4);
  EXPECT_EQ(numbers<int32_t>(*flags), (std::vector<int32_t>{1, 0, 1}));
  UHandle* f64s = outArray();
  EXPECT_EQ(VyrSDC_getClassAttribute1DF64(url(), id, 0x2A08, f64s, message), 0);
  EXPECT_EQ(numbers<double>(*f64s), (std::vector<double>{0.5, -10}));
  LStrArrayHandle* names = untouchedStrings();
  EXPECT_EQ(VyrSDC_getClassAttribute1DString(url(), id, 0x2A09, names, message), 0);
  EXPECT_EQ(texts(*names), (std::vector<std::string>{"ai", "ao", "di"}));
  // The same variable still holds the three names, so the empty list has to replace them.
  EXPECT_EQ(VyrSDC_getClassAttribute1DString(url(), id, 0x2A0A, names, message), 0);
  EXPECT_EQ(texts(*names), std::vector<std::string>{});
  EXPECT_EQ(text(message), "") << "success leaves the caller's text alone";
}

TEST_F(DeviceClassData, AMissingAttributeAnotherTypeOrAnUnknownClassIsAnErrorAndTheOutputStays) {
  // The three failures keep their own codes: a missing attribute, an attribute of another type,
  // and a class the framework does not know. Each must leave the caller's array at its old content
  // and write an error text.
  const struct {
    const char* what;
    std::string classID;
    uint32_t attribute;
    int32_t code;
  } cases[] = {{"no such attribute", kDev1Class, 0x2AFF, kErrorDeviceClassAttributeNotFound},
               {"a text, not a list", kDev1Class, 0x2A04, kErrorDeviceClassAttributeType},
               {"an unknown class", "00000000-0000-0000-0000-00000000abcd", 0x2A05, kErrorDeviceClassNotFound}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The array is filled with 42 before the call, so an output emptied or replaced on failure
    // would be noticed.
    UHandle* values = outArray();
    *values = array(std::vector<int32_t>{42});
    LStrHandle message = str("");
    EXPECT_EQ(VyrSDC_getClassAttribute1DI32(url(), str(c.classID), c.attribute, values, message), c.code);
    EXPECT_EQ(numbers<int32_t>(*values), std::vector<int32_t>{42});
    EXPECT_NE(text(message), "");
  }
  int32_t value = 9;
  // 0x2A03 holds the double 2.5. Asked for as an I32 it is a type error; the value is not
  // converted.
  EXPECT_EQ(VyrSDC_getClassAttributeI32(url(), str(kDev1Class), 0x2A03, &value, errorText),
            kErrorDeviceClassAttributeType);
}

// --- The inputs ---

TEST_F(DeviceClassData, AClassIDTextThatDoesNotParseIsTheParsesCodeWithNothingWritten) {
  LStrHandle bad = str("not-a-guid");
  LStrArrayHandle *a = untouchedStrings(), *b = untouchedStrings(), *c = untouchedStrings();
  // The text is refused whichever export receives it, with the same code, so a caller can tell a
  // malformed ID from an unknown class.
  EXPECT_EQ(VyrSDC_getProductDisplayNamesFromClassID(url(), bad, a, b, c, errorText), kErrorGuidTextInvalid);
  EXPECT_EQ(VyrSDC_getjVAKModulesSupportingSimulation(url(), bad, a, b, c, errorText), kErrorGuidTextInvalid);
  EXPECT_EQ(VyrSDC_getSubClassGUIDsFromBaseClass(url(), bad, a, errorText), kErrorGuidTextInvalid);
  // One check after all three calls is enough, because a write by any of them would have replaced
  // an "untouched" text for good.
  for (LStrArrayHandle* kept : {a, b, c}) EXPECT_EQ(texts(*kept), std::vector<std::string>{"untouched"});
  LStrHandle value = str("untouched");
  EXPECT_EQ(VyrSDC_getClassAttributeString(url(), bad, 0x2A04, value, errorText), kErrorGuidTextInvalid);
  EXPECT_EQ(text(value), "untouched");
  double f64 = 7;
  EXPECT_EQ(VyrSDC_getClassAttributeF64(url(), bad, 0x2A03, &f64, errorText), kErrorGuidTextInvalid);
  // Scalars follow the same rule as handles here: on a parse error the caller's value stays as it
  // was.
  EXPECT_EQ(f64, 7);
  EXPECT_NE(text(errorText), "");
}

TEST_F(DeviceClassData, TheStoreURLReachesTheFrameworkWithoutOneTrailingNul) {
  // The explicit length of 18 keeps the NUL: "C:\stores\lab.ini" has 17 characters, and a string
  // built from the bare literal would end before it. The framework must receive the 17 without it.
  // Blanks are part of the URL and stay, and a null handle counts as an empty URL.
  const struct {
    const char* what;
    LStrHandle url;
    std::string received;
  } cases[] = {{"a null handle", nullptr, ""},
               {"no bytes", str(""), ""},
               {"a trailing NUL", str(std::string("C:\\stores\\lab.ini\0", 18)), "C:\\stores\\lab.ini"},
               {"not trimmed", str(" lab "), " lab "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t found = 0;
    // The class ID handle is null here and the call still succeeds, so that output is optional,
    // unlike the found flag.
    ASSERT_EQ(VyrSDC_getClassIDFromProductNumber(c.url, 0x7A01, &found, nullptr, errorText), 0) << text(errorText);
    EXPECT_EQ(lastURL("getClassIDFromProductNumber"), c.received);
    int32_t value = 0;
    ASSERT_EQ(VyrSDC_getClassAttributeI32(c.url, str(kDev1Class), 0x2A00, &value, errorText), 0);
    // A second export confirms that the class attribute calls treat the URL in the same way. The
    // framework's name for the call puts I32 before Attribute, the export's puts it after.
    EXPECT_EQ(lastURL("getClassI32Attribute"), c.received);
  }
}

// A null found flag or scalar value is refused before the framework is asked.
TEST_F(DeviceClassData, ANullScalarOutputIsANullOutputErrorBeforeTheFrameworkCall) {
  LStrHandle message = str("");
  // The class ID handle is valid here, so the null found flag alone causes the refusal, which
  // still writes an error text.
  EXPECT_EQ(VyrSDC_getClassIDFromProductNumber(url(), 0x7A01, nullptr, str(""), message), kErrorNullOutput);
  EXPECT_NE(text(message), "");
  LStrHandle id = str(kDev1Class);
  // Class and attribute are ones that can be read, each with the type it is asked for, so the null
  // pointer is the only reason to fail.
  EXPECT_EQ(VyrSDC_getClassAttributeI32(url(), id, 0x2A00, nullptr, errorText), kErrorNullOutput);
  EXPECT_EQ(VyrSDC_getClassAttributeU32(url(), id, 0x2A01, nullptr, errorText), kErrorNullOutput);
  EXPECT_EQ(VyrSDC_getClassAttributeBool(url(), id, 0x2A02, nullptr, errorText), kErrorNullOutput);
  EXPECT_EQ(VyrSDC_getClassAttributeF64(url(), id, 0x2A03, nullptr, errorText), kErrorNullOutput);
  // Holds for all five calls together, as the log was last cleared in SetUp.
  EXPECT_TRUE(qzvyxTesting::callLog().empty());
}

}  // namespace
