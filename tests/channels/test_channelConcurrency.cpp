// Two host threads whose first calls on one new refnum race: one task is
// made, and both calls add their channels to it.
#include <thread>

#include "channelTestSupport.h"

namespace {

using namespace channelTest;

TEST_F(ChannelTest, FirstCallsRacingOnANewRefnumShareOneTask) {
  for (int round = 0; round < 20; ++round) {
    RefnumCookie task = refnum("race" + std::to_string(round));
    LStrHandle first = str("Dev1/ai0:3"), second = str("Dev1/ai4:7"), none = str("");
    LStrHandle names[2] = {str(""), str("")}, errors[2] = {str(""), str("")};
    int32_t codes[2] = {1, 1};
    std::thread a([&] {
      codes[0] = VyrCreateAIVoltageChan(nullptr, task, first, none, kDefault, -10, 10, kVolts, none, names[0], errors[0]);
    });
    std::thread b([&] {
      codes[1] = VyrCreateAIVoltageChan(nullptr, task, second, none, kDefault, -10, 10, kVolts, none, names[1], errors[1]);
    });
    a.join();
    b.join();
    ASSERT_EQ(codes[0], 0) << oxkrtTest::text(errors[0]);
    ASSERT_EQ(codes[1], 0) << oxkrtTest::text(errors[1]);
    qzvyxTesting::tTaskSnapshot snapshot;
    ASSERT_TRUE(qzvyxTesting::snapshotOf(sessionOf(task), snapshot));
    EXPECT_EQ(snapshot.channels.size(), 8u);
  }
}

}  // namespace
