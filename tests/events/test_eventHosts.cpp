// Task events on a host that lacks one event function. Without
// OMIsUdrClassRegistered the refnum is registered, and events are posted,
// under the class "QZVYR"; without OMEventFired an event registers and its
// occurrences post nothing, without a failure.
#include <qzvyx/events.h>

#include "eventTestSupport.h"

namespace {

using namespace eventTest;
using oxkrtTest::text;

TEST_F(EventTest, AnEventOfThisHostRegistersAndPostsAsItCan) {
  RefnumCookie refnum = 0;
  tTask* task = create("olderHostEvents", "Dev1/ai0", 1, &refnum);
  ASSERT_NE(task, nullptr);
  const auto registrations = oxkrtTesting::sessionRegistrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].function, "UDRegisterSesnKind4");
#if QZ_HOST_WITHOUT_EVENT_POSTING
  EXPECT_EQ(registrations[0].className, "Types.udr");
#else
  EXPECT_EQ(registrations[0].className, "QZVYR");
#endif
  ASSERT_EQ(registerEvent(task, kSignal, nQZVYXA100::kSignalSampleClock), 0) << text(errorText);
  ASSERT_EQ(registerEvent(task, kDone, 0), 0) << text(errorText);
  ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kSignal, 2));
  ASSERT_TRUE(qzvyxTesting::fireRegisteredDoneStatus(task, 0));
#if QZ_HOST_WITHOUT_EVENT_POSTING
  EXPECT_TRUE(postsOf(kSignal).empty());
  EXPECT_TRUE(postsOf(kDone).empty());
#else
  const auto posts = postsOf(kSignal);
  ASSERT_EQ(posts.size(), 2u);
  for (const tObjectManagerCall& post : posts) {
    EXPECT_EQ(post.library, "QZVYR");
    EXPECT_EQ(post.className, "Task");
  }
  EXPECT_EQ(postsOf(kDone).size(), 1u);
#endif
  EXPECT_EQ(VyrUnregisterEvent(task, kSignal), 0);
  EXPECT_EQ(VyrUnregisterEvent(task, kDone), 0);
}

}  // namespace
