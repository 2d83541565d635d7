// The module entry as a host process sees it: package phases and events,
// a refused load, and a library that stays resident once loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <qzpalu_testing.h>
#include <qzvyxfu_testing.h>
#include <qzwin32.h>

namespace {

constexpr const char* kLibrary = "qzoxkai_nr_mbcs";

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string logPath(const char* name) {
  std::string path = ::testing::TempDir() + name;
  std::remove(path.c_str());
  return path;
}

// In a child process: mirror the platform log to `path`, prepare a failure,
// load the library and end the process, so that the parent sees what the
// entry logged at attach and at detach.
enum class Failure { none, verifyCache, pin };
[[noreturn]] void loadInChild(const std::string& path, Failure failure) {
  qzpalTesting::mirrorLogsToFile(path);
  if (failure == Failure::verifyCache) qzvyxTesting::failVerifyCacheCreation(-50001);
  if (failure == Failure::pin) qzpalTesting::failLoadLibrary(kLibrary);
  HMODULE module = LoadLibraryExA(kLibrary, nullptr, 0);
  std::exit(module ? 0 : 3);
}

class ModuleEntry : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ModuleEntry, AttachRunsStartPhasesAndDetachTheEndPhases) {
  const std::string path = logPath("qz_module_attach.log");
  EXPECT_EXIT(loadInChild(path, Failure::none), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readLines(path), (std::vector<std::string>{"event 0", "event 2", "event 3", "event 1"}));
}

// A refused attach: the load fails, the log names the module file and the
// code, and the detach that follows runs phase 1 but not phase 3.
void expectRefusedLoad(Failure failure, int32_t code) {
  const std::string path = logPath(("qz_module_refused" + std::to_string(-code) + ".log").c_str());
  EXPECT_EXIT(loadInChild(path, failure), ::testing::ExitedWithCode(3), "");
  std::vector<std::string> lines = readLines(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "event 0");
  EXPECT_EQ(lines[1], "event 2");
  const std::string& log = lines[2];
  EXPECT_EQ(log.rfind("log DllMain(DLL_PROCESS_ATTACH) of ", 0), 0u) << log;
  EXPECT_NE(log.find("qzoxkai_nr_mbcs"), std::string::npos) << log;  // the module's file name
  EXPECT_NE(log.find(" failed with status " + std::to_string(code)), std::string::npos) << log;
  EXPECT_EQ(lines[3], "event 1");
}

TEST_F(ModuleEntry, FailedCacheCheckRefusesTheLoad) { expectRefusedLoad(Failure::verifyCache, -50001); }
TEST_F(ModuleEntry, FailedPinRefusesTheLoad) { expectRefusedLoad(Failure::pin, kErrorInvalidParameter); }

TEST_F(ModuleEntry, EventsNameTheModuleAndTheLibraryStaysResident) {
  qzpalTesting::clearLogs();
  HMODULE first = LoadLibraryExA(kLibrary, nullptr, 0);
  ASSERT_NE(first, nullptr);
  std::vector<qzpalTesting::tPackageEvent> events = qzpalTesting::packageEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, 0);
  EXPECT_EQ(events[1].event, 2);
  EXPECT_EQ(events[0].moduleFile, "qzoxkai_nr_mbcs.dll");
  EXPECT_EQ(events[0].entryName, "ssMain");
  EXPECT_NE(events[0].buildId.find("qzoxkai_nr_mbcs"), std::string::npos);
  ASSERT_NE(events[0].handler, nullptr);
  EXPECT_EQ(events[0].handler(4), 0);  // the thread phases do nothing

  auto clear = GetProcAddress(first, "clearCaches");
  ASSERT_TRUE(FreeLibrary(first));
  // The module pinned itself: freeing the host's handle leaves it loaded, and
  // loading it again runs no second attach.
  EXPECT_EQ(GetModuleHandleA("qzoxkai_nr_mbcs.dll"), first);
  HMODULE second = LoadLibraryExA(kLibrary, nullptr, 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(GetProcAddress(second, "clearCaches"), clear);
  EXPECT_EQ(qzpalTesting::packageEvents().size(), 2u);
}

TEST_F(ModuleEntry, ExportsThatDoNothingReturnZeroWhateverTheArguments) {
  HMODULE module = LoadLibraryExA(kLibrary, nullptr, 0);
  ASSERT_NE(module, nullptr);
  using tAnyArguments = int32_t (*)(int64_t, const char*, double);
  for (const char* name : {"clearCaches", "VyrGetTaskID", "GetIOControlAttributes"}) {
    auto f = reinterpret_cast<tAnyArguments>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f(-1, "x", 2.5), 0) << name;
  }
}

}  // namespace
