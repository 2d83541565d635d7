// Store queries by session token beside a thread that opens writers, sets
// two attributes to one value and saves: no query waits for the open
// writer's edits or sees the two differ.
#include <atomic>
#include <thread>

#include "storageExportsTesting.h"

namespace {

using namespace storageExportsTest;

TEST_F(StorageExports, QueriesBesideSavingWritersSeeOneState) {
  StoreFile store;
  const uint32_t s = session(store);
  const LStrHandle object = str(kObject);
  auto saveBoth = [&](double value) {
    uint32_t w = 0;
    ASSERT_EQ(VyrStorage_getSessionWriter(s, &w, nullptr), 0);
    EXPECT_EQ(VyrStorage_setAttributeF64(w, object, 0x30, value, nullptr), 0);
    EXPECT_EQ(VyrStorage_setAttributeF64(w, object, 0x31, value, nullptr), 0);
    EXPECT_EQ(VyrStorage_save(w, nullptr), 0);
    EXPECT_EQ(VyrStorage_releaseSessionWriter(w, nullptr), 0);
  };
  saveBoth(0);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, queries{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!done) {
        double a = -1, b = -2;
        const int32_t first = VyrStorage_getAttributeF64(s, object, 0x30, &a, nullptr);
        const int32_t second = VyrStorage_getAttributeF64(s, object, 0x31, &b, nullptr);
        // Two queries, two read operations: each is one committed state, and
        // the saves only ever raise both.
        if (first != 0 || second != 0 || b < a) ++torn;
        ++queries;
      }
    });
  std::thread saver([&] {
    for (int round = 1; round <= 30; ++round) saveBoth(round);
  });
  saver.join();
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(queries.load(), 0);
  EXPECT_EQ(f64(s, kObject, 0x31), 30);
}

}  // namespace
