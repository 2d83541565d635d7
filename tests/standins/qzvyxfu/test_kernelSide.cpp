// The framework's kernel transport "qzvyxfk" as blocking timing sources use
// it: objects opened by a task name whose calls block until the task's next
// occurrence, the end of its run or the timeout, and scripted results.
#include <qzorb/tSafeObjectStream.h>
#include <qzpal/library.h>

#include <qzpalu_testing.h>
#include <qzvyxfu_testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "memoryStream.h"

namespace {

using namespace std::chrono_literals;
using nQZMDBG100::tStatus2;
using nQZPAL100::iKernelObject;
using nQZPAL100::iLib;

// One call's request, result and status buffer, laid out as the library does.
struct tCall {
  uint32_t timeoutMs;
  int32_t bareCode = 0;
  uint8_t statusBuffer[3072] = {};
  uint8_t request[40] = {};
  uint8_t result[16] = {};

  explicit tCall(uint32_t timeout) : timeoutMs(timeout) {
    const uint64_t input = uint64_t(uintptr_t(&timeoutMs)), status = uint64_t(uintptr_t(statusBuffer)),
                   bare = uint64_t(uintptr_t(&bareCode));
    const uint32_t inputSize = 4, statusSize = sizeof statusBuffer;
    std::memcpy(request + 0, &input, 8);
    std::memcpy(request + 8, &inputSize, 4);
    std::memcpy(request + 16, &status, 8);
    std::memcpy(request + 24, &statusSize, 4);
    std::memcpy(request + 32, &bare, 8);
    statusBuffer[0] = 0xAA;  // the kernel side must say whether a status follows
  }
  int32_t run(uint64_t handle) {
    int32_t code = 0;
    reinterpret_cast<iKernelObject*>(uintptr_t(handle))->call(request, 40, result, 16, 0, 0, 0, &code);
    return code;
  }
  uint64_t value() const {
    uint64_t v;
    std::memcpy(&v, result, 8);
    return v;
  }
  uint32_t sleepRequest() const {
    uint32_t v;
    std::memcpy(&v, result + 8, 4);
    return v;
  }
};

class KernelSide : public ::testing::Test {
 protected:
  void SetUp() override {
    qzvyxTesting::clearKernelScripts();
    const nQZPAL100::tLibLoadParameters parameters{1, "palktp://localhost/qzvyxfk", 0};
    int32_t status = 0;
    library = libLoad(&parameters, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(library, nullptr);
    // Each test its own task name, so that runs left ended stay apart.
    task = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    qzvyxTesting::restartKernelRun(task);
    handle = library->open(task.c_str(), 0, 0, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(handle, 0u);
  }
  void TearDown() override {
    int32_t status = 0;
    if (handle) library->close(handle, &status);
    EXPECT_EQ(handle, 0u);
    libUnload(library, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(qzvyxTesting::openKernelObjects(), 0);
  }
  // Waits until a call blocks in the kernel side.
  static void untilBlocked() {
    for (int i = 0; i < 5000 && qzvyxTesting::blockedKernelCalls() == 0; ++i) std::this_thread::sleep_for(1ms);
  }

  iLib* library = nullptr;
  std::string task;
  uint64_t handle = 0;
};

TEST_F(KernelSide, ACallBlocksUntilTheNextOccurrenceAndReturnsTheRunsCount) {
  auto pending = std::async(std::launch::async, [&] {
    tCall call(10000);
    EXPECT_EQ(call.run(handle), 0);
    EXPECT_EQ(call.bareCode, 0);
    EXPECT_EQ(call.statusBuffer[0], 0);
    EXPECT_EQ(call.sleepRequest(), 0u);
    return call.value();
  });
  untilBlocked();
  EXPECT_EQ(pending.wait_for(20ms), std::future_status::timeout);
  qzvyxTesting::postKernelOccurrences(task, 3);
  EXPECT_EQ(pending.get(), 3u);

  // Occurrences posted between calls are not lost: the next call takes them at once.
  qzvyxTesting::postKernelOccurrences(task, 2);
  tCall next(0);
  EXPECT_EQ(next.run(handle), 0);
  EXPECT_EQ(next.bareCode, 0);
  EXPECT_EQ(next.value(), 5u);
}

TEST_F(KernelSide, ACallEndsWithABareCodeOnTheRunsEndOnItsTimeoutAndOnClose) {
  tCall timed(30);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(timed.run(handle), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);
  EXPECT_EQ(timed.bareCode, kErrorKernelWaitTimedOut);

  auto ended = std::async(std::launch::async, [&] {
    tCall call(qzvyxTesting::kKernelNoTimeout);
    call.run(handle);
    return call.bareCode;
  });
  untilBlocked();
  qzvyxTesting::endKernelRun(task);
  EXPECT_EQ(ended.get(), kErrorTaskNotRunning);
  // After the end a call returns at once; a new run waits again.
  tCall after(qzvyxTesting::kKernelNoTimeout);
  after.run(handle);
  EXPECT_EQ(after.bareCode, kErrorTaskNotRunning);
  qzvyxTesting::restartKernelRun(task);

  // Closing from another thread ends a blocked call; the object outlives it.
  auto closed = std::async(std::launch::async, [&] {
    tCall call(qzvyxTesting::kKernelNoTimeout);
    call.run(handle);
    return call.bareCode;
  });
  untilBlocked();
  int32_t status = 0;
  uint64_t closing = handle;
  library->close(closing, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(closed.get(), kErrorTaskNotRunning);
  // The closed handle is no longer open.
  library->close(handle, &status);
  EXPECT_EQ(status, kErrorKernelRequestInvalid);
  handle = 0;
}

TEST_F(KernelSide, ScriptedResultsCarrySleepRequestsBareCodesAndSerializedStatuses) {
  qzvyxTesting::tKernelResult sleep;
  sleep.sleepRequest = 0x80000010u;
  sleep.value = 42;
  qzvyxTesting::tKernelResult bare;
  bare.bareCode = -1;
  qzvyxTesting::tKernelResult serialized;
  serialized.status.emplace();
  serialized.status->setCode(-200479, "kernel", "kernelSide", 77);
  qzvyxTesting::scriptKernelResult(task, sleep);
  qzvyxTesting::scriptKernelResult(task, bare);
  qzvyxTesting::scriptKernelResult(task, serialized);

  tCall first(qzvyxTesting::kKernelNoTimeout);  // scripted calls do not wait
  EXPECT_EQ(first.run(handle), 0);
  EXPECT_EQ(first.value(), 42u);
  EXPECT_EQ(first.sleepRequest(), 0x80000010u);
  EXPECT_EQ(first.bareCode, 0);
  EXPECT_EQ(first.statusBuffer[0], 0);

  tCall second(qzvyxTesting::kKernelNoTimeout);
  EXPECT_EQ(second.run(handle), 0);
  EXPECT_EQ(second.bareCode, -1);
  EXPECT_EQ(second.statusBuffer[0], 0);

  tCall third(qzvyxTesting::kKernelNoTimeout);
  EXPECT_EQ(third.run(handle), 0);
  ASSERT_NE(third.statusBuffer[0], 0);
  reportablesTesting::tMemoryReader data(std::vector<uint8_t>(third.statusBuffer + 4, third.statusBuffer + 3072));
  int32_t code = 0;
  nQZORB100::tSafeObjectReader reader(data, code);
  tStatus2 read;
  read.readExternal(reader);
  EXPECT_GE(code, 0);
  EXPECT_EQ(read.getCode(), -200479);
  EXPECT_STREQ(read.getComponent(), "kernel");
  EXPECT_STREQ(read.getFile(), "kernelSide");
  EXPECT_EQ(read.getLine(), 77u);

  // A script that waits for the occurrence first.
  qzvyxTesting::tKernelResult late;
  late.afterOccurrence = true;
  late.sleepRequest = 5;
  qzvyxTesting::scriptKernelResult(task, late);
  qzvyxTesting::postKernelOccurrences(task, 1);
  tCall fourth(1000);
  EXPECT_EQ(fourth.run(handle), 0);
  EXPECT_EQ(fourth.bareCode, 0);
  EXPECT_EQ(fourth.value(), 1u);
  EXPECT_EQ(fourth.sleepRequest(), 5u);
}

TEST_F(KernelSide, MalformedRequestsNamesAndHandlesAreRefused) {
  tCall call(0);
  int32_t code = 0;
  auto* object = reinterpret_cast<iKernelObject*>(uintptr_t(handle));
  object->call(call.request, 32, call.result, 16, 0, 0, 0, &code);
  EXPECT_EQ(code, kErrorKernelRequestInvalid);
  code = 0;
  object->call(call.request, 40, call.result, 8, 0, 0, 0, &code);
  EXPECT_EQ(code, kErrorKernelRequestInvalid);
  code = 0;
  std::memset(call.request + 32, 0, 8);  // no bare code
  object->call(call.request, 40, call.result, 16, 0, 0, 0, &code);
  EXPECT_EQ(code, kErrorKernelRequestInvalid);

  int32_t status = 0;
  EXPECT_EQ(library->open("", 0, 0, &status), 0u);
  EXPECT_EQ(status, kErrorKernelRequestInvalid);
  status = 0;
  EXPECT_EQ(library->open(nullptr, 0, 0, &status), 0u);
  EXPECT_EQ(status, kErrorKernelRequestInvalid);
  status = 0;
  uint64_t stranger = 0x1234;
  library->close(stranger, &status);
  EXPECT_EQ(status, kErrorKernelRequestInvalid);
  EXPECT_EQ(stranger, 0x1234u);
}

}  // namespace
