// The trigger-timing attributes: exactly 228 identifiers in 69 runs.
#include <gtest/gtest.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"

namespace {

using nQZOXKAI100::isTriggerTimingAttribute;

// Pins the set of trigger-timing identifiers by its size, its number of unbroken runs and samples
// on both sides of its edges.
TEST(TriggerTimingAttributes, ExactlyTheSetIsRecognised) {
  uint32_t count = 0, runs = 0;
  bool previous = false;
  for (uint32_t id = 0; id <= 0x10000; ++id) {
    bool in = isTriggerTimingAttribute(id);
    count += in;
    // A run is counted at its first member, where the identifier before it was outside the set.
    runs += in && !previous;
    previous = in;
  }
  EXPECT_EQ(count, 228u);
  EXPECT_EQ(runs, 69u);
  for (uint32_t id : {0x0584u, 0x0585u, 0x0587u, 0x1350u, 0x1393u, 0x1407u, 0x1434u, 0x2223u, 0x2231u, 0x3036u,
                      0x311Au, 0x312Au, 0x314Au})
    EXPECT_TRUE(isTriggerTimingAttribute(id)) << std::hex << id;
  // 0x1000584 and 0x10001350 are members plus a high bit, so they catch a test of the low 16 bits
  // alone.
  for (uint32_t id : {0u, 0x0583u, 0x0586u, 0x1351u, 0x1394u, 0x1344u, 0x2232u, 0x312Bu, 0x314Bu, 0x1000584u,
                      0x10001350u, 0xFFFFFFFFu})
    EXPECT_FALSE(isTriggerTimingAttribute(id)) << std::hex << id;
}

}  // namespace
