// Channel attributes short of memory: every allocation of a channel creation
// and of the refresh of the channels' fields after their attributes changed
// fails in turn. Each either reports -50352 or leaves channels whose
// attributes and fields hold every value they were given; none is lost
// silently.
#include <functional>

#include <qzpalu_testing.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/timingAttributes.h>
#include <qzvyx/attributes/tValue.h>

#include "driverTesting.h"

namespace {

using namespace driverTesting;

// The text an attribute of the channel holds; "<none>" without it.
std::u16string attributeText(const tChannel& channel, tAttributeID identifier) {
  iAttribute* attribute = channel.attributes ? channel.attributes->getAttribute(identifier) : nullptr;
  if (!attribute) return u"<none>";
  tValue value;
  tStatus2 status;
  getAttributeValue(*attribute, value, status);
  const tAttributeWString* text = value.get<tAttributeWString>();
  return text ? std::u16string(text->view()) : u"<not text>";
}

size_t attributeVectorSize(const tChannel& channel, tAttributeID identifier) {
  iAttribute* attribute = channel.attributes ? channel.attributes->getAttribute(identifier) : nullptr;
  if (!attribute) return 0;
  tValue value;
  tStatus2 status;
  getAttributeValue(*attribute, value, status);
  const tF64Vector* values = value.get<tF64Vector>();
  return values ? values->size() : 0;
}

// After a creation: no channel when it failed, else all of them (true, to
// be checked further).
bool createdAllOrNone(tTask* task, const tStatus2& status, size_t count, qzvyxTesting::tTaskSnapshot& snapshot) {
  EXPECT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  if (status.isFatal()) {
    EXPECT_TRUE(snapshot.channels.empty());
    return false;
  }
  EXPECT_EQ(snapshot.channels.size(), count);
  return snapshot.channels.size() == count;
}

class ChannelAttributeMemory : public DriverTest {
 protected:
  // Runs `step` once for the count of its allocations, then with each of
  // them failing in turn; `check` sees every outcome.
  void everyAllocationFails(const std::function<tTask*()>& prepare,
                            const std::function<void(tTask*, tStatus2&)>& step,
                            const std::function<void(tTask*, const tStatus2&)>& check) {
    long allocations = 0;
    {
      tTask* task = prepare();
      tStatus2 status;
      const long before = qzpalTesting::allocationCount();
      step(task, status);
      allocations = qzpalTesting::allocationCount() - before;
      ASSERT_TRUE(status.isOK()) << status.getCode();
      check(task, status);
    }
    ASSERT_GT(allocations, 0);
    for (long n = 1; n <= allocations; ++n) {
      SCOPED_TRACE(n);
      tTask* task = prepare();
      tStatus2 status;
      qzpalTesting::failAllocation(n);
      step(task, status);
      qzpalTesting::failAllocation(0);
      if (status.isFatal()) {
        EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
      }
      check(task, status);
    }
  }
};

TEST_F(ChannelAttributeMemory, ACreationOfTextSettingsHoldsThemAllOrReports) {
  everyAllocationFails(
      [&] { return makeTask(u""); },
      [](tTask* task, tStatus2& status) {
        tVector<tWideString> names;
        MAPICreateAIVoltageChan(task, u"Dev1/ai0:1", u"", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"", names,
                                status);
      },
      [](tTask* task, const tStatus2& status) {
        qzvyxTesting::tTaskSnapshot snapshot;
        if (!createdAllOrNone(task, status, 2, snapshot)) return;
        for (int i = 0; i < 2; ++i) {
          const tChannel& channel = snapshot.channels[i];
          const std::u16string physical = i ? u"Dev1/ai1" : u"Dev1/ai0";
          EXPECT_EQ(attributeText(channel, kAttributePhysicalChannel), physical);
          EXPECT_EQ(attributeText(channel, kAttributeChannelName), physical);
          EXPECT_EQ(attributeText(channel, kAttributeCustomScaleName), u"");
          EXPECT_EQ(channel.name, physical);
        }
      });
}

TEST_F(ChannelAttributeMemory, ACreationOfCoefficientSettingsHoldsThemAllOrReports) {
  everyAllocationFails(
      [&] { return makeTask(u""); },
      [](tTask* task, tStatus2& status) {
        tVector<tWideString> names;
        MAPICreateAIPressureBridgePolynomialChan(task, u"Dev2/ai1", u"", 0, 100, kPressureUnitsPascals, kBridgeFull,
                                                 kExcitationInternal, 10, 350, {0, 50}, {0, 0.02},
                                                 kBridgeElectricalMillivoltsPerVolt, kBridgePhysicalPascals, u"",
                                                 names, status);
      },
      [](tTask* task, const tStatus2& status) {
        qzvyxTesting::tTaskSnapshot snapshot;
        if (!createdAllOrNone(task, status, 1, snapshot)) return;
        EXPECT_EQ(attributeVectorSize(snapshot.channels[0], kAttributePolynomialForward), 2u);
        EXPECT_EQ(attributeVectorSize(snapshot.channels[0], kAttributePolynomialReverse), 2u);
      });
}

// A renamed channel: its name attribute changed, then the task told (as an
// attribute set through the library tells it).
TEST_F(ChannelAttributeMemory, TheFieldsFollowChangedAttributesOrTheRefreshReports) {
  everyAllocationFails(
      [&] {
        tTask* task = makeTask(u"Dev1/ai0:2");
        qzvyxTesting::tTaskSnapshot snapshot;
        EXPECT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
        for (size_t i = 0; i < snapshot.channels.size(); ++i) {
          tValue renamed(tAttributeWString(u"renamed" + std::u16string(1, char16_t(u'0' + i))));
          auto* attribute = snapshot.channels[i].attributes->getAttribute(kAttributeChannelName);
          auto* typed = nQZORB100::orbCast<nQZMEL200::tAttribute<tAttributeWString>>(attribute);
          EXPECT_NE(typed, nullptr);
          if (typed) typed->desiredValue = typed->coercedValue = *renamed.get<tAttributeWString>();
        }
        return task;
      },
      [](tTask* task, tStatus2& status) { nQZMSAI100::setAttributeStateNotVerified(*task, status); },
      [](tTask* task, const tStatus2& status) {
        qzvyxTesting::tTaskSnapshot snapshot;
        ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
        ASSERT_EQ(snapshot.channels.size(), 3u);
        if (status.isFatal()) return;
        for (size_t i = 0; i < 3; ++i)
          EXPECT_EQ(snapshot.channels[i].name, u"renamed" + std::u16string(1, char16_t(u'0' + i))) << i;
      });
}

}  // namespace
