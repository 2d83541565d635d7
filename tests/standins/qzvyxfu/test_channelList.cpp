// A task's channel list: names and physical channels unique ignoring case,
// checked against the list and among the channels added together, and found
// by their current names after attributes renamed them.
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/statusCodes.h>
#include <qzvyx/timingAttributes.h>

#include "driverTesting.h"

namespace {

using namespace driverTesting;
using nQZMEL200::tAttributeWString;

// All test channels share one device, so in the cases below only the name and the physical channel
// can make two of them clash.
tChannel channel(const std::u16string& name, const std::u16string& physical) {
  tChannel c;
  c.name = name;
  c.physicalChannel = physical;
  c.device = u"Dev1";
  return c;
}

// The cases run in order against one list that begins with a on ai0 and b on ai1. The accepted
// addition has to come last, because its c and d would make the earlier rows clash for other
// reasons.
TEST(ChannelList, AnAdditionWithARepeatedNameOrPhysicalChannelAddsNothingAndNamesTheFirst) {
  tChannelList list;
  tStatus2 status;
  list.add({channel(u"a", u"Dev1/ai0"), channel(u"b", u"Dev1/ai1")}, status);
  ASSERT_TRUE(status.isOK());
  struct {
    const char* what;
    std::vector<tChannel> added;
    // The comparison is exact, so the report must carry the spelling of the refused addition: B,
    // not the b already in the list.
    std::u16string named;  // "" when the addition is taken
  } cases[] = {
      {"a name in the list, in another case", {channel(u"c", u"Dev1/ai2"), channel(u"B", u"Dev1/ai3")}, u"B"},
      {"a physical channel in the list", {channel(u"c", u"DEV1/AI0")}, u"c"},
      {"a name twice among the new", {channel(u"c", u"Dev1/ai2"), channel(u"d", u"Dev1/ai3"), channel(u"C", u"Dev1/ai4")},
       u"C"},
      {"the later of two repeats", {channel(u"e", u"Dev1/ai5"), channel(u"f", u"Dev1/ai6"), channel(u"F", u"Dev1/ai7"),
                                   channel(u"E", u"Dev1/ai8")},
       u"F"},
      {"new names and physical channels", {channel(u"c", u"Dev1/ai2"), channel(u"d", u"Dev1/ai3")}, u""},
  };
  // The size grows only with an accepted addition. In the first case c is fine by itself, yet the
  // size must stay 2 because B is refused along with it.
  size_t size = 2;
  for (const auto& c : cases) {
    tStatus2 added;
    list.add(c.added, added);
    if (c.named.empty()) {
      EXPECT_TRUE(added.isOK()) << c.what;
      size += c.added.size();
    } else {
      EXPECT_EQ(added.getCode(), kErrorDuplicateChannel) << c.what;
      EXPECT_EQ(utf8(reportText(added, 0)), utf8(c.named)) << c.what;
    }
    EXPECT_EQ(list.size(), size) << c.what;
  }
  // The last case left a, b, c and d in the list, so D and dev1/ai3 can match only if case is
  // ignored.
  EXPECT_NE(list.find(u"D"), nullptr);
  EXPECT_TRUE(list.usesPhysicalChannel(u"dev1/ai3"));
  EXPECT_EQ(list.find(u"z"), nullptr);
}

class RenamedChannels : public DriverTest {};

TEST_F(RenamedChannels, AreFoundByTheirNewNames) {
  tTask* task = makeTask(u"Dev1/ai0:1");
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  auto* name = nQZORB100::orbCast<nQZMEL200::tAttribute<tAttributeWString>>(
      snapshot.channels[1].attributes->getAttribute(kAttributeChannelName));
  ASSERT_NE(name, nullptr);
  // The channel attributes of one channel by name: the count, and the code.
  auto select = [&](const std::u16string& channelName, size_t& count) {
    tStatus2 status;
    tAttributePtrList found;
    getChannelAttributeList(*task, kAttributeChannelName, tChannelNameList{channelName}, found, status);
    count = found.size();
    return status.getCode();
  };
  size_t count = 0;
  ASSERT_EQ(select(u"Dev1/ai1", count), 0);  // the list has its index of the names now
  // The name is written straight into the attribute object, so the list gets no call that tells it
  // of the change. Marking the task as not verified comes next, and the lookups after it must go
  // by the new name.
  name->desiredValue = name->coercedValue = tAttributeWString(u"second");
  tStatus2 status;
  setAttributeStateNotVerified(*task, status);
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(select(u"SECOND", count), 0);
  EXPECT_EQ(count, 1u);
  // The old name was also the physical channel, which has not changed; a lookup by name must still
  // fail.
  EXPECT_EQ(select(u"Dev1/ai1", count), kErrorChannelNotInTask);
}

}  // namespace
