// The device attribute workers on a task of three devices: a get gives the
// value they agree on or kErrorDevicesDisagree with the first device's value, a set or
// reset writes every device and marks the task once, a multi-device set that
// fails at one device names it, and a task without devices has nothing.
#include <cmath>
#include <limits>

#include "objectAccessorTestSupport.h"
#include "reportablesTesting.h"
#include "source/qzoxkai/attributes/oxkdeviceAttributes.h"

namespace nQZOXKAI100 {
namespace {

using namespace objectAccessorTest;
using reportablesTesting::itemsOf;

// NaN compares unequal to everything, itself included, so three devices that all hold it still
// count as disagreeing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// SetUp gives each test a fresh task over ai0 of Dev1, Dev2 and Dev3, in that order. The order
// matters, because the expected values depend on which device comes first and which ones follow a
// failure.
class DeviceWorkers : public ObjectAccessorTest {
 protected:
  void SetUp() override {
    ObjectAccessorTest::SetUp();
    task = create("threeDevices", "Dev1/ai0, Dev2/ai0, Dev3/ai0");
    ASSERT_NE(task, nullptr);
  }
  // Returns a reference to one device's own attribute, found through that device's owner in the
  // task. Tests use it to preset a value and to see what a worker wrote. A must be the attribute's
  // class.
  template <class A>
  A& on(const char16_t* device, tAttributeID identifier) {
    return attributeOf<A>(deviceOwner(task, device), identifier);
  }
  // The count runs over the whole call log, so each test takes it before acting and compares the
  // difference.
  size_t marks() { return qzvyxTesting::callsTo("setAttributeStateNotVerified").size(); }

  tTask* task = nullptr;
};

TEST_F(DeviceWorkers, AGetGivesTheValueEveryDeviceHoldsOrTheFirstWithTheDisagreement) {
  struct Case {
    uint32_t values[3];
    int32_t code;
  } cases[] = {{{3, 3, 3}, 0}, {{3, 4, 4}, kErrorDevicesDisagree}, {{3, 3, 9}, kErrorDevicesDisagree}};
  // The expected value is 3 in every case, even for {3, 4, 4} where two devices hold 4: the first
  // device decides, not the majority. The third case differs only at the last device, so the
  // comparison has to reach the end of the list.
  for (const Case& c : cases) {
    const char16_t* devices[] = {u"Dev1", u"Dev2", u"Dev3"};
    for (int i = 0; i < 3; ++i) hold(on<tU32Attribute>(devices[i], id::kDevSampleDelay), c.values[i]);
    tStatus2 status;
    uint32_t value = 77;
    getDeviceAttributeU32(*task, id::kDevSampleDelay, value, status);
    EXPECT_EQ(status.getCode(), c.code) << c.values[1] << c.values[2];
    EXPECT_EQ(value, 3u);
    if (c.code) {
      EXPECT_EQ(itemsOf(status.getDescription()), "43=<{p:0x7A43") << "the identifier as item 43";
      EXPECT_STREQ(status.getFile(), "genericAttributes");
      EXPECT_EQ(status.getLine(), 955u);
    }
  }
}

TEST_F(DeviceWorkers, NaNsNeverAgreeButOneDevicesNaNIsItsValue) {
  for (const char16_t* device : {u"Dev1", u"Dev2", u"Dev3"}) hold(on<tF64Attribute>(device, id::kDevRefClkRate), kNaN);
  tStatus2 status;
  double value = 0;
  getDeviceAttributeF64(*task, id::kDevRefClkRate, value, status);
  EXPECT_EQ(status.getCode(), kErrorDevicesDisagree);

  // With a single device there is nothing to compare against, so its NaN comes back as an ordinary
  // value with code 0.
  tTask* single = create("oneDevice", "Dev2/ai1");
  hold(attributeOf<tF64Attribute>(deviceOwner(single, u"Dev2"), id::kDevRefClkRate), kNaN);
  tStatus2 alone;
  getDeviceAttributeF64(*single, id::kDevRefClkRate, value, alone);
  EXPECT_EQ(alone.getCode(), 0);
  EXPECT_TRUE(std::isnan(value));
}

TEST_F(DeviceWorkers, ListsAgreeIgnoringCaseAndAU32GetOfAU64AttributeIsTheBareMismatch) {
  // The two spellings differ only in case. The get succeeds and hands back Dev1's upper-case
  // spelling, since the first device's value is the one returned.
  tWStringVector upper{tAttributeWString(u"/DEV1/PFI0")}, lower{tAttributeWString(u"/dev1/pfi0")};
  hold(on<tStringVectorAttribute>(u"Dev1", id::kDevTerminals), upper);
  hold(on<tStringVectorAttribute>(u"Dev2", id::kDevTerminals), lower);
  hold(on<tStringVectorAttribute>(u"Dev3", id::kDevTerminals), lower);
  tStatus2 status;
  tWStringVector names;
  getDeviceAttributeWstringVector(*task, id::kDevTerminals, names, status);
  EXPECT_EQ(status.getCode(), 0);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].view(), u"/DEV1/PFI0");

  // The attribute holds 64 bits and is asked for as 32. The status carries the code alone, with an
  // empty file name, unlike the disagreement error, which names its source.
  tStatus2 mismatch;
  uint32_t value = 0;
  getDeviceAttributeU32(*task, id::kDevSampleCount, value, mismatch);
  EXPECT_EQ(mismatch.getCode(), kErrorWrongClass);
  EXPECT_STREQ(mismatch.getFile(), "");
}

TEST_F(DeviceWorkers, ASetWritesEveryDeviceAndMarksTheTaskOnceWhenAnyChanged) {
  hold(on<tF64Attribute>(u"Dev2", id::kDevRefClkRate), 5e6);  // already holds it
  const size_t before = marks();
  tStatus2 status;
  setDeviceAttributeF64(*task, id::kDevRefClkRate, 5e6, status);
  EXPECT_EQ(status.getCode(), 0);
  for (const char16_t* device : {u"Dev1", u"Dev2", u"Dev3"})
    EXPECT_EQ(on<tF64Attribute>(device, id::kDevRefClkRate).coercedValue, 5e6);
  // Dev1 and Dev3 changed and Dev2 did not, yet the task is marked once, not once for each changed
  // device.
  EXPECT_EQ(marks() - before, 1u);

  setDeviceAttributeF64(*task, id::kDevRefClkRate, 5e6, status);  // nothing changes
  EXPECT_EQ(marks() - before, 1u);

  // The reset brings the 1e7 default back on devices that held 5e6, which is a change, so the
  // count since the start rises from 1 to 2.
  resetDeviceAttributeF64(*task, id::kDevRefClkRate, status);
  EXPECT_EQ(on<tF64Attribute>(u"Dev3", id::kDevRefClkRate).coercedValue, 1e7);
  EXPECT_EQ(marks() - before, 2u);
}

TEST_F(DeviceWorkers, ASetThatFailsAtOneDeviceKeepsTheEarlierOnesAndStillMarks) {
  // Dev3 is the last device written, so Dev1 and Dev2 already hold 10201 when the refusal comes.
  // Nothing is rolled back, and the mark is still needed because those two changed.
  deviceOwner(task, u"Dev3")->setRefusesChanges(true);
  const size_t before = marks();
  tStatus2 status;
  setDeviceAttributeI32(*task, id::kDevRefClkSrc, 10201, status);
  EXPECT_EQ(status.getCode(), kErrorAttributeChangeRefused);
  EXPECT_EQ(on<tI32Attribute>(u"Dev1", id::kDevRefClkSrc).coercedValue, 10201);
  EXPECT_EQ(on<tI32Attribute>(u"Dev2", id::kDevRefClkSrc).coercedValue, 10201);
  EXPECT_EQ(on<tI32Attribute>(u"Dev3", id::kDevRefClkSrc).coercedValue, 10200);
  EXPECT_EQ(marks() - before, 1u);
}

TEST_F(DeviceWorkers, AMultiDeviceSetThatFailsNamesTheDeviceAndLeavesTheLaterOnes) {
  deviceOwner(task, u"Dev2")->setRefusesChanges(true);
  // The list spells the second device "dev2", but the error text names "Dev2": the lookup ignores
  // case and the message does not repeat the caller's spelling.
  const tDeviceNameList listed{u"Dev1", u"dev2", u"Dev3"};
  const size_t before = marks();
  tStatus2 status;
  setDeviceMultiAttributeF64(*task, listed, id::kDevRefClkRate, 2e6, status);
  EXPECT_EQ(status.getCode(), kErrorAttributeChangeRefused);
  EXPECT_EQ(itemsOf(status.getDescription()), "43=<{p:0x7A41 0=<{s:Device: Dev2");
  EXPECT_EQ(on<tF64Attribute>(u"Dev1", id::kDevRefClkRate).coercedValue, 2e6);
  // Dev3 follows the refusing device in the list and still holds its default 1e7, so the walk
  // stops at the first failure.
  EXPECT_EQ(on<tF64Attribute>(u"Dev3", id::kDevRefClkRate).coercedValue, 1e7);
  EXPECT_EQ(marks() - before, 1u) << "Dev1 changed: the task is verified again";

  // Only the listed devices change; a name the task lacks is refused.
  tStatus2 one;
  resetDeviceMultiAttributeF64(*task, tDeviceNameList{u"Dev1"}, id::kDevRefClkRate, one);
  EXPECT_EQ(on<tF64Attribute>(u"Dev1", id::kDevRefClkRate).coercedValue, 1e7);
  tStatus2 unknown;
  setDeviceMultiAttributeI32(*task, tDeviceNameList{u"Dev9"}, id::kDevRefClkSrc, 10201, unknown);
  EXPECT_EQ(unknown.getCode(), kErrorAttributeNotSupported);
}

TEST_F(DeviceWorkers, ATaskWithoutDevicesHasNothingToGetOrChange) {
  tTask* empty = create("noDevices", "");
  const size_t before = marks();
  tStatus2 status;
  // One status passes through the get, the set and the reset and must still be 0 at the end. The
  // preset of -1 shows that the get left the output untouched.
  int32_t value = -1;
  getDeviceAttributeI32(*empty, id::kDevRefClkSrc, value, status);
  setDeviceAttributeI32(*empty, id::kDevRefClkSrc, 10201, status);
  resetDeviceAttributeI32(*empty, id::kDevRefClkSrc, status);
  EXPECT_EQ(status.getCode(), 0);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(marks(), before);
}

}  // namespace
}  // namespace nQZOXKAI100
