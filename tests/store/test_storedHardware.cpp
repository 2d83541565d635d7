// Stored hardware as a host program makes and asks about it: devices,
// products, modules and accessories of the device-class catalogue created
// through a writer and read back from a new session, the class answers, and
// the virtual TEDS of a physical channel, which a save in the default store
// makes the configured channel's record.
#include <filesystem>
#include <functional>

#include <oxkrt_testing.h>
#include <qzmhwcf/teds.h>
#include <qzmhwcfu_testing.h>
#include <qzvyx/enums.h>
#include <qzvyxfu_testing.h>

#include "storageExportsTesting.h"

namespace {

using namespace storageExportsTest;

// The class ID of a catalogue class, as the host writes GUIDs.
std::string classId(uint32_t productNumber) {
  // The product number fills the last group as twelve hex digits: 0x7A01 gives
  // 5a1d0c3e-7b42-4f0e-9c12-000000007a01. That is always 36 characters, because a uint32_t needs
  // at most eight of the twelve, so 40 bytes hold it with its terminator.
  char text[40];
  std::snprintf(text, sizeof text, "5a1d0c3e-7b42-4f0e-9c12-%012x", productNumber);
  return text;
}
constexpr uint32_t kMultifunction = 0x7A01, kSensor = 0x7A02, kPowerSupply = 0x7A03, kChassis = 0x7A10,
                   kVoltageModule = 0x7A11, kTerminalBlock = 0x7B01;
// These numbers reach the exports through `classId`, except kCable, which `createVAMBCable` takes
// as a plain number.
constexpr uint32_t kTedsInterface = 0x7C01, kJVAKChassis = 0x7C10, kDorvaneModule = 0x7C11, kBROVChassis = 0x7C20,
                   kBROVModule = 0x7C21, kWKVCarrier = 0x7C30, kPowerModule = 0x7C31, kAnalogModule = 0x7C32,
                   kDualStageModule = 0x7C33, kCable = 0x7C40, kTarnbeckCarrier = 0x7C50, kTarnbeckDevice = 0x7C51,
                   kTarnbeckCard = 0x7C52;
constexpr uint32_t kSlotAttribute = 0x7F00, kCommunicatingDevice = 0x7F04, kCommunicationMode = 0x7F05,
                   kConnectedDevice = 0x7F08;

// Helpers for creating objects and reading them back. They check with EXPECT, so a failed call is
// reported with the store's error text and the test goes on with an empty or zero result.
class StoredHardware : public StorageExports {
 protected:
  // A new object's GUID text, or "" when the export wrote none.
  std::string created(int32_t code, LStrHandle out) {
    EXPECT_EQ(code, 0) << text(errorText);
    return text(out);
  }
  // An empty host string for an export to write a GUID into. Since it starts empty, a refused
  // creation can be checked by the text still being "".
  LStrHandle newGuid() { return str(""); }
  std::string createDevice(uint32_t w, uint32_t productNumber, uint32_t slot = 0) {
    LStrHandle out = newGuid();
    // The creation runs while the arguments of `created` are evaluated, so `out` is already filled
    // when `created` reads it. The handle is passed by value, but both copies lead to the same
    // string.
    return created(VyrStorage_createDevice(w, str(classId(productNumber)), slot, out, &errorText), out);
  }
  uint32_t u32Of(uint32_t token, const std::string& object, uint32_t attribute) {
    uint32_t value = 0;
    EXPECT_EQ(VyrStorage_getAttributeU32(token, str(object), attribute, &value, &errorText), 0) << text(errorText);
    return value;
  }
  // Fits the queries that take a token and an object's GUID and return one string: class ID, name
  // and parent GUID all have this signature.
  std::string textOf(int32_t (*query)(uint32_t, LStrHandle, LStrHandle*, LStrHandle*), uint32_t token,
                     const std::string& object) {
    LStrHandle* out = outString();
    EXPECT_EQ(query(token, str(object), out, &errorText), 0) << text(errorText);
    return text(*out);
  }
};

// Creates four related objects through one writer, saves, and then reads them through a session
// opened after the save, so that the answers come from the stored state and not from the writer's
// edits.
TEST_F(StoredHardware, EachCreatedObjectReadsBackInANewSessionWithItsParentSlotAndClass) {
  StoreFile store;
  const uint32_t w = writer(session(store));
  const std::string device = createDevice(w, kMultifunction, 3);
  LStrHandle chassisOut = newGuid(), moduleOut = newGuid(), accessoryOut = newGuid();
  const std::string chassis =
      created(VyrStorage_createProduct(w, str(classId(kChassis)), 0, chassisOut, &errorText), chassisOut);
  // The chassis is not saved yet. The module can name it as its parent because the writer sees its
  // own earlier edits.
  const std::string module = created(
      VyrStorage_createModuleProduct(w, str(chassis), str(classId(kVoltageModule)), 2, moduleOut, &errorText),
      moduleOut);
  const std::string accessory = created(
      VyrStorage_createAccessory(w, str(device), str(classId(kTerminalBlock)), 0, accessoryOut, &errorText),
      accessoryOut);
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0) << text(errorText);

  const uint32_t s = session(store);
  const struct {
    // A reference to the GUID strings above, which outlive the table; `parent` is a copy because
    // some rows build it from a literal.
    const std::string& object;
    uint32_t productNumber;
    std::string parent;
    uint32_t slot;
    const char* name;
  } expected[] = {
      {device, kMultifunction, "", 3, "Dev1"},
      {chassis, kChassis, "", 0, "Chassis1"},
      {module, kVoltageModule, chassis, 2, "Mod1"},
      {accessory, kTerminalBlock, device, 0, "Accessory1"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    // Stops here if a creation gave no GUID, since the queries below would then only repeat that
    // failure.
    ASSERT_EQ(e.object.size(), 36u) << "36 lower-case characters";
    EXPECT_EQ(textOf(VyrStorage_getClassIDFromGUID, s, e.object), classId(e.productNumber));
    EXPECT_EQ(textOf(VyrStorage_getNameFromGUID, s, e.object), e.name);
    LStrHandle* parent = outString();
    EXPECT_EQ(VyrStorage_getParentObjectGUID(s, str(e.object), parent, &errorText), 0);
    // For an object without a parent only the success of the query is checked, not the text it
    // gives.
    if (!e.parent.empty()) {
      EXPECT_EQ(text(*parent), e.parent);
    }
    // Slot 0 is not read back; only rows with another slot, 3 for the device and 2 for the module,
    // are compared.
    if (e.slot) {
      EXPECT_EQ(u32Of(s, e.object, kSlotAttribute), e.slot);
    }
  }
  LStrArrayHandle* children = outStrings();
  ASSERT_EQ(VyrStorage_getChildrenGUIDs(s, str(chassis), children, &errorText), 0);
  // Exactly one child: the accessory, which hangs on the device, must not appear under the
  // chassis.
  EXPECT_EQ(texts(*children), std::vector<std::string>{module});
}

TEST_F(StoredHardware, AWrongClassAMissingParentOrATakenSlotIsRefusedAndWritesNoGuid) {
  StoreFile store;
  const uint32_t w = writer(session(store));
  LStrHandle chassisOut = newGuid();
  const std::string chassis =
      created(VyrStorage_createProduct(w, str(classId(kChassis)), 0, chassisOut, &errorText), chassisOut);
  LStrHandle first = newGuid();
  // Occupies slot 1 for the first case below. The cases about the class or the parent use slot 2,
  // which stays free, so that the slot cannot be what they are refused for.
  ASSERT_EQ(VyrStorage_createModuleProduct(w, str(chassis), str(classId(kVoltageModule)), 1, first, &errorText), 0);
  const std::string missing = "99999999-0000-4000-8000-000000000001";
  // A slot the chassis does not have, 5, gives the same code as one already taken, 1; callers
  // cannot tell the two apart by the code.
  const struct {
    const char* what;
    std::string parent;
    uint32_t productNumber;
    uint32_t slot;
    int32_t code;
  } cases[] = {
      {"a taken slot", chassis, kVoltageModule, 1, kErrorStoredSlotTaken},
      {"a slot the chassis has not", chassis, kVoltageModule, 5, kErrorStoredSlotTaken},
      {"a class of another kind", chassis, kMultifunction, 2, kErrorDeviceClassKind},
      {"no class", chassis, 0x1234, 2, kErrorDeviceClassNotFound},
      {"a parent the store lacks", missing, kVoltageModule, 2, kErrorStoredObjectNotFound},
      {"a GUID text that does not parse", "not a guid", kVoltageModule, 2, kErrorGuidTextInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh output for each case, so that a GUID written by one cannot be blamed on another.
    LStrHandle out = newGuid();
    EXPECT_EQ(VyrStorage_createModuleProduct(w, str(c.parent), str(classId(c.productNumber)), c.slot, out, &errorText),
              c.code);
    EXPECT_EQ(text(out), "");
    EXPECT_NE(text(errorText), "");
  }
  LStrHandle out = newGuid();
  // The same chassis class was accepted by `createProduct` above, so it is the kind that
  // `createDevice` refuses and not an unknown class.
  EXPECT_EQ(VyrStorage_createDevice(w, str(classId(kChassis)), 0, out, &errorText), kErrorDeviceClassKind)
      << "a chassis is no device";
  EXPECT_EQ(VyrStorage_createDevice(0xCCCC1234u, str(classId(kMultifunction)), 0, out, &errorText), kErrorNoSuchToken);
  EXPECT_EQ(text(out), "");
  EXPECT_EQ(VyrStorage_createAccessory(w, str("{bad"), str(classId(kTerminalBlock)), 0, out, &errorText),
            kErrorGuidTextInvalid);
  EXPECT_EQ(text(out), "");
}

// Asks the same questions twice: through the writer before the save, when only the writer has the
// devices, and through the session after it. The session was opened before the devices existed, so
// its queries follow the store's saved state.
TEST_F(StoredHardware, TheCapabilityQueriesGiveTheTablesAnswersThroughSessionAndWriterTokens) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  const std::string multifunction = createDevice(w, kMultifunction);
  const std::string sensor = createDevice(w, kSensor);
  const std::string supply = createDevice(w, kPowerSupply);
  using tQuery = int32_t (*)(uint32_t, LStrHandle, uint32_t*, LStrHandle*);
  // Each row is one query with its expected answer for each of the three devices, in the order in
  // which the loop below pairs them.
  const struct {
    const char* what;
    tQuery query;
    uint32_t multifunction, sensor, supply;
  } answers[] = {
      {"WKV digitization", VyrStorage_isWKVDigitizationSupported, 1, 1, 0},
      {"TEDS communication", VyrStorage_isTedsCommunicationSupported, 0, 1, 0},
      {"BROV digitization", VyrStorage_isBROVDigitizationSupported, 1, 0, 0},
      {"BROV communication", VyrStorage_isBROVCommunicationSupported, 1, 0, 0},
  };
  auto ask = [&](uint32_t token) {
    for (const auto& a : answers) {
      SCOPED_TRACE(a.what);
      for (auto [object, answer] : {std::pair{multifunction, a.multifunction}, std::pair{sensor, a.sensor},
                                    std::pair{supply, a.supply}}) {
        // 7 is neither answer, so a query that returns 0 without writing its output fails the
        // comparison.
        uint32_t value = 7;
        EXPECT_EQ(a.query(token, str(object), &value, &errorText), 0) << text(errorText);
        EXPECT_EQ(value, answer);
      }
    }
    UHandle* resources = outArray();
    EXPECT_EQ(VyrStorage_getDeviceResources(token, str(multifunction), 2, resources, &errorText), 0);
    EXPECT_EQ(numbers<uint32_t>(*resources), (std::vector<uint32_t>{0, 1, 2, 3})) << "its counters";
    // Reuses the array that held four counters, so the query must also shrink an earlier result to
    // nothing.
    EXPECT_EQ(VyrStorage_getDeviceResources(token, str(supply), 0, resources, &errorText), 0);
    // No resources are reported as an allocated array of length zero, not as a null handle, and
    // `numbers` is only called once that is known.
    ASSERT_NE(*resources, nullptr);
    EXPECT_EQ(numbers<uint32_t>(*resources).size(), 0u) << "a power supply has no analog inputs";
  };
  {
    SCOPED_TRACE("the writer's token");
    ask(w);
  }
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0);
  {
    SCOPED_TRACE("a session's token");
    ask(s);
  }
  uint32_t value = 7;
  // The two failures are kept apart: a valid token with an object the store lacks, then a known
  // sensor with a token that was never given out.
  EXPECT_EQ(VyrStorage_isWKVDigitizationSupported(s, str("99999999-0000-4000-8000-000000000001"), &value, &errorText),
            kErrorStoredObjectNotFound);
  EXPECT_EQ(VyrStorage_isWKVDigitizationSupported(0xCC00FFFFu, str(sensor), &value, &errorText), kErrorNoSuchToken);
}

TEST_F(StoredHardware, AVirtualTedsKeepsEveryByteAndGivesItsTemplateBack) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  createDevice(w, kSensor);  // Dev1
  nQZMHWCF100::tTedsRecord record;
  record.kind = nQZMHWCF100::kTedsMicrophone;
  std::string bytes;
  // Tries serial numbers until the encoding ends in a 0 byte, the case that a copy treating the
  // text as zero-terminated would cut short. The test for empty comes first because `back` may not
  // be called on the empty string of the first pass.
  for (uint32_t serial = 0; serial < 256 && (bytes.empty() || bytes.back() != 0); ++serial) {
    record.serialNumber = serial;
    nQZMDBG100::tStatus2 status;
    bytes = nQZMHWCF100::encodeTedsBitstream(record, status);
  }
  ASSERT_EQ(bytes.back(), 0) << "a bitstream that ends in a 0 byte";
  LStrHandle bitstream = str(bytes);
  ASSERT_EQ(VyrStorage_addVirtualTeds(w, str("Dev1/ai3"), bitstream, &errorText), 0) << text(errorText);
  // Hands the template ID back and `fromStore` through the reference. On a failure the ID is 0 and
  // the error names the channel, and the test continues.
  auto templateOf = [&](uint32_t token, const std::string& channel, uint32_t& fromStore) {
    uint32_t id = 0;
    const int32_t code = VyrStorage_getTedsTemplateID(token, str(channel), &id, &fromStore, &errorText);
    EXPECT_EQ(code, 0) << channel << ": " << text(errorText);
    return id;
  };
  uint32_t fromStore = 7;
  // The channel was added as Dev1/ai3, so this also shows that the lookup ignores case, and that
  // the writer finds its own TEDS before any save.
  EXPECT_EQ(templateOf(w, "dev1/AI3", fromStore), nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsMicrophone));
  EXPECT_EQ(fromStore, 1u);
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0);
  EXPECT_EQ(templateOf(s, "Dev1/ai3", fromStore), nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsMicrophone));
  // The configured sensor device's own TEDS: the default has an accelerometer on Dev2/ai4.
  EXPECT_EQ(templateOf(s, "Dev2/ai4", fromStore), nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsAccelerometer));
  // 0 here against 1 above: the record comes from the configured device and not from a virtual
  // TEDS in the store.
  EXPECT_EQ(fromStore, 0u);

  uint32_t id = 0;
  // Dev1 has this channel but no TEDS on it, which is a different error from a channel that does
  // not exist.
  EXPECT_EQ(VyrStorage_getTedsTemplateID(s, str("Dev1/ai2"), &id, &fromStore, &errorText), kErrorTedsNotFound);
  // The same bitstream without its final 0 byte is refused, so the acceptance above shows that the
  // byte arrived.
  EXPECT_EQ(VyrStorage_addVirtualTeds(w, str("Dev1/ai2"), str(bytes.substr(0, bytes.size() - 1)), &errorText),
            kErrorTedsBitstreamInvalid);
  // The sensor has ai3 but neither ai8 nor ao0, so a virtual TEDS needs a channel that the stored
  // device really has.
  EXPECT_EQ(VyrStorage_addVirtualTeds(w, str("Dev1/ai8"), bitstream, &errorText), kErrorPhysicalChannelNotFound);
  EXPECT_EQ(VyrStorage_addVirtualTeds(w, str("Dev1/ao0"), bitstream, &errorText), kErrorPhysicalChannelNotFound);

  // Scannable where the device supports TEDS communication: the stored
  // sensor device, the configured one, not the configured voltage module.
  const struct {
    const char* channel;
    uint32_t scannable;
  } channels[] = {{"Dev1/ai0", 1}, {"Dev2/ai0", 1}, {"Mod1/ai0", 0}};
  for (const auto& c : channels) {
    SCOPED_TRACE(c.channel);
    uint32_t scannable = 7;
    EXPECT_EQ(VyrStorage_isChannelScannableForTeds(s, str(c.channel), &scannable, &errorText), 0) << text(errorText);
    EXPECT_EQ(scannable, c.scannable);
  }
}

// The creations of chassis, modules, carriers, cables and cards: each under
// the parent its first GUID names, at its slot, of its class, read back from
// a new session after the save.
TEST_F(StoredHardware, ChassisModulesCarriersCablesAndCardsReadBackUnderTheirParents) {
  StoreFile store;
  const uint32_t w = writer(session(store));
  std::vector<std::string> made;  // in the order of the cases: a case's parent is an earlier one
  // The exports differ in their parameters, so each row wraps its own call. The class, slot and
  // parent fields must agree with what the lambda passes: the Dorvane module has parent 1 and slot
  // 8 in both places, and the read-back compares against the fields.
  const struct tCase {
    const char* what;
    uint32_t productNumber;
    int parent;  // index into `made`, -1 for none
    uint32_t slot;
    const char* name;
    std::function<int32_t(uint32_t, const std::string&, LStrHandle)> create;
  } cases[] = {
      {"TEDS interface", kTedsInterface, -1, 0, "TEDSInterface1",
       [this](uint32_t w, const std::string&, LStrHandle out) {
         return VyrStorage_createTEDSInterface(w, str(classId(kTedsInterface)), 0, out, &errorText);
       }},
      {"JVAK chassis", kJVAKChassis, -1, 0, "JVAKChassis1",
       [this](uint32_t w, const std::string&, LStrHandle out) {
         return VyrStorage_createJVAKChassis(w, str(classId(kJVAKChassis)), 0, out, &errorText);
       }},
      {"Dorvane module", kDorvaneModule, 1, 8, "DorvaneMod1",
       [this](uint32_t w, const std::string& parent, LStrHandle out) {
         return VyrStorage_createDorvaneModule(w, str(parent), str(classId(kDorvaneModule)), 8, out, &errorText);
       }},
      {"BROV chassis", kBROVChassis, -1, 0, "BROVChassis1",
       [this](uint32_t w, const std::string&, LStrHandle out) {
         return VyrStorage_createBROVChassis(w, str(classId(kBROVChassis)), 0, out, &errorText);
       }},
      {"BROV module", kBROVModule, 3, 2, "BROVMod1",
       [this](uint32_t w, const std::string& parent, LStrHandle out) {
         return VyrStorage_createBROVModule(w, str(parent), str(classId(kBROVModule)), 2, out, &errorText);
       }},
      {"WKV carrier", kWKVCarrier, -1, 0, "WKVCarrier1",
       [this](uint32_t w, const std::string&, LStrHandle out) {
         return VyrStorage_createWKVCarrier(w, str(classId(kWKVCarrier)), 0, out, &errorText);
       }},
      {"WKV module", kAnalogModule, 5, 1, "WKVMod1",
       [this](uint32_t w, const std::string& parent, LStrHandle out) {
         return VyrStorage_createWKVModule(w, str(parent), str(classId(kAnalogModule)), 1, out, &errorText);
       }},
      {"VAMB cable", kCable, -1, 0, "Cable1",
       [this](uint32_t w, const std::string&, LStrHandle out) {
         // The cable's class is given by its number and there is no slot argument, unlike in the
         // other rows.
         return VyrStorage_createVAMBCable(w, kCable, out, &errorText);
       }},
      {"Tarnbeck carrier", kTarnbeckCarrier, -1, 0, "TarnbeckCarrier1",
       [this](uint32_t w, const std::string&, LStrHandle out) {
         return VyrStorage_createTarnbeckCarrier(w, str(classId(kTarnbeckCarrier)), 0, out, &errorText);
       }},
      {"Tarnbeck device", kTarnbeckDevice, 8, 0, "Bench A",
       [this](uint32_t w, const std::string& parent, LStrHandle out) {
         // This creation takes the name from the caller, so the row expects "Bench A" and not a
         // numbered default name.
         return VyrStorage_createTarnbeckDevice(w, str(parent), str(classId(kTarnbeckDevice)), str("Bench A"), out,
                                                &errorText);
       }},
      {"Tarnbeck card", kTarnbeckCard, 9, 3, "TarnbeckCard1",
       [this](uint32_t w, const std::string& parent, LStrHandle out) {
         return VyrStorage_createTarnbeckCard(w, str(parent), str(classId(kTarnbeckCard)), 3, str("00000000-0000-0000-0000-000000000000"), str(""),
                                              out, &errorText);
       }},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    LStrHandle out = newGuid();
    // A failed creation still adds an entry, an empty one, which keeps the parent indices right
    // for later rows. For the BROV module, parent 3 is the fourth GUID made, that of the BROV
    // chassis.
    made.push_back(created(c.create(w, c.parent < 0 ? std::string() : made[size_t(c.parent)], out), out));
  }
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0) << text(errorText);
  const uint32_t s = session(store);
  // Walks by index because `made` and `cases` run in parallel.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const tCase& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(textOf(VyrStorage_getClassIDFromGUID, s, made[i]), classId(c.productNumber));
    EXPECT_EQ(textOf(VyrStorage_getNameFromGUID, s, made[i]), c.name);
    if (c.parent >= 0) {
      EXPECT_EQ(textOf(VyrStorage_getParentObjectGUID, s, made[i]), made[size_t(c.parent)]);
    }
    if (c.slot) {
      EXPECT_EQ(u32Of(s, made[i], kSlotAttribute), c.slot);
    }
  }
  // A name in use, an unknown cable, a card's third GUID that does not parse.
  LStrHandle out = newGuid();
  // "bench a" collides with the stored "Bench A", so names are compared without regard to case.
  EXPECT_EQ(VyrStorage_createTarnbeckDevice(w, str(made[8]), str(classId(kTarnbeckDevice)), str("bench a"), out,
                                            &errorText),
            kErrorStoredNameInUse);
  EXPECT_EQ(VyrStorage_createVAMBCable(w, 0x1234, out, &errorText), kErrorDeviceClassNotFound);
  EXPECT_EQ(VyrStorage_createVAMBCable(0xCCCC7777u, kCable, out, &errorText), kErrorNoSuchToken);
  // The parent, the class and slot 4 are all usable, as the card made earlier sits in slot 3,
  // which leaves the malformed GUID as the reason.
  EXPECT_EQ(VyrStorage_createTarnbeckCard(w, str(made[9]), str(classId(kTarnbeckCard)), 4, str("{x"), str("N"), out,
                                          &errorText),
            kErrorGuidTextInvalid);
  // One check covers the four refusals above, which shared `out`: none of them wrote a GUID.
  EXPECT_EQ(text(out), "");
}

// The links of BROV chassis and modules: stored on the object, refused for a
// device whose class lacks the support, a mode of no value or an object of
// another kind.
TEST_F(StoredHardware, ConfiguredLinksAreStoredAndCheckedAgainstTheTable) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  const std::string device = createDevice(w, kMultifunction);
  const std::string sensor = createDevice(w, kSensor);
  LStrHandle chassisOut = newGuid(), moduleOut = newGuid();
  const std::string chassis =
      created(VyrStorage_createBROVChassis(w, str(classId(kBROVChassis)), 0, chassisOut, &errorText), chassisOut);
  const std::string module = created(
      VyrStorage_createBROVModule(w, str(chassis), str(classId(kBROVModule)), 1, moduleOut, &errorText), moduleOut);
  // The 2 is the mode that is read back after the save at the end of the test.
  EXPECT_EQ(VyrStorage_configureBROVChassisCommunication(w, str(chassis), 1, str(device), 2, 0, &errorText), 0)
      << text(errorText);
  EXPECT_EQ(VyrStorage_configureBROVModuleDigitizingDevice(w, str(module), str(device), 1, &errorText), 0);
  EXPECT_EQ(VyrStorage_configureBROVModuleConnectedDevice(w, str(module), str(sensor), &errorText), 0);
  // A BROV chassis is given where a TEDS interface is expected, so the kind of the object is
  // refused.
  EXPECT_EQ(VyrStorage_configureTEDSInterfaceCommunication(w, str(chassis), 0, str(sensor), 0, &errorText),
            kErrorDeviceClassKind);
  // The calls run while the table is built, from top to bottom as a braced list guarantees. Each
  // has one thing wrong: the second row, for example, uses a chassis and device that were accepted
  // above and changes only the mode, to 3.
  const struct {
    const char* what;
    int32_t code;
  } refusals[] = {
      {"a device without BROV communication",
       VyrStorage_configureBROVChassisCommunication(w, str(chassis), 1, str(sensor), 1, 0, &errorText)},
      {"a mode of no value", VyrStorage_configureBROVChassisCommunication(w, str(chassis), 1, str(device), 3, 0, &errorText)},
      {"a module given as a chassis",
       VyrStorage_configureBROVChassisCommunication(w, str(module), 1, str(device), 1, 0, &errorText)},
      {"a digitizer without BROV digitization",
       VyrStorage_configureBROVModuleDigitizingDevice(w, str(module), str(sensor), 1, &errorText)},
      {"a WKV connector of no value", VyrStorage_configureWKVCarrierConnectedDev(w, str(chassis), str(device), 9, &errorText)},
  };
  // Matched to `refusals` by position, so a new row needs its code at the same index.
  const int32_t expected[] = {kErrorStoredHardwareNotSupported, kErrorStoredHardwareModeInvalid, kErrorDeviceClassKind,
                              kErrorStoredHardwareNotSupported, kErrorStoredHardwareModeInvalid};
  for (size_t i = 0; i < std::size(refusals); ++i) EXPECT_EQ(refusals[i].code, expected[i]) << refusals[i].what;
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0);
  LStrHandle* linked = outString();
  EXPECT_EQ(VyrStorage_getAttributeString(s, str(chassis), kCommunicatingDevice, linked, &errorText),
            kErrorStoredAttributeTypeMismatch)
      << "a GUID, not a name";
  // Still the 2 of the accepted call: the refused ones, which gave this chassis modes 1 and 3,
  // left nothing behind for the save.
  EXPECT_EQ(u32Of(s, chassis, kCommunicationMode), 2u);
}

// A WKV carrier's modules against its power budget and the dual-stage slot
// rule, and the module lists of each connector.
TEST_F(StoredHardware, TheCarrierChecksFailForBrokenConfigurationsAndPassForSoundOnes) {
  StoreFile store;
  const uint32_t s = session(store);
  const uint32_t w = writer(s);
  LStrHandle carrierOut = newGuid();
  const std::string carrier =
      created(VyrStorage_createWKVCarrier(w, str(classId(kWKVCarrier)), 0, carrierOut, &errorText), carrierOut);
  // Modules are added by product name, unlike in `createWKVModule`, which takes a class ID.
  auto add = [&](const char* product, uint32_t slot) {
    return VyrStorage_addWKVModule(w, str(carrier), str(product), slot, &errorText);
  };
  ASSERT_EQ(add("PSU57", 8), 0) << text(errorText);               // a budget of 1000 mW
  ASSERT_EQ(add("Simulated WKV Analog Module", 1), 0);            // 300 mW
  ASSERT_EQ(add("Simulated WKV Dual-Stage Module", 2), 0);        // 450 mW, slots 2 and 3
  EXPECT_EQ(add("Simulated WKV Flux Module", 4), kErrorDeviceClassNotFound);
  uint32_t overloaded = 7, failedSlot = 7;
  // The third argument is added to the modules' own draw: 300 + 450 + 0 = 750 mW fits the budget
  // of 1000, while 251 makes 1001 and is over by one.
  EXPECT_EQ(VyrStorage_checkWKVPSU57Overload(w, str(carrier), 0, &overloaded, &errorText), 0);
  EXPECT_EQ(overloaded, 0u) << "750 of 1000 mW";
  EXPECT_EQ(VyrStorage_checkWKVPSU57Overload(w, str(carrier), 251, &overloaded, &errorText), 0);
  EXPECT_EQ(overloaded, 1u) << "1001 of 1000 mW";
  EXPECT_EQ(VyrStorage_verifyWKVDualStageSlotConfiguration(w, str(carrier), 2, &errorText), 0);
  EXPECT_EQ(VyrStorage_verifyWKVConfiguration(w, str(carrier), &failedSlot, &errorText), 0);
  // A sound configuration overwrites the 7 with 0, so 0 stands for no failed slot.
  EXPECT_EQ(failedSlot, 0u);

  // The add itself succeeds although the module in slot 2 also covers slot 3; the conflict is
  // found only by the verify calls below.
  ASSERT_EQ(add("Simulated WKV Analog Module", 3), 0) << "into the dual-stage module's second slot";
  EXPECT_EQ(VyrStorage_verifyWKVDualStageSlotConfiguration(w, str(carrier), 2, &errorText), kErrorWKVDualStageSlot);
  EXPECT_EQ(VyrStorage_verifyWKVConfiguration(w, str(carrier), &failedSlot, &errorText), kErrorWKVDualStageSlot);
  // The slot reported is that of the dual-stage module, 2, and not slot 3, where the conflicting
  // module was put.
  EXPECT_EQ(failedSlot, 2u);
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0);
  // The session sees the third module only because of the save just before: 300 + 450 + 300 = 1050
  // mW, over the budget without any extra load.
  EXPECT_EQ(VyrStorage_checkWKVPSU57Overload(s, str(carrier), 0, &overloaded, &errorText), 0)
      << "a session's token reads in a read operation of its own";
  EXPECT_EQ(overloaded, 1u) << "1050 of 1000 mW";

  LStrArrayHandle* types = outStrings();
  // The analog module is listed once although the carrier holds two of them, so the list is of
  // products and not of stored modules.
  EXPECT_EQ(VyrStorage_getWKVModuleTypes(s, 1, types, &errorText), 0);
  EXPECT_EQ(texts(*types), (std::vector<std::string>{"PSU57", "Simulated WKV Analog Module",
                                                      "Simulated WKV Dual-Stage Module"}));
  // The handle still holds the three names from connector 1, and the query must replace them with
  // an allocated, empty list.
  EXPECT_EQ(VyrStorage_getWKVModuleTypes(s, 3, types, &errorText), 0);
  ASSERT_NE(*types, nullptr);
  EXPECT_EQ(texts(*types).size(), 0u) << "no module has connector 3";
  uint32_t caps[3] = {7, 7, 7};
  // The module is named by its product and not by a stored object's GUID. All three outputs start
  // at 7, so one that is left unwritten shows up.
  EXPECT_EQ(VyrStorage_getWKVModuleAISupportCapabilities(s, str("Simulated WKV Dual-Stage Module"), &caps[0], &caps[1],
                                                         &caps[2], &errorText),
            0);
  EXPECT_EQ(std::vector<uint32_t>(caps, caps + 3), (std::vector<uint32_t>{4, 0, 1}));
}

// The hardware invoke on the default store: names trimmed, a blank name
// empty, what is added seen by a new session, what is deleted gone.
TEST_F(StoredHardware, HardwareInvokeAddsAndDeletesBROVChassisAndModulesInTheDefaultStore) {
  // The blanks cover spaces, tabs, line ends, vertical tabs and form feeds. The first name becomes
  // "Rack 7" with its inner space kept, and the device name becomes empty.
  LStrHandle chassisName = str(" \tRack 7 \r\n"), product = str("Simulated BROV Chassis"), device = str(" \v\f ");
  ASSERT_EQ(VyrHardwareInvokeAddBROVChassis(&chassisName, &product, 4, &device, 1, &errorText), 0) << text(errorText);
  LStrHandle moduleName = str("  Slot one"), moduleProduct = str("Simulated BROV Module "), digitizer = str("Dev1");
  // A null handle inside a valid pointer is accepted for the last string of the call below.
  LStrHandle noHandle = nullptr;
  ASSERT_EQ(VyrHardwareInvokeAddBROVModule(&chassisName, &moduleName, 1, &moduleProduct, &digitizer, 2, &noHandle,
                                           &errorText),
            0)
      << text(errorText);
  // Gives "" for any failure, which lets the checks below use it both for finding a name and for
  // its absence. The storage class is 5 for the chassis and 4 for the module.
  auto find = [&](uint32_t token, uint32_t storageClass, const std::string& name) {
    LStrHandle* guid = outString();
    const int32_t code = VyrStorage_getGUIDFromName(token, storageClass, str(name), guid, &errorText);
    return code == 0 ? text(*guid) : std::string();
  };
  uint32_t s = 0;
  // Opened after both invokes have returned, with no save here, so finding the names shows that
  // the invokes save their own changes.
  ASSERT_EQ(VyrStorage_getSession(str(""), &s, &errorText), 0);
  const std::string chassis = find(s, 5, "Rack 7");
  ASSERT_FALSE(chassis.empty()) << "the chassis under its trimmed name";
  LStrHandle* linked = outString();
  EXPECT_EQ(VyrStorage_getAttributeString(s, str(chassis), kCommunicatingDevice, linked, &errorText), 0);
  EXPECT_EQ(text(*linked), "") << "blanks only are an empty name";
  const std::string module = find(s, 4, "Slot one");
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(textOf(VyrStorage_getParentObjectGUID, s, module), chassis);
  EXPECT_EQ(VyrStorage_releaseSession(s, &errorText), 0);

  // The untrimmed text is passed again and still collides with "Rack 7", so the name is trimmed
  // before it is compared.
  EXPECT_EQ(VyrHardwareInvokeAddBROVChassis(&chassisName, &product, 5, &device, 1, &errorText), kErrorStoredNameInUse);
  LStrHandle unknown = str("Simulated Flux Chassis");
  EXPECT_EQ(VyrHardwareInvokeAddBROVChassis(&moduleName, &unknown, 5, &device, 1, &errorText),
            kErrorDeviceClassNotFound);
  EXPECT_EQ(VyrHardwareInvokeDeleteBROVModule(&chassisName, 2, &errorText), kErrorStoredObjectNotFound)
      << "slot 2 holds nothing";
  // A module is addressed by its chassis name and slot number, 1 as when it was added, and not by
  // its own name.
  ASSERT_EQ(VyrHardwareInvokeDeleteBROVModule(&chassisName, 1, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrStorage_getSession(str(""), &s, &errorText), 0);
  EXPECT_EQ(find(s, 4, "Slot one"), "");
  EXPECT_EQ(VyrStorage_releaseSession(s, &errorText), 0);
  // The chassis is deleted after its module, so this does not show what happens to a chassis that
  // still holds one.
  ASSERT_EQ(VyrHardwareInvokeDeleteBROVChassis(&chassisName, &errorText), 0) << text(errorText);
  ASSERT_EQ(VyrStorage_getSession(str(""), &s, &errorText), 0);
  EXPECT_EQ(find(s, 5, "Rack 7"), "");
  EXPECT_EQ(VyrStorage_releaseSession(s, &errorText), 0);
  // Deleting again is an error and not a silent success.
  EXPECT_EQ(VyrHardwareInvokeDeleteBROVChassis(&chassisName, &errorText), kErrorStoredObjectNotFound);
}

}  // namespace

namespace {

// A virtual TEDS saved in the default store is the configured channel's
// record: its template comes back and a TEDS channel is made from it.
TEST_F(StoredHardware, AVirtualTedsSavedInTheDefaultStoreIsTheChannelsRecord) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
      ("storedHardware_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini");
  // A file left by an earlier run would already hold a Dev2, and the test needs to start from an
  // empty store.
  std::filesystem::remove(path);
  qzvyxTesting::setDefaultStore(path.u16string());
  // Stores loaded before the switch are dropped, so that the session below reads from the new
  // path.
  qzvyxTesting::dropLoadedStores();
  qzmhwcfTesting::tScopedTeds none(u"Dev2/ai0");
  uint32_t s = 0;
  ASSERT_EQ(VyrStorage_getSession(str(""), &s, &errorText), 0) << text(errorText);
  const uint32_t w = writer(s);
  const std::string device = createDevice(w, kSensor);
  // The stored device starts with a default name. It must be called Dev2 so that its channel has
  // the same name as the configured Dev2/ai0, which is how the saved record is matched to it.
  ASSERT_EQ(VyrStorage_setName(w, str(device), str("Dev2"), 0, &errorText), 0) << text(errorText);
  nQZMHWCF100::tTedsRecord record;
  record.kind = nQZMHWCF100::kTedsVoltage;
  record.minimum = -5;
  record.maximum = 5;
  record.units = nQZVYXA100::kVoltageUnitsVolts;
  nQZMDBG100::tStatus2 status;
  ASSERT_EQ(VyrStorage_addVirtualTeds(w, str("Dev2/ai0"), str(nQZMHWCF100::encodeTedsBitstream(record, status)),
                                      &errorText),
            0)
      << text(errorText);
  nQZMHWCF100::tTedsRecord found;
  // The writer's edit must not leak into the shared TEDS store before the save. The same lookup
  // succeeds right after it, so the save is what makes the difference.
  EXPECT_FALSE(nQZMHWCF100::tTedsStore::getInstance().find(u"Dev2/ai0", found)) << "not saved yet";
  ASSERT_EQ(VyrStorage_save(w, &errorText), 0) << text(errorText);
  // Stops the test on a failure because the checks below read `found`, which would be meaningless
  // without a record.
  ASSERT_TRUE(nQZMHWCF100::tTedsStore::getInstance().find(u"Dev2/ai0", found));
  EXPECT_EQ(found.kind, nQZMHWCF100::kTedsVoltage);
  EXPECT_EQ(found.maximum, 5.0);
  uint32_t id = 0, fromStore = 0;
  ASSERT_EQ(VyrStorage_getTedsTemplateID(s, str("Dev2/ai0"), &id, &fromStore, &errorText), 0) << text(errorText);
  EXPECT_EQ(id, nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsVoltage));

  RefnumCookie task = oxkrtTesting::newRefnum("virtual teds");
  LStrHandle names = str("");
  // The full path by which a task would use the record: a TEDS voltage channel is created on the
  // same physical channel and must succeed.
  EXPECT_EQ(VyrCreateChannelAITeds(task, str(""), str("Dev2/ai0"), nQZVYXA100::kUsageVoltage,
                                   nQZVYXA100::kChannelTypeAI, 0, str(""), names, nullptr),
            0);
  EXPECT_EQ(text(names), "Dev2/ai0");
  VyrDestroyTask110(task, nullptr);
  released(w);
  // The writer goes before the session it was opened from.
  VyrStorage_releaseSessionWriter(w, nullptr);
  VyrStorage_releaseSession(s, nullptr);
  // The default store is reset and the loaded copy dropped before the file is removed, so that
  // later tests do not start from this one's store.
  qzvyxTesting::clearDefaultStore();
  qzvyxTesting::dropLoadedStores();
  std::filesystem::remove(path);
}

}  // namespace
