// VyrRegisterEvent and VyrUnregisterEvent: the host events a task's notifiers
// post from the driver's event thread, and the registrations refused.
#include <functional>

#include <qzvyx/events.h>
#include <qzvyx/iTaskWriter.h>

#include "eventTestSupport.h"
#include "expectStatus.h"

namespace {

using namespace eventTest;
using oxkrtTest::text;
using qzvyxTesting::liveEventActionCount;

// The end is reported by the run itself, not scripted: Done is registered before the start because
// a running task refuses registrations, and the post is then waited for, since it comes from
// another thread.
TEST_F(EventTest, ARunThatEndsInAnUnderflowPostsOneDoneWithItsError) {
  // A continuous output without regeneration, given one sample: it runs dry.
  tTask* output = create("dry", "Dev1/ao0");
  ASSERT_EQ(sampleClock(output, kContinuous, 1000, 2000.0), 0) << text(errorText);
  const int32_t once = nQZMSAI100::kRegenerationNotAllowed;
  ASSERT_EQ(setWriterI32EnumAP(output, nullptr, nQZMSAI100::kAttributeWriteRegeneration, &once, &errorText), 0)
      << text(errorText);
  ASSERT_EQ(registerEvent(output, kDone, 0), 0) << text(errorText);
  // This is the only sample the output ever gets. With regeneration not allowed it cannot be
  // repeated, so the continuous run has nothing for its second clock.
  const double value = 1.0;
  int32_t written = 0;
  ASSERT_EQ(VyrWrite1Chan1SampF64(output, 10.0, 0, &value, &written, nullptr), 0);
  ASSERT_EQ(VyrControl(output, 0, &errorText), 0) << text(errorText);
  ASSERT_TRUE(eventually([] { return !postsOf(kDone).empty(); }));
  // The wait above ends at the first Done. The pause gives a second one time to arrive, so that
  // the count of one below means something.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto done = postsOf(kDone);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].refnum, output);
  EXPECT_TRUE(done[0].errorStatus);
  EXPECT_EQ(done[0].errorCode, kErrorWriteUnderflow);
}

// One task holds three notifiers at once, one for each event type, and each is fired by its own
// type. The posts are counted straight after each firing with no wait, so the test relies on the
// firing having posted before it returns.
TEST_F(EventTest, ScriptedOccurrencesAndStatusesPostAsTheyCome) {
  tTask* task = create("scripted");
  ASSERT_EQ(registerEvent(task, kSignal, nQZVYXA100::kSignalStartTrigger), 0) << text(errorText);
  ASSERT_EQ(registerEvent(task, kEveryNTransferred, 100), 0) << text(errorText);
  ASSERT_EQ(registerEvent(task, kDone, 0), 0) << text(errorText);

  ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kSignal, 2));
  ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kEveryNTransferred, 3));
  ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kSignal, 0));  // nothing to post
  EXPECT_EQ(postsOf(kSignal).size(), 2u);
  const auto everyN = postsOf(kEveryNTransferred);
  ASSERT_EQ(everyN.size(), 3u);
  // Each post carries the block size given at registration, not a running total: three occurrences
  // give 100, 100, 100 and not 100, 200, 300.
  for (const tObjectManagerCall& post : everyN) EXPECT_EQ(post.sampleCount, 100u);

  struct tCase {
    const char* name;
    int32_t code;  // scripted; INT32_MIN: onDone() without a status
    bool errorStatus;
    int32_t posted;
  };
  // The warning row separates the two fields: its code is posted unchanged while errorStatus stays
  // false, so a false status does not imply a code of 0.
  const tCase cases[] = {
      {"an error", kErrorWriteUnderflow, true, kErrorWriteUnderflow},
      {"a warning", kWarningStoppedBeforeDone, false, kWarningStoppedBeforeDone},
      {"success without a status", INT32_MIN, false, 0},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the posts of the previous case, so that exactly one Done is expected each time. The
    // task's registration outlives the reset, which is why it is not repeated in the loop.
    oxkrtTesting::reset();
    if (c.code == INT32_MIN)
      ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kDone, 1));
    else
      ASSERT_TRUE(qzvyxTesting::fireRegisteredDoneStatus(task, c.code));
    const auto done = postsOf(kDone);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].errorStatus, c.errorStatus);
    EXPECT_EQ(done[0].errorCode, c.posted);
    EXPECT_EQ(done[0].errorSource, "");
  }
}

// With the answer 0 the notifier posts under "QZVYR", with 1 under "Types.udr". Each round flips
// the answer after registering: in round 0 it becomes 1, so a notifier that asked again at each
// post would give "Types.udr" and fail.
TEST_F(EventTest, TheClassNameIsFixedWhenTheNotifierIsMade) {
  for (int32_t registered : {0, 1}) {
    SCOPED_TRACE(registered);
    // Has to be set before the registration below, which makes the notifier and settles its class
    // name.
    oxkrtTesting::setClassRegisteredAnswer(registered);
    tTask* task = create(registered ? "typeLibrary" : "className");
    ASSERT_EQ(registerEvent(task, kSignal, nQZVYXA100::kSignalSampleClock), 0) << text(errorText);
    oxkrtTesting::reset();
    oxkrtTesting::setClassRegisteredAnswer(1 - registered);  // a later answer does not reach the notifier
    ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kSignal, 1));
    const auto posts = postsOf(kSignal);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].library, registered ? "Types.udr" : "QZVYR");
  }
}

TEST_F(EventTest, RefusedPostsAreSwallowed) {
  tTask* task = create("refused");
  ASSERT_EQ(registerEvent(task, kSignal, nQZVYXA100::kSignalSampleClock), 0) << text(errorText);
  // A nonzero result makes the host refuse the post. Refused posts are recorded as well, so the
  // counts show what was offered: 3 while refusing, then 4 after one more, as nothing is reset in
  // between.
  oxkrtTesting::setEventFiredResult(1);
  ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kSignal, 3));
  EXPECT_EQ(postsOf(kSignal).size(), 3u) << "each occurrence is offered despite the refusals";
  oxkrtTesting::setEventFiredResult(0);
  ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kSignal, 1));
  EXPECT_EQ(postsOf(kSignal).size(), 4u);
}

TEST_F(EventTest, RefusedRegistrationsLeaveNoNotifierAndWriteTheirText) {
  tTask* task = create("refusals");
  tTask* running = create("running", "Dev1/ai1");
  // A continuous run does not end by itself, so this task is still running when its case is tried.
  ASSERT_EQ(sampleClock(running, kContinuous, 1000), 0) << text(errorText);
  ASSERT_EQ(VyrControl(running, 0, &errorText), 0) << text(errorText);
  ASSERT_EQ(registerEvent(task, kDone, 0), 0) << text(errorText);
  // Taken after the successful Done registration, so the baseline includes that notifier. The
  // duplicate case must neither add a second one nor remove the first.
  const int64_t live = liveEventActionCount();

  // The array holds the address of this variable and the cases capture both by reference, so they
  // have to stay alive until the loop has run.
  uint32_t signal = nQZVYXA100::kSignalSampleClock;
  void* params[] = {&signal};
  void* nullParams[] = {nullptr};
  struct tCase {
    const char* name;
    std::function<int32_t()> call;
    int32_t code;
  };
  // A missing parameter is tried in three forms, a count of 0, a null array and a null element,
  // and all give the same code. The stale task is an address that create never returned.
  const std::vector<tCase> cases = {
      {"registered twice", [&] { return registerEvent(task, kDone, 0); }, kErrorEventAlreadyRegistered},
      {"a running task", [&] { return registerEvent(running, kSignal, signal); }, kErrorEventTaskRunning},
      {"a signal without events", [&] { return registerEvent(task, kSignal, 4711); }, kErrorEventSignalNotSupported},
      {"no parameter", [&] { return VyrRegisterEvent(task, kSignal, 0, params, &errorText); }, kErrorNullOutput},
      {"a null array", [&] { return VyrRegisterEvent(task, kEveryNAcquired, 1, nullptr, &errorText); },
       kErrorNullOutput},
      {"a null parameter", [&] { return VyrRegisterEvent(task, kEveryNTransferred, 1, nullParams, &errorText); },
       kErrorNullOutput},
      {"a stale task", [&] { return registerEvent(reinterpret_cast<tTask*>(uintptr_t(0x20)), kDone, 0); },
       kErrorInvalidTask},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the text of the case before. Without this, a refusal that wrote nothing would still
    // pass the check for a non-empty text.
    oxkrtTest::dispose(errorText);
    EXPECT_STATUS(c.code, c.call(), errorText);
    EXPECT_FALSE(text(errorText).empty()) << "the error text is written";
    EXPECT_EQ(liveEventActionCount(), live) << "no notifier left behind";
  }

  // A type outside the table registers nothing and succeeds.
  oxkrtTest::dispose(errorText);
  EXPECT_EQ(registerEvent(task, 12582, 0), 0);
  EXPECT_EQ(errorText, nullptr);
  EXPECT_EQ(liveEventActionCount(), live);
}

TEST_F(EventTest, UnregisteringDeletesTheNotifierAndWritesNoText) {
  tTask* task = create("unregister");
  // The count covers the notifiers of all tasks, so the checks compare against this starting value
  // instead of zero.
  const int64_t before = liveEventActionCount();
  ASSERT_EQ(registerEvent(task, kEveryNAcquired, 10), 0) << text(errorText);
  EXPECT_EQ(liveEventActionCount(), before + 1);
  EXPECT_EQ(VyrUnregisterEvent(task, kEveryNAcquired), 0);
  EXPECT_EQ(liveEventActionCount(), before);
  EXPECT_EQ(VyrUnregisterEvent(task, kEveryNAcquired), kErrorEventNotRegistered);
  // Unlike registering, which accepts a type outside the table and does nothing, unregistering one
  // fails just like a known type that has no notifier.
  EXPECT_EQ(VyrUnregisterEvent(task, 12582), kErrorEventNotRegistered);
  EXPECT_EQ(VyrUnregisterEvent(nullptr, kSignal), kErrorInvalidTask);
  EXPECT_FALSE(qzvyxTesting::fireRegisteredEvent(task, kEveryNAcquired, 1));
  // Registered again once unregistered; its task's destroy deletes it.
  ASSERT_EQ(registerEvent(task, kEveryNAcquired, 10), 0) << text(errorText);
  ASSERT_EQ(VyrDestroyTask(task, &errorText), 0) << text(errorText);
  EXPECT_EQ(liveEventActionCount(), before);
}

// The host runs the program's callback inside a post: a callback that
// unregisters the event, or destroys the task, ends the batch being posted
// there, and the notifier is deleted once its call is over.
TEST_F(EventTest, ACallbackThatUnregistersOrDestroysEndsThePostsOfItsBatch) {
  const int64_t before = liveEventActionCount();
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "unregister");
    tTask* task = create(destroy ? "endedByDestroy" : "endedByUnregister");
    ASSERT_EQ(registerEvent(task, kSignal, nQZVYXA100::kSignalStartTrigger), 0) << text(errorText);
    int callbacks = 0;
    oxkrtTesting::onEventFired([&] {
      // Acts on the second callback only, so the batch of five is already under way when the event
      // ends: two posts are made and the other three must not follow.
      if (++callbacks != 2) return;
      if (destroy)
        VyrDestroyTask(task, nullptr);
      else
        VyrUnregisterEvent(task, kSignal);
    });
    // Posts are not reset between the rounds, so the second round starts with those of the first
    // and only the difference counts.
    const size_t postsBefore = postsOf(kSignal).size();
    ASSERT_TRUE(qzvyxTesting::fireRegisteredEvent(task, kSignal, 5));
    // The callback refers to locals of this round, so it is removed before they go out of scope.
    oxkrtTesting::onEventFired(nullptr);
    EXPECT_EQ(postsOf(kSignal).size() - postsBefore, 2u) << "posts after the callback that ended the event";
    EXPECT_EQ(liveEventActionCount(), before);
  }
}

}  // namespace
