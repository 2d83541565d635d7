// The object kinds of the frame, one by one: a task, a session by its token,
// a name in the caller's configuration session, and nothing. For each, the
// object the frame cannot find (a forged task pointer, a stale or unknown
// token, an unknown name or a forged session pointer) gives the kind's error
// with its text, and nothing is called: neither the work nor the framework
// (the stand-ins' call log).
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/tTokenManager.h>
#include <qzvyxfu_testing.h>

#include "oxkrtTestSupport.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/errorReports/oxkerrorReport.h"

namespace nQZOXKAI100 {
namespace {

using oxkrtTest::text;

// A table of sessions of its own, the token kind's instance a later family
// adds: tokens 1 and 2 stand for sessions; its lock records who holds it.
struct tTestSessions {
  struct tSession {
    std::string name;
  };
  using tObject = tSession;
  struct tLock {
    tLock() { ++held; }
    tLock(tLock&& other) noexcept : owns(other.owns) { other.owns = false; }
    ~tLock() {
      if (owns) --held;
    }
    bool owns = true;
  };
  static constexpr bool kNullTokenIsNoCall = false;
  static constexpr const char* kTracedName = "sessionToken";
  static tLock lock() { return tLock(); }
  static tSession* lookUp(uint32_t token, tStatus2& status) {
    ++lookUps;
    heldAtLookUp = held;
    auto it = sessions.find(token);
    if (it != sessions.end()) return &it->second;
    QZ_SET_STATUS(status, kErrorNoSuchToken);
    return nullptr;
  }
  static inline std::map<uint32_t, tSession> sessions;
  static inline int held = 0, heldAtLookUp = 0, lookUps = 0;
};

// Names of its own, the named-object kind's instance a later family adds:
// "Dev1" and "Dev2" are known, any other name is refused as a device that is
// not there, naming it.
struct tTestDevices {
  using tObject = std::u16string;
  static void lookUp(void* session, LStrHandle* name, std::u16string& device, tStatus2& status) {
    ++lookUps;
    tCaseInsensitiveWString qualified;
    readSessionQualifiedName(session, name, qualified, status);
    if (status.isFatal()) return;
    if (qualified.str() != u"Dev1" && qualified.str() != u"Dev2")
      return (void)QZ_SET_STATUS(status, kErrorDeviceNotFound);
    device = qualified.str();
  }
  static inline int lookUps = 0;
};

class FrameKinds : public oxkrtTest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
    task = qzvyxTesting::createTask(u"kindsTask");
    tTestSessions::sessions = {{1, {"first"}}, {2, {"second"}}};
    tTestSessions::lookUps = tTestDevices::lookUps = 0;
    qzvyxTesting::clearCallLog();
  }
  void TearDown() override {
    qzvyxTesting::destroyTask(task);
    for (LStrHandle* h : {&errorText, &name})
      if (*h) oxkrtTest::dispose(*h);
    SetOXKRTModule(0);
    HostTest::TearDown();
  }
  // The error text holds the code, and the framework was not called.
  void expectTextAndNoCall(int32_t code) {
    ASSERT_NE(errorText, nullptr);
    EXPECT_NE(text(errorText).find(std::to_string(code)), std::string::npos) << text(errorText);
    for (const qzvyxTesting::tCall& call : qzvyxTesting::callLog()) ADD_FAILURE() << call.entryPoint << " was called";
  }
  LStrHandle& hostName(const std::string& text) {
    if (name) oxkrtTest::dispose(name);
    return name = oxkrtTest::hostString(text);
  }

  nQZMSAI100::tTask* task = nullptr;
  LStrHandle errorText = nullptr, name = nullptr;
  bool worked = false, notFound = false;
};

// --- The task ---

TEST_F(FrameKinds, AForgedOrDestroyedTaskIsTheFrameworksErrorWithTextAndRunsNothing) {
  int local = 0;
  nQZMSAI100::tTask* gone = qzvyxTesting::createTask(u"gone");
  ASSERT_TRUE(qzvyxTesting::destroyTask(gone));
  const nQZMSAI100::tTask* forgedTasks[] = {reinterpret_cast<const nQZMSAI100::tTask*>(&local), gone, nullptr};
  for (const nQZMSAI100::tTask* forged : forgedTasks) {
    if (errorText) oxkrtTest::dispose(errorText);
    worked = notFound = false;
    const int32_t code = runFrame<kTaskExportForm>(
        {.tracedName = "VyrKindsTest", .errorTextAddress = &errorText}, forged, tTraceNothing{},
        workOrNotFound([&](tStatus2&) { worked = true; }, [&](tStatus2&) { notFound = true; }));
    EXPECT_LT(code, 0);
    EXPECT_FALSE(worked);
    EXPECT_TRUE(notFound) << "what the outputs become runs in the work's place";
    expectTextAndNoCall(code);
  }
  // The live task: the work, under its lock.
  qzvyxTesting::tTaskLockState during{};
  EXPECT_EQ(runFrame<kTaskExportForm>({.errorTextAddress = &errorText}, task, tTraceNothing{},
                                      [&](tStatus2&) { qzvyxTesting::taskLockState(task, during); }),
            0);
  EXPECT_EQ(during.lockCount, 1);
}

// --- The token session ---

TEST_F(FrameKinds, AStaleOrUnknownTokenIsItsTablesErrorWithTextAndRunsNothing) {
  for (uint32_t token : {0u, 3u, 0xFFFFFFFFu}) {
    if (errorText) oxkrtTest::dispose(errorText);
    worked = notFound = false;
    const int32_t code = runFrame<kTokenSessionForm>(
        {.errorTextAddress = &errorText}, tToken<tTestSessions>{token}, tTraceNothing{},
        workOrNotFound([&](tStatus2&, tTestSessions::tSession&) { worked = true; },
                       [&](tStatus2&) { notFound = true; }));
    EXPECT_EQ(code, kErrorNoSuchToken) << token;
    EXPECT_FALSE(worked);
    EXPECT_TRUE(notFound);
    expectTextAndNoCall(kErrorNoSuchToken);
  }
  // A session that is gone is stale.
  tTestSessions::sessions.erase(2);
  EXPECT_EQ(runFrame<kTokenSessionForm>({.errorTextAddress = &errorText}, tToken<tTestSessions>{2},
                                        tTraceNothing{}, [&](tStatus2&, tTestSessions::tSession&) { worked = true; }),
            kErrorNoSuchToken);
  EXPECT_FALSE(worked);
}

TEST_F(FrameKinds, ATokensSessionIsLookedUpAndWorkedOnUnderItsTablesLock) {
  std::string seen;
  int heldInWork = 0;
  EXPECT_EQ(runFrame<kTokenSessionForm>({.errorTextAddress = &errorText}, tToken<tTestSessions>{1},
                                        tTraceNothing{},
                                        [&](tStatus2&, tTestSessions::tSession& session) {
                                          seen = session.name;
                                          heldInWork = tTestSessions::held;
                                        }),
            0);
  EXPECT_EQ(seen, "first");
  EXPECT_EQ(tTestSessions::heldAtLookUp, 1);
  EXPECT_EQ(heldInWork, 1);
  EXPECT_EQ(tTestSessions::held, 0) << "released with the call";
  EXPECT_EQ(errorText, nullptr);
}

// The error reports' table: token 0 is no call; a token that names no
// session (never issued, or finalized) is the bare caller-reported code,
// which a finalize reports as its text; an add on it changes nothing.
TEST_F(FrameKinds, TheErrorReportSessionsAreTheTokenKindsInstance) {
  const uint32_t before = uint32_t(nQZMSAI100::tTokenManager::getInstance().getTokenCount());
  uint32_t token = 0;
  VyrErrorReportCreateSession(&token);
  ASSERT_NE(token, 0u);
  VyrErrorReportFinalizeSession(token, nullptr, &errorText);
  ASSERT_NE(errorText, nullptr);
  oxkrtTest::dispose(errorText);
  EXPECT_EQ(nQZMSAI100::tTokenManager::getInstance().getTokenCount(), before);

  for (uint32_t stale : {token, 0xFFFFFFF0u}) {
    if (errorText) oxkrtTest::dispose(errorText);
    worked = false;
    const int32_t code = runFrame<kTokenSessionForm>(
        {.errorTextAddress = &errorText}, nErrorReport::tToken{stale}, tTraceNothing{},
        [&](tStatus2&, nErrorReport::tSession&) { worked = true; });
    EXPECT_EQ(code, kErrorCallerReported);
    EXPECT_FALSE(worked);
    expectTextAndNoCall(kErrorCallerReported);
    VyrErrorReportAddI32(stale, 1, 2);  // nothing to add to, nothing made
    EXPECT_EQ(nQZMSAI100::tTokenManager::getInstance().getTokenCount(), before);
  }
  // Token 0: no call at all, no text.
  oxkrtTest::dispose(errorText);
  worked = false;
  EXPECT_EQ(runFrame<kTokenSessionForm>({.errorTextAddress = &errorText}, nErrorReport::tToken{0},
                                        tTraceNothing{}, [&](tStatus2&, nErrorReport::tSession&) { worked = true; }),
            0);
  EXPECT_FALSE(worked);
  EXPECT_EQ(errorText, nullptr);
}

// --- The named object ---

TEST_F(FrameKinds, AnUnknownNameIsItsNamesErrorWithTextAndRunsNothing) {
  std::u16string seen;
  EXPECT_EQ(runFrame<kNamedObjectExportForm>({.errorTextAddress = &errorText},
                                             tNamedObject<tTestDevices>{.name = &hostName(" Dev2 ")}, tTraceNothing{},
                                             [&](tStatus2&, const std::u16string& device) { seen = device; }),
            0);
  EXPECT_EQ(seen, u"Dev2") << "white space filtered, the default store's names unqualified";
  for (const char* unknown : {"Dev9", "", "Dev1::||::URL=elsewhere"}) {
    if (errorText) oxkrtTest::dispose(errorText);
    worked = notFound = false;
    const int32_t code = runFrame<kNamedObjectExportForm>(
        {.errorTextAddress = &errorText}, tNamedObject<tTestDevices>{.name = &hostName(unknown)}, tTraceNothing{},
        workOrNotFound([&](tStatus2&, const std::u16string&) { worked = true; }, [&](tStatus2&) { notFound = true; }));
    EXPECT_EQ(code, kErrorDeviceNotFound) << unknown;
    EXPECT_FALSE(worked);
    EXPECT_TRUE(notFound);
    expectTextAndNoCall(kErrorDeviceNotFound);
  }
}

TEST_F(FrameKinds, AForgedSessionPointerIsTheFrameworksErrorWithTextAndRunsNothing) {
  void* forged = reinterpret_cast<void*>(uintptr_t(0x1234));
  worked = notFound = false;
  const int32_t code = runFrame<kNamedObjectExportForm>(
      {.errorTextAddress = &errorText}, tNamedObject<>{.session = forged, .name = &hostName("Dev1")}, tTraceNothing{},
      workOrNotFound([&](tStatus2&, const tCaseInsensitiveWString&) { worked = true; },
                     [&](tStatus2&) { notFound = true; }));
  EXPECT_EQ(code, kErrorInvalidSession);
  EXPECT_FALSE(worked);
  EXPECT_TRUE(notFound);
  expectTextAndNoCall(kErrorInvalidSession);

  // The same through the exports on the kind: get2307 and a capabilities get.
  uint8_t byte = 9;
  oxkrtTest::dispose(errorText);
  EXPECT_EQ(get2307(forged, &hostName("Dev1/ai0"), 0x2307, &byte, &errorText), kErrorInvalidSession);
  EXPECT_EQ(byte, 0) << "a refused name reads 0";
  expectTextAndNoCall(kErrorInvalidSession);
  uint32_t serial = 7;
  oxkrtTest::dispose(errorText);
  EXPECT_EQ(getCapabilitiesU32AP(forged, &hostName("Dev1"), 0x7A52, &serial, &errorText), kErrorInvalidSession);
  EXPECT_EQ(serial, 0u) << "the preset";
  expectTextAndNoCall(kErrorInvalidSession);
}

// A null output, then another identifier, before the name is looked up:
// neither the lookup, the work nor what becomes of the outputs runs.
TEST_F(FrameKinds, TheChecksOfANamedObjectComeBeforeItsLookup) {
  struct Case {
    const void* output;
    uint32_t attributeID;
    int32_t code;
    uint32_t line;
  } cases[] = {{nullptr, 0x2308, kErrorNullOutput, 121}, {&worked, 0x2308, kErrorAttributeClassMismatch, 125},
               {nullptr, 0x2307, kErrorNullOutput, 121}};
  for (const Case& c : cases) {
    if (errorText) oxkrtTest::dispose(errorText);
    worked = notFound = false;
    const tNamedObject<tTestDevices> object{.name = &hostName("Dev1"),
                                            .checks = {.checksOutput = true,
                                                       .output = c.output,
                                                       .nullLine = 121,
                                                       .ownAttributeID = 0x2307,
                                                       .attributeID = c.attributeID,
                                                       .attributeLine = 125},
                                            .source = "kindsTest"};
    EXPECT_EQ(runFrame<kNamedObjectExportForm>(
                  {.errorTextAddress = &errorText}, object, tTraceNothing{},
                  workOrNotFound([&](tStatus2&, const std::u16string&) { worked = true; },
                                 [&](tStatus2&) { notFound = true; })),
              c.code);
    EXPECT_FALSE(worked);
    EXPECT_FALSE(notFound);
    EXPECT_EQ(tTestDevices::lookUps, 0);
    EXPECT_EQ(qzvyxTesting::lastReportedStatus().line, c.line);
    expectTextAndNoCall(c.code);
  }
}

// --- Nothing ---

TEST_F(FrameKinds, AnExportOnNothingLooksNothingUpAndNamesTheTaskItsStringNames) {
  LStrHandle taskName = oxkrtTest::hostString("named elsewhere");
  EXPECT_EQ(runFrame<kTasklessExportForm>({.taskName = taskName, .errorTextAddress = &errorText}, kNoObject,
                                          tTraceNothing{},
                                          [&](tStatus2& status) {
                                            worked = true;
                                            QZ_SET_STATUS(status, kErrorOutOfMemory);
                                          }),
            kErrorOutOfMemory);
  oxkrtTest::dispose(taskName);
  EXPECT_TRUE(worked);
  EXPECT_NE(text(errorText).find("named elsewhere"), std::string::npos) << text(errorText);
  expectTextAndNoCall(kErrorOutOfMemory);
}

}  // namespace
}  // namespace nQZOXKAI100
