// On a host without the event functions, task events are not offered, a
// flush fails with kErrorHostEventsNotSupported and so does a registration,
// which leaves no notifier.
#include <gtest/gtest.h>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyxfu_testing.h>

#include "source/qzoxkai/tasks/oxkutility.h"

namespace nQZOXKAI100 {
namespace {

TEST(OldHost, OffersNoEvents) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  EXPECT_EQ(areEventsSupported(), 0u);
  tStatusRecord status;
  int task = 0;
  flushPendingHostEvents(&task, status);
  EXPECT_EQ(status.code, kErrorHostEventsNotSupported);
  SetOXKRTModule(0);
}

TEST(OldHost, RefusesEventRegistrationsWithTheirText) {
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"oldHostEvents");
  ASSERT_NE(task, nullptr);
  const int64_t live = qzvyxTesting::liveEventActionCount();
  uint32_t signal = 12487;
  void* params[] = {&signal};
  LStrHandle errorText = nullptr;
  for (uint32_t type : {12575u, 12576u, 12580u}) {
    EXPECT_EQ(VyrRegisterEvent(task, type, 1, params, &errorText), kErrorHostEventsNotSupported) << type;
    EXPECT_EQ(qzvyxTesting::liveEventActionCount(), live);
  }
  ASSERT_NE(errorText, nullptr);
  EXPECT_GT((*errorText)->cnt, 0) << "the error text is written";
  DSDisposeHandle(reinterpret_cast<UHandle>(errorText));
  EXPECT_TRUE(qzvyxTesting::destroyTask(task));
  SetOXKRTModule(0);
}

}  // namespace
}  // namespace nQZOXKAI100
