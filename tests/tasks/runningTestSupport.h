// What the tests of running tasks share: host arrays, a directory for log
// files, the log files read back, and watchdog tasks.
#pragma once

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <qzvyx/runningTaskApi.h>

#include "taskTestSupport.h"

namespace runningTest {

using namespace taskTest;
namespace fs = std::filesystem;

inline constexpr int32_t kLogOnly = nQZVYXA100::kLoggingLogOnly;
inline constexpr int32_t kLogAndRead = nQZVYXA100::kLoggingLogAndRead;
inline constexpr int32_t kOpen = nQZVYXA100::kLoggingOpen;
inline constexpr int32_t kCreate = nQZVYXA100::kLoggingCreate;
inline constexpr int32_t kCreateOrReplace = nQZVYXA100::kLoggingCreateOrReplace;
inline constexpr uint32_t kExpired = nQZMSAI100::kAttributeWatchdogExpired;

// A log file read back: its header and its values, one row per sample.
struct tLog {
  // True only once both header lines were accepted; until then the other members may be partly
  // filled, so check this first.
  bool read = false;
  std::string group;
  std::vector<std::string> channels;
  std::vector<std::vector<double>> rows;
};

// Splits a line at its tabs. An empty field between two tabs is kept, but a tab at the very end
// adds none: "a\t\tb" gives three fields, "a\t" one and an empty line none.
inline std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
  return out;
}

// Expects a "group" line, then a "channels" line, then one line of tab-separated numbers per
// sample. A missing file or a wrong header returns early with `read` still false.
inline tLog readLog(const fs::path& path) {
  tLog log;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return log;
  std::vector<std::string> header = fields(line);
  // An empty group name leaves a single field after the split, so such a header is rejected too.
  if (header.size() != 2 || header[0] != "group") return log;
  log.group = header[1];
  if (!std::getline(in, line)) return log;
  header = fields(line);
  if (header.empty() || header[0] != "channels") return log;
  log.channels.assign(header.begin() + 1, header.end());
  while (std::getline(in, line)) {
    std::vector<double> row;
    for (const std::string& field : fields(line)) {
      // A field that does not parse stays 0 and still takes its column, so the later values keep
      // their positions. from_chars ignores the locale.
      double value = 0;
      std::from_chars(field.data(), field.data() + field.size(), value);
      row.push_back(value);
    }
    log.rows.push_back(std::move(row));
  }
  log.read = true;
  return log;
}

// Owns the host data, watchdog tasks and log directory that a test makes through its helpers, and
// releases them in TearDown, so tests must not dispose of those handles themselves.
class RunningTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and this process's: runs of the same test side by side
    // (other build trees on the machine) never share a directory.
#if defined(_WIN32)
    const int process = _getpid();
#else
    const int process = int(getpid());
#endif
    directory = fs::temp_directory_path() /
                ("qzrunning_" + std::string(test->name()) + "_" + std::to_string(process));
    // A process id can be used again, so an earlier run may have left files under this name.
    fs::remove_all(directory);
    fs::create_directories(directory);
  }
  void TearDown() override {
    for (LStrHandle& handle : strings_) oxkrtTest::dispose(handle);
    for (UHandle array : arrays_) DSDisposeHandle(array);
    for (UHandle array : stringArrays_) {
      // The elements are handles of their own: they go first, while the array that holds their
      // addresses and count still exists.
      const int32_t count = *reinterpret_cast<int32_t*>(*array);
      for (int32_t i = 0; i < count; ++i) oxkrtTest::dispose(reinterpret_cast<LStrHandle*>(*array + 8)[i]);
      DSDisposeHandle(array);
    }
    // Watchdogs are not among the tasks the base fixture destroys, so they must go before its
    // TearDown compares the live task count.
    destroyWatchdogs();
    TaskTest::TearDown();
    // With an error code, a directory that cannot be removed does not throw out of the tear-down.
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }

  // Host data that the fixture disposes of.
  LStrHandle str(const std::string& text) { return strings_.emplace_back(oxkrtTest::hostString(text)); }
  template <class T>
  UHandle array(const std::vector<T>& values) {
    // The values follow the i32 count, and 8-byte elements start at byte 8 to stay aligned: three
    // doubles take 8 + 24 = 32 bytes, three int32_t take 4 + 12 = 16.
    const size_t offset = sizeof(T) >= 8 ? 8 : 4;
    UHandle made = DSNewHandle(offset + values.size() * sizeof(T));
    *reinterpret_cast<int32_t*>(*made) = int32_t(values.size());
    if (!values.empty()) MoveBlock(values.data(), *made + offset, values.size() * sizeof(T));
    return arrays_.emplace_back(made);
  }
  // A host array of host strings: the i32 count, then the handles from byte 8.
  LStrArrayHandle names(const std::vector<std::string>& texts) {
    UHandle made = DSNewHandle(8 + 8 * texts.size());
    *reinterpret_cast<int32_t*>(*made) = int32_t(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) reinterpret_cast<LStrHandle*>(*made + 8)[i] = oxkrtTest::hostString(texts[i]);
    // Kept apart from `arrays_` because TearDown must also dispose of each string in it.
    return reinterpret_cast<LStrArrayHandle>(stringArrays_.emplace_back(made));
  }

  std::string file(const std::string& name) const { return (directory / name).string(); }

  int32_t configureLogging(tTask* task, const std::string& path, int32_t mode, int32_t operation = kCreateOrReplace,
                           const std::string& group = "run") {
    return VyrConfigureLogging(task, str(path), mode, str(group), operation, &errorText);
  }

  // A started watchdog task on Dev1 with its time-out, line 0 of port 0
  // going high when it expires.
  tTask* watchdog(const std::string& name, double timeout) {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    // One state for the one line named below; the two arrays go together by index.
    UHandle states = array(std::vector<int32_t>{nQZVYXA100::kLevelHigh});
    const int32_t code = VyrCreateWatchdogTimerTask1620(refnum, str(name), str("Dev1"), 1, timeout,
                                                        names({"Dev1/port0/line0"}), states, &errorText);
    EXPECT_EQ(code, 0) << oxkrtTest::text(errorText);
    tTask* task = sessionOf(refnum);
    if (task) watchdogs_.push_back(refnum);
    return task;
  }
  bool expired(tTask* task) {
    // Neither 0 nor 1, so a call that writes nothing is not taken for an expiry.
    uint8_t value = 0xFF;
    EXPECT_EQ(getTaskBool(task, kExpired, &value, &errorText), 0) << oxkrtTest::text(errorText);
    return value == 1;
  }
  uint32_t runtimeState(tTask* task) {
    uint32_t state = 99;
    EXPECT_EQ(VyrGetRuntimeState(task, &state), 0);
    return state;
  }
  // Gives -1.0 when outputLevel reports no sample for the output.
  static double level(const std::u16string& output) {
    qzvyxTesting::tOutputSample sample;
    return qzvyxTesting::outputLevel(output, sample) ? sample.value : -1.0;
  }
  // Emptying the list lets a test call this early; TearDown then finds nothing left to destroy.
  void destroyWatchdogs() {
    for (RefnumCookie refnum : watchdogs_) VyrDestroyTask110(refnum, nullptr);
    watchdogs_.clear();
  }

  fs::path directory;

 private:
  std::vector<LStrHandle> strings_;
  std::vector<UHandle> arrays_;
  std::vector<UHandle> stringArrays_;
  std::vector<RefnumCookie> watchdogs_;
};

}  // namespace runningTest
