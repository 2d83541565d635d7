// Typed accessors from several threads on one task: each call's selector
// and its work run under the task's lock, so no call reads through another
// call's active-channel string.
#include <atomic>
#include <thread>

#include "accessorRows.h"

namespace accessorTest {
namespace {

TEST_F(AccessorTest, CallsWithDifferentSelectorsOnOneTaskDoNotMix) {
  constexpr tAttributeID kF64 = 0x3D02;
  std::vector<tAttributeOwner*> all = channels();
  ASSERT_EQ(all.size(), 2u);
  seed(*all[0], kF64, tClass::F64, "1");
  seed(*all[1], kF64, tClass::F64, "2");
  LStrHandle first = str("Dev1/ai0"), second = str("Dev1/ai1");
  std::atomic<int> mixed{0}, failed{0};
  auto reader = [&](LStrHandle* selector, double expected) {
    LStrHandle errors = nullptr;
    for (int i = 0; i < 2000; ++i) {
      double value = 0;
      if (getChannelF64AP(task, selector, kF64, &value, &errors) != 0) ++failed;
      else if (value != expected) ++mixed;
    }
    if (errors) disposeHandle(errors);
  };
  std::thread a(reader, &first, 1.0), b(reader, &second, 2.0);
  a.join();
  b.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
}  // namespace accessorTest
