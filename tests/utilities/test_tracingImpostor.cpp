// A module of the tool's name without the tool's entry points is no tool:
// tracing goes off for good and nothing of the module is called.
#include "tracingFixture.h"

namespace {

using namespace nQZOXKAI100;

TEST(TracingImpostor, IsTreatedAsAnAbsentTool) {
  char own[1024];
  ASSERT_TRUE(ownModuleDirectory(own, sizeof own));
  const std::string directory = std::string(own) + kPathSeparator + "peekr-impostor";
  // Held by the test, so that the module and its count outlive the library's own load.
  const std::string path = directory + kPathSeparator + QZPEEKR_MODULE_FILE;
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr);
  auto calls = reinterpret_cast<int32_t (*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "QzPeekrImpostorVersionCalls")));
  ASSERT_NE(calls, nullptr);
  tracingTesting::setToolDirectory(directory.c_str());

  EXPECT_FALSE(tTraceCall("VyrFirst").on());
  EXPECT_EQ(gTraceModePointer.load(), &kTraceModeOff);
  EXPECT_FALSE(tracingTesting::toolBound());
  EXPECT_EQ(calls(), 0);
}

}  // namespace
