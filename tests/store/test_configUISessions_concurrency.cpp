// A configuration-interface session released on one thread while a second
// runs a configuration-interface export and a third a writer export with
// its in-memory writer token: neither deadlocks nor touches the freed
// session; once the release is through, both get the unknown token.
#include <chrono>
#include <future>
#include <thread>

#include "storageExportsTesting.h"

namespace {

using namespace storageExportsTest;

TEST_F(StorageExports, AReleaseBesideAConfigurationInterfaceAndAWriterExportEndsEveryCall) {
  StoreFile store;
  const std::string url = "127.0.0.1:INIFILESTORAGE=" + store.path().string();
  for (int round = 0; round < 20; ++round) {
    uint32_t config = 0, memoryWriter = 0;
    ASSERT_EQ(VyrStorage_getConfigUISession(url.c_str(), 0, &config), 0);
    ASSERT_EQ(VyrStorage_getConfigUIInMemoryStorageWriterToken(config, &memoryWriter, nullptr), 0);
    LStrHandle beta = oxkrtTest::hostString(kObject);
    LStrHandle copy = oxkrtTest::hostString("");  // the object in memory, which the writer edits
    ASSERT_EQ(VyrStorage_getMatchingInMemorySessionObjectGUID(config, beta, copy, nullptr), 0);
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    // Each runs until its token is gone; any other code is a fault.
    // (A slow machine may run many calls before the release: only a
    // release that never comes ends a loop by the clock.)
    auto untilGone = [start](auto call) {
      start.wait();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < deadline) {
        const int32_t code = call();
        if (code == kErrorNoSuchToken) return 0;
        if (code != 0) return code;
      }
      return 1;  // never gone
    };
    auto configUI = std::async(std::launch::async, untilGone, [&] {
      LStrHandle out = nullptr;
      LStrHandle text = nullptr;
      const int32_t code = VyrStorage_getMatchingInMemorySessionObjectGUID(config, beta, out, &text);
      if (text) DSDisposeHandle(reinterpret_cast<UHandle>(text));
      return code;
    });
    auto writer = std::async(std::launch::async, untilGone, [&] {
      LStrHandle text = nullptr;
      const int32_t code = VyrStorage_setAttributeF64(memoryWriter, copy, 0x10, 3.5, &text);
      if (text) DSDisposeHandle(reinterpret_cast<UHandle>(text));
      return code;
    });
    auto release = std::async(std::launch::async, [&] {
      start.wait();
      std::this_thread::yield();
      return VyrStorage_releaseConfigUISession(config);
    });
    go.set_value();
    EXPECT_EQ(release.get(), 0);
    EXPECT_EQ(configUI.get(), 0);
    EXPECT_EQ(writer.get(), 0);
    for (LStrHandle h : {beta, copy}) DSDisposeHandle(reinterpret_cast<UHandle>(h));
  }
}

}  // namespace
