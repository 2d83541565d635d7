// No host event is posted once VyrUnregisterEvent or the task's destroy has
// returned, while the event thread posts a running task's clocks.
#include "eventTestSupport.h"

namespace {

using namespace eventTest;
using oxkrtTest::text;

TEST_F(EventTest, NoPostAfterUnregisterOrDestroyReturns) {
  for (bool destroy : {false, true}) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(destroy ? "destroy" : "unregister");
      oxkrtTesting::reset();
      SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
      tTask* task = create("busy" + std::to_string(round) + (destroy ? "d" : "u"));
      ASSERT_EQ(sampleClock(task, kContinuous, 1000, 20000.0), 0) << text(errorText);
      ASSERT_EQ(registerEvent(task, kSignal, nQZVYXA100::kSignalSampleClock), 0) << text(errorText);
      ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << text(errorText);
      ASSERT_TRUE(eventually([] { return postsOf(kSignal).size() > 100; }));
      if (destroy)
        ASSERT_EQ(VyrDestroyTask(task, &errorText), 0) << text(errorText);
      else
        ASSERT_EQ(VyrUnregisterEvent(task, kSignal), 0);
      const size_t posted = postsOf(kSignal).size();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      EXPECT_EQ(postsOf(kSignal).size(), posted);
      if (!destroy) {
        ASSERT_EQ(VyrControl(task, 1, &errorText), 0) << text(errorText);
      }
    }
  }
}

}  // namespace
