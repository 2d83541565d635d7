// On a host without the event functions, task events are not offered and a
// flush fails with kErrorHostEventsNotSupported.
#include <gtest/gtest.h>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>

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

}  // namespace
}  // namespace nQZOXKAI100
