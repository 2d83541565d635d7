// The library's parts behind the task exports: the lookup from a host refnum
// to its task with creation on the fly, and the abort registration around a
// blocking call.
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/tasks/oxkTaskRegistration.h"
#include "source/qzoxkai/frame/tOXKAbortRegistrar.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "taskTestSupport.h"

namespace nQZOXKAI100 {
namespace {

using taskTest::TaskTest;

// Covers versions with three parts, with no dot and with nothing after the dot. The third part of
// "21.0.1" is left out of both results.
TEST_F(TaskTest, TheHostVersionSplitsIntoMajorAndMinorParts) {
  struct Case {
    const char* version;
    int32_t code;
    const char* major;
    // "21" has no dot and gives neither part, while "21." fails only at the minor part, so its
    // major part "21" is already written when the error is set. A caller has to look at the status
    // before using the strings.
    const char* minor;
  } cases[] = {{"21.0.1", 0, "21", "0"},
               {"21", kErrorHostVersionUnavailable, "", ""},
               {"21.", kErrorHostVersionUnavailable, "21", ""},
               {"7.1.2", 0, "7", "1"}};
  for (const Case& c : cases) {
    oxkrtTesting::setVersionText(c.version);
    std::string major, minor;
    tStatusRecord record;
    getHostVersionParts(major, minor, record);
    EXPECT_EQ(record.code, c.code) << c.version;
    EXPECT_EQ(major, c.major) << c.version;
    EXPECT_EQ(minor, c.minor) << c.version;
  }
  // A host without the version export: the framework's module stands in for it.
  HMODULE framework = LoadLibraryExA("qzvyxfu.dll", nullptr, 0);
  ASSERT_NE(framework, nullptr);
  // The host module is process-wide state, passed as an integer. It is put back at the end of this
  // test, because later tests look up their host functions through it.
  SetOXKRTModule(reinterpret_cast<uint64_t>(framework));
  std::string major, minor;
  tStatusRecord record;
  getHostVersionParts(major, minor, record);
  EXPECT_EQ(record.code, kErrorHostVersionUnavailable);
  // Joining the two strings checks in one go that both stayed empty.
  EXPECT_EQ(major + minor, "");
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
}

TEST_F(TaskTest, ARefnumWithATaskGivesItWithoutAskingForItsName) {
  RefnumCookie refnum = 0;
  nQZMSAI100::tTask* task = create("known", "Dev1/ai0", 1, &refnum);
  // Clears what `create` logged, so the log shows only what the lookup itself does: nothing for a
  // refnum that already has a task.
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(getOrAutoCreateTask(nullptr, refnum), task);
  EXPECT_TRUE(qzvyxTesting::callLog().empty());
}

TEST_F(TaskTest, ANamedRefnumGetsATaskOfItsTrimmedNameRegisteredUnderIt) {
  // Spaces, tabs and line ends around the name are cut off before the task is created.
  RefnumCookie refnum = oxkrtTesting::newRefnum(" \tonTheFly\r\n");
  nQZMSAI100::tTask* task = getOrAutoCreateTask(nullptr, refnum);
  ASSERT_NE(task, nullptr);
  auto calls = qzvyxTesting::callsTo("MAPIAutoCreateTask");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["text"], "onTheFly");
  EXPECT_EQ(calls[0]["isTaskName"], "1");
  EXPECT_EQ(calls[0]["registrar"], "given");
  EXPECT_EQ(taskTest::sessionOf(refnum), task) << "registered under the refnum";
  EXPECT_EQ(getOrAutoCreateTask(nullptr, refnum), task) << "found the second time";
  // Still one creation after two lookups: the second found the registered task.
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIAutoCreateTask").size(), 1u);
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
}

TEST_F(TaskTest, AFailedAutoCreationGivesNullAndIsTriedAgain) {
  // Makes the host refuse the registration. The lookup then gives null even though the creation
  // itself was called, as the call count below shows.
  oxkrtTesting::setRegistrationResult(-1);
  RefnumCookie refnum = oxkrtTesting::newRefnum("refusedOnTheFly");
  EXPECT_EQ(getOrAutoCreateTask(nullptr, refnum), nullptr);
  oxkrtTesting::setRegistrationResult(0);
  // The failure is not remembered for the refnum, so the same refnum gets a task as soon as the
  // host accepts the registration.
  nQZMSAI100::tTask* task = getOrAutoCreateTask(nullptr, refnum);
  EXPECT_NE(task, nullptr);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIAutoCreateTask").size(), 2u);
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
}

TEST_F(TaskTest, TheAbortProcedureIsRegisteredOnlyForBlockingCallsOfSeveralSamples) {
  nQZMSAI100::tTask* task = create("blocking");
  struct Case {
    uint32_t samples;
    bool registers;
  };
  // 1 and 2 are the two sides of the limit. 0x80000000 shows that the count is compared as
  // unsigned: read as a signed number it would be negative and would not register.
  for (Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{0x80000000u, true}}) {
    // Resets the host's record of calls, so each case counts only its own.
    oxkrtTesting::reset();
    tStatus2 status;
    {
      // The inner scope ends the registrar's life before the counts are checked. Its destructor
      // removes the procedure, which makes two calls for a case that registers: one to add and one
      // to remove.
      tOXKAbortRegistrar registrar;
      registrar.registerIfMultiSample(task, c.samples, status);
      EXPECT_EQ(registrar.registered(), c.registers) << c.samples;
    }
    EXPECT_EQ(oxkrtTesting::cleanupCalls().size(), c.registers ? 2u : 0u) << "registered and removed";
    EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0);
  }
  tStatus2 failed;
  // An earlier error in the status blocks the registration, even through the function that does
  // not look at a sample count.
  failed.setCode(-1, "test", "test", 1);
  tOXKAbortRegistrar registrar;
  registrar.registerWithStatus(task, failed);
  EXPECT_FALSE(registrar.registered()) << "nothing once the status holds an error";
}

TEST_F(TaskTest, AWatchdogTaskTakesItsExpirationStates) {
  // Laid out as the host does it: 8 bytes for the count and its padding, then 8 for the one string
  // handle.
  auto lines = reinterpret_cast<tHostStringArrayHandle>(DSNewHandle(8 + 8));
  (*lines)->count = 1;
  (*lines)->strings[0] = oxkrtTest::hostString("Dev1/port0/line0");
  // A count of 4 bytes followed by one state of 4 bytes. The states go with the lines by position,
  // so both arrays hold one element.
  UHandle states = DSNewHandle(4 + 4);
  reinterpret_cast<int32_t*>(*states)[0] = 1;
  reinterpret_cast<int32_t*>(*states)[1] = nQZVYXA100::kLevelHigh;
  RefnumCookie refnum = oxkrtTesting::newRefnum("watchdog");
  LStrHandle name = oxkrtTest::hostString("watchdog"), device = oxkrtTest::hostString("Dev1");
  EXPECT_EQ(VyrCreateWatchdogTimerTask1620(refnum, name, device, 7, 0.5, reinterpret_cast<LStrArrayHandle>(lines),
                                           states, &errorText),
            0)
      << oxkrtTest::text(errorText);
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(taskTest::sessionOf(refnum), snapshot));
  EXPECT_EQ(snapshot.watchdog.timeout, 0.5);
  EXPECT_EQ(snapshot.watchdog.expirationStates, std::vector<int32_t>{nQZVYXA100::kLevelHigh});
  // The 7 passed at creation is registered as mode 2, not as the number itself.
  EXPECT_EQ(oxkrtTesting::sessionRegistrations().at(0).mode, 2) << "a u32 autoCleanup";
  EXPECT_EQ(VyrDestroyTask110(refnum, nullptr), 0);
  // The caller keeps ownership of its arrays and strings, so they are freed here after the task is
  // gone.
  disposeHostStringArray(lines);
  DSDisposeHandle(states);
  oxkrtTest::dispose(name);
  oxkrtTest::dispose(device);
}

}  // namespace
}  // namespace nQZOXKAI100
