// What the object accessors do beyond reaching their attribute: the reader's
// host paths, the capabilities' device names and empty lists, the task's
// 32/64-bit retry, text lists and Booleans, and the device exports on tasks
// of several devices and of none.
#include <climits>
#include <cmath>
#include <string>

#include <oxkrt_testing.h>
#include <qzvyx/capabilities.h>
#include <qzvyx/tConfigSessionManager.h>

#include "objectAccessorCalls.h"
#include "objectAccessorTestSupport.h"

namespace {

using namespace objectAccessorTest;
using nQZMDBG100::tStatus2;
using nQZMSAI100::tU32Vector;
using nQZMSAI100::tValue;

// The task `inputs` has a channel on each of three devices, so the device exports have several
// answers to reconcile. The fixture also owns two host handles, `selector` and `text`, which its
// helpers reuse from call to call.
class ObjectAccessors : public ObjectAccessorTest {
 protected:
  void SetUp() override {
    ObjectAccessorTest::SetUp();
    inputs = create("inputs", "Dev1/ai0, Dev2/ai0, Dev3/ai0");
    ASSERT_NE(inputs, nullptr);
  }
  // The forced conversion failures and the changed capabilities live outside the fixture, so they
  // are reset here and cannot reach the next test. The handles are released before the base class
  // is torn down.
  void TearDown() override {
    oxkrtTesting::failPathToText(0);
    oxkrtTesting::failTextToPath(0);
    qzvyxTesting::resetCapabilities();
    for (LStrHandle* h : {&selector, &text}) if (*h) oxkrtTest::dispose(*h);
    ObjectAccessorTest::TearDown();
  }
  // Replaces the one selector handle and returns its address. The result is good until the next
  // call, so two selectors cannot be held at the same time.
  LStrHandle* select(const std::string& name) {
    if (selector) oxkrtTest::dispose(selector);
    selector = oxkrtTest::hostString(name);
    return &selector;
  }
  // Reads through the text export into the fixture's handle, which is reused on each call. The
  // returned string is a copy and stays valid after that.
  std::string readerText(tAttributeID id) {
    EXPECT_EQ(getReaderWstringAP(inputs, nullptr, id, &text, &errorText), 0) << oxkrtTest::text(errorText);
    return oxkrtTest::text(text);
  }
  // The value the framework holds for a task attribute, as a 64-bit value.
  int64_t held64(tAttributeID id) {
    tStatus2 status;
    // The value starts as a signed 64-bit integer to ask for that type. If it holds another type
    // afterwards, the result is -99, which no test here expects.
    tValue value{int64_t(0)};
    nQZMSAI100::getTaskAttribute(*inputs, id, value, status);
    EXPECT_EQ(status.getCode(), 0);
    return value.get<int64_t>() ? *value.get<int64_t>() : -99;
  }
  // Goes straight to the framework, so that a test can store 64-bit values that the 32-bit exports
  // could not pass.
  void holdInTask(tAttributeID id, const tValue& value) {
    tStatus2 status;
    nQZMSAI100::setTaskAttribute(*inputs, id, value, status);
    ASSERT_EQ(status.getCode(), 0);
  }
  std::string lastCapabilitiesDevice() {
    auto calls = qzvyxTesting::callsTo("getDeviceCapabilitiesAttribute");
    return calls.empty() ? "<none>" : calls.back()["device"];
  }

  tTask* inputs = nullptr;
  LStrHandle selector = nullptr;
  LStrHandle text = nullptr;
};

// --- The reader's paths ---

TEST_F(ObjectAccessors, AReaderPathCrossesAsTheHostsTextWithoutTheWhiteSpaceFilter) {
  // The blanks at both ends and the comma are the characters a filter for name lists would alter.
  // They must come back unchanged through the text getter.
  Path path = tPathHost::make(" /data/run,1 .log ");
  EXPECT_EQ(setReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), 0);
  EXPECT_EQ(readerText(id::kLoggingFilePath), " /data/run,1 .log ");

  LStrHandle plain = oxkrtTest::hostString("D:\\logs\\b.log");
  EXPECT_EQ(setReaderWstringAP(inputs, nullptr, id::kLoggingFilePath, &plain, &errorText), 0);
  oxkrtTest::dispose(plain);
  // The opposite direction: written as text and read as a path, into the path that still holds the
  // earlier value.
  EXPECT_EQ(getReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), 0);
  EXPECT_EQ(tPathHost::text(path), "D:\\logs\\b.log");
  tPathHost::dispose(path);
}

TEST_F(ObjectAccessors, APathTheHostCannotConvertIsAnErrorAndChangesNothing) {
  // A known value is stored first, so that the refused set can be shown to have left it alone.
  LStrHandle plain = oxkrtTest::hostString("kept");
  ASSERT_EQ(setReaderWstringAP(inputs, nullptr, id::kLoggingFilePath, &plain, &errorText), 0);
  oxkrtTest::dispose(plain);

  Path path = tPathHost::make("/new/place.log");
  // Makes the host's conversion fail with a chosen error. An argument error reaches the caller as
  // kErrorItemNotSupported, and running out of memory, further down, as kErrorOutOfMemory.
  oxkrtTesting::failPathToText(1, kHostArgumentError);
  EXPECT_EQ(setReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), kErrorItemNotSupported);
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
  EXPECT_EQ(readerText(id::kLoggingFilePath), "kept");

  // A get whose text the host cannot make a path of leaves the not-a-path value.
  oxkrtTesting::failTextToPath(1, kHostArgumentError);
  EXPECT_EQ(getReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), kErrorItemNotSupported);
  EXPECT_EQ(tPathHost::text(path), "");
  oxkrtTesting::failTextToPath(1, kHostOutOfMemory);
  EXPECT_EQ(getReaderPathStringAP(inputs, nullptr, id::kLoggingFilePath, &path, &errorText), kErrorOutOfMemory);
  tPathHost::dispose(path);
}

TEST_F(ObjectAccessors, ATaskWithoutAWriterOrReaderSaysSo) {
  // The value starts at 5 to show that the failed get writes its preset 0 over it.
  int32_t value = 5;
  EXPECT_EQ(getWriterI32AP(inputs, nullptr, id::kWriteOffset, &value, &errorText), kErrorNoReaderOrWriter);
  EXPECT_EQ(value, 0);
  // The input task has a reader and no writer. An output task is needed for the reverse case.
  tTask* outputs = create("outputs", "Dev1/ao0");
  EXPECT_EQ(getReaderI32AP(outputs, nullptr, id::kReadOffset, &value, &errorText), kErrorNoReaderOrWriter);
}

// --- Capabilities: the device name and empty lists ---

TEST_F(ObjectAccessors, ADeviceNameWithoutTheSessionMarkerGetsTheSessionsText) {
  tStatus2 status;
  nQZMSAI100::tConfigSession* session = nullptr;
  nQZMSAI100::tConfigSessionManager::getInstance(status)->getSessionForURL(u"C:\\stores\\lab.ini", session, status);
  ASSERT_NE(session, nullptr);
  struct Case {
    void* session;
    std::string selector;
    int32_t code;
    std::string device;  // as the framework is asked for it
    double rate;
  } cases[] = {
      {session, " Dev1 ", 0, "Dev1::||::URL=C:\\stores\\lab.ini", 250000},
      {session, "Dev2::||::URL=elsewhere", 0, "Dev2::||::URL=elsewhere", 1e6},
      {session, "dev2::||::hostName=lab7", 0, "dev2::||::hostName=lab7", 1e6},
      {session, "", kErrorDeviceNotFound, "::||::URL=C:\\stores\\lab.ini", 0},
      {nullptr, "Dev3", 0, "Dev3", 1e6},
      {reinterpret_cast<void*>(uintptr_t(0x1234)), "Dev1", kErrorInvalidSession, "<none>", 0},
  };
  for (const Case& c : cases) {
    qzvyxTesting::clearCallLog();
    // No case expects -1, so a rate of 0 shows that the failed call wrote its preset.
    double rate = -1;
    EXPECT_EQ(getCapabilitiesF64AP(c.session, select(c.selector), id::kCapAIMaxRate, &rate, &errorText), c.code)
        << c.selector;
    EXPECT_EQ(lastCapabilitiesDevice(), c.device) << c.selector;
    EXPECT_EQ(rate, c.rate) << c.selector;
  }
}

TEST_F(ObjectAccessors, AListTheDeviceLacksOrHasNoEntriesForIsEmpty) {
  // Dev3 has no analog outputs (kErrorAttributeNotSupported) and no terminals (kErrorAttributeHasNoValue).
  UHandle ranges = accessorTest::hostArray(std::vector<double>{1, 2, 3});
  LStrArrayHandle names = tStringArrayHost::make("x;y");
  // Both reasons the framework gives for a missing list turn into success with no elements. A
  // caller can thus walk the list without handling an error.
  EXPECT_EQ(getCapabilitiesF64VtrAP(nullptr, select("Dev3"), id::kCapAOVoltageRngs, &ranges, &errorText), 0);
  EXPECT_EQ(accessorTest::hostArrayText<double>(ranges), "");
  EXPECT_EQ(getCapabilitiesWstringVtrAP(nullptr, select("Dev3"), id::kCapTerminals, &names, &errorText), 0);
  EXPECT_EQ(tStringArrayHost::text(names), "");
  EXPECT_EQ(errorText, nullptr) << "no error text";
  accessorTest::disposeHandle(ranges);
  tStringArrayHost::dispose(names);
  // A scalar the device lacks is an error.
  LStrHandle type = nullptr;
  EXPECT_EQ(getCapabilitiesWstringAP(nullptr, select("Dev9"), id::kCapProductType, &type, &errorText),
            kErrorDeviceNotFound);
  EXPECT_EQ(oxkrtTest::text(type), "");
  if (type) oxkrtTest::dispose(type);
}

TEST_F(ObjectAccessors, CapabilitiesOf64BitsAreReachedByThe32BitExports) {
  // The value passed in carries the type to ask for, signed or unsigned 64 bits. It is taken by
  // copy, filled and returned.
  auto held = [](tAttributeID id, tValue value) {
    tStatus2 status;
    nQZMSAI100::getDeviceCapabilitiesAttribute(u"Dev1", id, value, status);
    EXPECT_EQ(status.getCode(), 0);
    return value;
  };
  const uint32_t all = 4294967295u;
  EXPECT_EQ(setCapabilitiesU32AP(nullptr, select("Dev1"), id::kCapAIMaxBufferSamps, &all, &errorText), 0);
  // All 32 bits are set, so a sign extension would give the largest 64-bit value here. For the
  // signed attribute below, -1 must stay -1 and not become 4294967295.
  EXPECT_EQ(*held(id::kCapAIMaxBufferSamps, tValue(uint64_t(0))).get<uint64_t>(), 4294967295u) << "zero-extended";
  const int32_t minusOne = -1;
  EXPECT_EQ(setCapabilitiesI32AP(nullptr, select("Dev1"), id::kCapTimeOffset, &minusOne, &errorText), 0);
  EXPECT_EQ(*held(id::kCapTimeOffset, tValue(int64_t(0))).get<int64_t>(), -1) << "sign-extended";

  tStatus2 status;
  // Of 2^32 + 5 the low 32 bits are 5. The getter reports the error and still writes that part.
  nQZMSAI100::setDeviceCapabilitiesAttribute(u"Dev1", id::kCapAIMaxBufferSamps, tValue((uint64_t(1) << 32) + 5), status);
  // The limit for signed values excludes INT_MIN: it is reported as beyond 32 bits although the
  // value written is INT_MIN itself.
  nQZMSAI100::setDeviceCapabilitiesAttribute(u"Dev1", id::kCapTimeOffset, tValue(int64_t(INT_MIN)), status);
  ASSERT_EQ(status.getCode(), 0);
  uint32_t count = 0;
  EXPECT_EQ(getCapabilitiesU32AP(nullptr, select("Dev1"), id::kCapAIMaxBufferSamps, &count, &errorText),
            kErrorValueBeyond32Bits);
  EXPECT_EQ(count, 5u);
  int32_t offset = 0;
  EXPECT_EQ(getCapabilitiesI32AP(nullptr, select("Dev1"), id::kCapTimeOffset, &offset, &errorText),
            kErrorValueBeyond32Bits);
  EXPECT_EQ(offset, INT_MIN);
  EXPECT_EQ(resetCapabilitiesU32AP(nullptr, select("Dev1"), id::kCapAIMaxBufferSamps, &errorText), 0);
  EXPECT_EQ(getCapabilitiesU32AP(nullptr, select("Dev1"), id::kCapAIMaxBufferSamps, &count, &errorText), 0);
  // After the reset the count is 16777216, which fits, so the same getter succeeds.
  EXPECT_EQ(count, 16u << 20);
  // The enumeration does not retry.
  EXPECT_EQ(getCapabilitiesI32EnumAP(nullptr, select("Dev1"), id::kCapTimeOffset, &offset, &errorText),
            kErrorAttributeClassMismatch);
  EXPECT_EQ(offset, -1);
}

// --- Booleans: any non-zero value is true, both ways ---

TEST_F(ObjectAccessors, BooleansAreTrueForAnyNonZeroValue) {
  const uint8_t seven = 7;
  ASSERT_EQ(setTaskBool(inputs, id::kTaskAutoStart, &seven, &errorText), 0);
  tStatus2 status;
  // Read from the framework as an unsigned number, to show that the 7 was stored as 1 and not
  // passed through.
  tValue held{uint32_t(0)};
  nQZMSAI100::getTaskAttribute(*inputs, id::kTaskAutoStart, held, status);
  EXPECT_EQ(*held.get<uint32_t>(), 1u);

  // A true the framework holds as 256 (the attribute commits at once, and a
  // commit takes only 0 or 1: it is put in place).
  nQZMEL200::tAttribute<uint32_t>* autoStart = inputs->autoStartAttribute();
  ASSERT_NE(autoStart, nullptr);
  // The low byte of 256 is 0, so a getter that merely narrowed the value to a byte would answer
  // false. The result must come from a comparison with zero. The same number is used in the list
  // and the scalar below.
  autoStart->desiredValue = autoStart->coercedValue = 256;
  uint8_t flag = 0;
  EXPECT_EQ(getTaskBool(inputs, id::kTaskAutoStart, &flag, &errorText), 0);
  EXPECT_EQ(flag, 1);

  nQZMSAI100::setDeviceCapabilitiesAttribute(u"Dev1", id::kCapPortsBuffered, tValue(tU32Vector{1, 0, 2, 256}), status);
  nQZMSAI100::setDeviceCapabilitiesAttribute(u"Dev1", id::kCapIsSimulated, tValue(uint32_t(256)), status);
  ASSERT_EQ(status.getCode(), 0);
  UHandle flags = nullptr;
  EXPECT_EQ(getCapabilitiesBoolVtrAP(nullptr, select("Dev1"), id::kCapPortsBuffered, &flags, &errorText), 0);
  EXPECT_EQ(accessorTest::hostArrayText<uint8_t>(flags), "1;0;1;1");
  accessorTest::disposeHandle(flags);
  EXPECT_EQ(getCapabilitiesBoolAP(nullptr, select("Dev1"), id::kCapIsSimulated, &flag, &errorText), 0);
  EXPECT_EQ(flag, 1);
}

// --- The task's 32/64-bit retry and text lists ---

TEST_F(ObjectAccessors, ATaskI32ReachesA64BitAttributeAndRefusesWhatDoesNotFit) {
  const int32_t minusOne = -1;
  ASSERT_EQ(setTaskI32(inputs, id::kTaskSampleLimit, &minusOne, &errorText), 0);
  EXPECT_EQ(held64(id::kTaskSampleLimit), -1) << "sign-extended";
  // The numbers run along the edge of the range. 2^32 + 7 gives the error and its low part 7,
  // INT_MIN is refused but written, and -2147483647 and INT_MAX are the smallest and largest
  // values that pass.
  struct Case {
    int64_t held;
    int32_t code;
    int32_t got;
  } cases[] = {{(int64_t(1) << 32) + 7, kErrorValueBeyond32Bits, 7},
               {INT_MIN, kErrorValueBeyond32Bits, INT_MIN},
               {-2147483647, 0, -2147483647},
               {INT_MAX, 0, INT_MAX}};
  for (const Case& c : cases) {
    holdInTask(id::kTaskSampleLimit, tValue(c.held));
    int32_t value = 0;
    EXPECT_EQ(getTaskI32(inputs, id::kTaskSampleLimit, &value, &errorText), c.code) << c.held;
    EXPECT_EQ(value, c.got) << c.held;
  }
  EXPECT_EQ(resetTaskI32(inputs, id::kTaskSampleLimit, &errorText), 0);
  // The reset reaches the 64-bit attribute too and brings back 0.
  EXPECT_EQ(held64(id::kTaskSampleLimit), 0);
  // The enumeration does not retry.
  int32_t enumeration = 0;
  EXPECT_EQ(getTaskI32Enum(inputs, id::kTaskSampleLimit, &enumeration, &errorText), kErrorAttributeClassMismatch);
  EXPECT_EQ(enumeration, -1);
}

TEST_F(ObjectAccessors, ATaskTextListRoundTripsItsElementsUnfiltered) {
  // Seven elements, with blanks at the ends, a comma inside one and one that is empty. Splitting
  // at commas, trimming or skipping empty elements would each change the text that comes back.
  const std::string tags = " a ;b, c;;d;e;f;  g";
  LStrArrayHandle given = tStringArrayHost::make(tags);
  ASSERT_EQ(setTaskWstringVtr(inputs, id::kTaskTags, &given, &errorText), 0);
  tStringArrayHost::dispose(given);
  LStrArrayHandle got = nullptr;
  EXPECT_EQ(getTaskWstringVtr(inputs, id::kTaskTags, &got, &errorText), 0);
  EXPECT_EQ(tStringArrayHost::text(got), tags);
  // A failed get leaves an empty array.
  EXPECT_EQ(getTaskWstringVtr(inputs, id::kTaskDescription, &got, &errorText), kErrorAttributeClassMismatch);
  EXPECT_EQ(tStringArrayHost::text(got), "");
  tStringArrayHost::dispose(got);
}

// --- Devices through the exports ---

TEST_F(ObjectAccessors, ADeviceGetNeedsEveryDeviceToAgree) {
  // The first two devices agree and the third does not. The call gives kErrorDevicesDisagree and
  // the output holds 1.5, the first device's rate.
  const double rates[] = {1.5, 1.5, 2.5};
  const char16_t* devices[] = {u"Dev1", u"Dev2", u"Dev3"};
  for (int i = 0; i < 3; ++i) hold(attributeOf<tAttribute<double>>(deviceOwner(inputs, devices[i]), id::kDevRefClkRate), rates[i]);
  double rate = 0;
  EXPECT_EQ(getDeviceF64AP(inputs, nullptr, id::kDevRefClkRate, &rate, &errorText), kErrorDevicesDisagree);
  EXPECT_EQ(rate, 1.5);
  EXPECT_FALSE(oxkrtTest::text(errorText).empty());
  // With the third device brought to 1.5 as well, the same call succeeds.
  hold(attributeOf<tAttribute<double>>(deviceOwner(inputs, u"Dev3"), id::kDevRefClkRate), 1.5);
  EXPECT_EQ(getDeviceF64AP(inputs, nullptr, id::kDevRefClkRate, &rate, &errorText), 0);

  // A u32 export reaches a 64-bit device attribute and refuses what does not fit.
  for (const char16_t* device : devices)
    hold(attributeOf<tAttribute<uint64_t>>(deviceOwner(inputs, device), id::kDevSampleCount), (uint64_t(1) << 32) + 5);
  uint32_t count = 0;
  EXPECT_EQ(getDeviceU32AP(inputs, nullptr, id::kDevSampleCount, &count, &errorText), kErrorValueBeyond32Bits);
  EXPECT_EQ(count, 5u);
}

TEST_F(ObjectAccessors, AMultiDeviceSetThatFailsAtOneDeviceNamesIt) {
  // The device in the middle refuses, so the test can tell the devices before the failure from
  // those after it.
  deviceOwner(inputs, u"Dev2")->setRefusesChanges(true);
  const double rate = 2e6;
  EXPECT_EQ(setDeviceMultiF64AP(inputs, select("Dev1, Dev2, Dev3"), id::kDevRefClkRate, &rate, &errorText),
            kErrorAttributeChangeRefused);
  EXPECT_NE(oxkrtTest::text(errorText).find("Device: Dev2"), std::string::npos) << oxkrtTest::text(errorText);
  // The devices are set in order and the first failure stops the rest, with nothing undone: Dev1
  // keeps the new 2e6 and Dev3 still has 1e7.
  EXPECT_EQ(attributeOf<tAttribute<double>>(deviceOwner(inputs, u"Dev1"), id::kDevRefClkRate).coercedValue, 2e6);
  EXPECT_EQ(attributeOf<tAttribute<double>>(deviceOwner(inputs, u"Dev3"), id::kDevRefClkRate).coercedValue, 1e7);
  EXPECT_EQ(nQZMSAI100::getActiveChannelString(*inputs), u"Dev1, Dev2, Dev3") << "the selector stays";
}

TEST_F(ObjectAccessors, ATaskWithoutDevicesGetsThePresetsWithoutAnError) {
  tTask* empty = create("noDevices", "");
  // The variables start with values other than the presets, 0 against -1 and 9 against 0, and the
  // list starts with an element. Each result must therefore have been written although there was
  // no device to ask.
  int32_t source = 0;
  uint8_t flag = 9;
  LStrArrayHandle names = tStringArrayHost::make("x");
  EXPECT_EQ(getDeviceI32EnumAP(empty, nullptr, id::kDevRefClkSrc, &source, &errorText), 0);
  EXPECT_EQ(source, -1);
  EXPECT_EQ(getDeviceBoolAP(empty, nullptr, id::kDevSyncEnable, &flag, &errorText), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(getDeviceWstringVtrAP(empty, nullptr, id::kDevTerminals, &names, &errorText), 0);
  EXPECT_EQ(tStringArrayHost::text(names), "");
  tStringArrayHost::dispose(names);
  const int32_t external = 10201;
  // A set with no device to apply it to succeeds as well.
  EXPECT_EQ(setDeviceI32Enum(empty, id::kDevRefClkSrc, &external, &errorText), 0);
}

}  // namespace
