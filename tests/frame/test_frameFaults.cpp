// One export of every family on the frame, as the host calls it, traced and
// not (and the exports that are never traced and give their status alone):
// a failed allocation at any point of the call (each allocator's n-th
// allocation failing in turn, until the call no longer reaches it) returns
// -50352 with its error text and throws nothing, on every object kind (a
// task, a session by its token, a name in a configuration session,
// nothing); a call that fails by itself keeps its own error when its error
// text or trace cannot be made, and throws nothing either; and a lock lookup
// that gives no lock and no error stops the call with -200088 before any of
// its work.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <oxkrt/hostWaveform.h>
#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzpalu_testing.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/enums.h>
#include <qzstatus/statusCodes.h>
#include <qzvyxfu_testing.h>
#include <qzvyx/iItemAdder.h>

#include "allocationSweep.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/errorReports/oxkerrorReport.h"
#include "expectStatus.h"
#if defined(QZ_FRAME_FAULTS_OPERATOR_NEW)
#include "failingNew.h"
#endif
#include "taskTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace taskTest;

constexpr uint32_t kAttributePhysicalChannelName = 0x18F5, kAttributeNotOfChannels = 0x3FEE;
constexpr uint32_t kAttributeProductType = 0x7A50;
constexpr uint32_t kActionStart = 0, kActionStop = 1, kActionAbort = 6;

struct tAllocator {
  const char* name;
  void (*fail)(long);
  long (*count)();
  // Whether every failure is the call's kErrorOutOfMemory: the stand-ins'
  // records of the calls for the tests also come from operator new, and a
  // record that cannot be kept costs the call nothing.
  bool everyFailureReported = true;
};
#if defined(QZ_FRAME_FAULTS_OPERATOR_NEW)
// The program of this source built with an operator new that fails on request.
const tAllocator kAllocators[] = {{"operator new", [](long n) { failingNew::failNew(n); },
                                   [] { return failingNew::gNewCalls.load(); }, false}};
#else
const tAllocator kAllocators[] = {
    {"platform", qzpalTesting::failAllocation, qzpalTesting::allocationCount},
    {"host", oxkrtTesting::failAllocation, oxkrtTesting::allocationCount},
    // Each operation on the host's waveforms refused in turn, as one short of memory.
    {"host waveform", [](long n) { oxkrtTesting::failWaveformCall(n, kHostWaveformOutOfMemory); },
     oxkrtTesting::waveformCallCount}};
#endif

// One export of a family: a call that succeeds and a call that fails with
// `failure` by itself, the caller's error-text handle they write, and what
// each call needs first (outside the allocations counted).
struct tFamily {
  const char* name;
  std::function<int32_t()> succeeding;
  std::function<int32_t()> failing;
  int32_t failure;
  LStrHandle* errorText;
  std::function<void()> prepare = [] {};
  // The host's own answer to a failed allocation, which a family passes on.
  int32_t hostOutOfMemory = kErrorOutOfMemory;
  // Whether a call makes the same allocations each time (a waveform array
  // read grows the task's buffer list once, and keeps it).
  bool sameAllocationsEachCall = true;
  // Whether the export looks up a task's lock (the exports without a task do not).
  bool locksTask = true;
  // Whether every failed allocation is the call's error: a step whose
  // failure the call passes over (an optional setting read as its default)
  // costs it nothing.
  bool everyFailureReported = true;
};

// The terms the editor's export hands over, kept.
struct tKeptTerms : nQZDPAI100::iItemAdder<char16_t> {
  void add(const char16_t* item, nQZMDBG100::tStatus2&) override { items.emplace_back(item); }
  std::vector<std::u16string> items;
};

class FrameFaults : public tracingTests::tTraced<TaskTest> {
 protected:
  void SetUp() override {
    tTraced::SetUp();
    tool->setMode(0);
    for (auto [handle, text] : {std::pair{&errorOut, ""}, {&selector, "Dev1/ai0"}, {&value, ""}, {&device, "Dev1"},
                                {&noDevice, "Dev9"}, {&physical, "Dev1/ai1"}, {&noPhysical, "Dev1/ai99"},
                                {&empty, ""}, {&namesOut, ""}, {&physical0, "Dev1/ai0"},
                                {&gain, "gain"}, {&savedName, "frameFaultsSaved"},
                                {&badName, "bad[name"}, {&badList, "Dev1/ai0:x"}, {&gages, "Dev2/ai0:2"},
                                {&calculatedOut, ""}, {&taskName, ""}, {&terminal, " /Dev1/PFI3 "},
                                {&noTerminal, "/Dev1/PFI99"}, {&ioType, "VyrexDevice"}, {&noIoType, "Nothing"},
                                {&dev1Class, "5a1d0c3e-7b42-4f0e-9c12-000000007a01"},
                                {&absentDevice, "99999999-0000-4000-8000-000000000000"}})
      *handle = str(text);
    measurementTypes = DSNewHandle(12);
    const int32_t types[] = {2, nQZVYXA100::kRosettePrincipalStrain1, nQZVYXA100::kRosetteCartesianStrainX};
    MoveBlock(types, *measurementTypes, sizeof types);
    task = create("frameFaults", "Dev1/ai0");
    idle = create("frameFaultsIdle", "Dev1/ai2");
    ASSERT_STATUS(0, sampleClock(task, kFinite, 1000000), errorText);
    ASSERT_STATUS(0, VyrControl(task, kActionStart, &errorText), errorText);
    // The reads' timeout written once, as a program's loop of reads has it.
    ASSERT_STATUS(0, VyrRead1Chan1SampF64(task, 10.0, &reading, nullptr), nullptr);
    // The task's channel support is made with its first use, once.
    ASSERT_STATUS(0, VyrSetCustomChannelAttributeF64(task, physical0, gain, 0.0, errorOut), errorOut);
    waveform = CreateOXKClassInstance(kHostClassAnalogWaveform);
    waveforms = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
    data = DSNewHandle(8);
    // A supply's output, for the power reads.
    RefnumCookie supplyRefnum = 0;
    power = create("frameFaultsPower", "", 1, &supplyRefnum);
    ASSERT_STATUS(0, VyrCreateAIPowerChan(nullptr, supplyRefnum, str("Dev3/power0"), empty, 5.0, 1.0, 1, namesOut,
                                          errorOut),
                  errorOut);
    ASSERT_STATUS(0, sampleClock(power, kFinite, 1000000), errorText);
    ASSERT_STATUS(0, VyrControl(power, kActionStart, &errorText), errorText);
    double amps = 0;
    ASSERT_STATUS(0, VyrPowerRead1Chan1SampF64(power, 10.0, &reading, &amps, nullptr), nullptr);
    current = DSNewHandle(8);
    currentWaveform = CreateOXKClassInstance(kHostClassAnalogWaveform);
    // The array's waveform for the task's channel made by a first read: the
    // array holds it from then on.
    ASSERT_STATUS(0, VyrReadNChanNSamp1DWfm(task, 1, 10.0, waveforms, nullptr), nullptr);
    // A token whose session is over.
    VyrErrorReportCreateSession(&staleReportToken);
    uint32_t ended = staleReportToken;
    endReportSession(ended);
    storageSession();
    // An output on demand and its waveform of one sample; two lines as one
    // channel and their two states.
    outputs = create("frameFaultsOutputs", "Dev1/ao0");
    outputWaveforms = CreateOXKClassInstance(kHostClassAnalogWaveformArray);
    auto* array = static_cast<iHostWaveformArray*>(outputWaveforms);
    ASSERT_EQ(array->resizeArray(kHostWaveformAnalog, 1, 0), 0);
    iHostWaveform* element = nullptr;
    ASSERT_EQ(array->getElement(0, &element), 0);
    ASSERT_TRUE(oxkrtTesting::setAnalogWaveform(element, {1.5}, 0.001));
    element->release();
    RefnumCookie linesRefnum = 0;
    lines = create("frameFaultsLines", "", 1, &linesRefnum);
    ASSERT_STATUS(0, VyrCreateDOChan(nullptr, linesRefnum, str("Dev1/port2/line0:1"), empty, 1, namesOut, errorOut),
                  errorOut);
    RefnumCookie bridgeRefnum = 0;
    bridge = create("frameFaultsBridge", "", 1, &bridgeRefnum);
    ASSERT_STATUS(0,
                  VyrCreateAIBridgeChan(nullptr, bridgeRefnum, str("Dev2/ai0"), str("bridge"), -5, 5,
                                        nQZVYXA100::kBridgeUnitsMillivoltsPerVolt, nQZVYXA100::kBridgeFull,
                                        nQZVYXA100::kExcitationInternal, 2.5, 350, empty, namesOut, errorOut),
                  errorOut);
    lineStates = DSNewHandle(4 + 2);
    const int32_t states = 2;
    MoveBlock(&states, *lineStates, 4);
    (*lineStates)[4] = 1;
    (*lineStates)[5] = 0;
    instances = oxkrtTesting::liveClassInstanceCount();
  }
  void TearDown() override {
    endReportSession(reportToken);
    qzvyxTesting::giveNoTaskLock(0);
    VyrControl(task, kActionStop, nullptr);
    VyrControl(power, kActionStop, nullptr);
    destroyMade();
    // A failed read may empty the array; none leaves a waveform behind.
    EXPECT_LE(oxkrtTesting::liveClassInstanceCount(), instances) << "host waveforms left behind";
    oxkrtTesting::disposeClassInstance(waveform);
    oxkrtTesting::disposeClassInstance(currentWaveform);
    oxkrtTesting::disposeClassInstance(waveforms);
    oxkrtTesting::disposeClassInstance(outputWaveforms);
    DSDisposeHandle(lineStates);
    DSDisposeHandle(data);
    DSDisposeHandle(measurementTypes);
    for (int32_t i = 0; names && i < (*names)->dimSize; ++i)
      DSDisposeHandle(reinterpret_cast<UHandle>((*names)->elements[i]));
    if (names) DSDisposeHandle(reinterpret_cast<UHandle>(names));
    DSDisposeHandle(powerUpStates);
    for (int32_t i = 0; disconnected && i < (*disconnected)->dimSize; ++i)
      DSDisposeHandle(reinterpret_cast<UHandle>((*disconnected)->elements[i]));
    if (disconnected) DSDisposeHandle(reinterpret_cast<UHandle>(disconnected));
    if (config) VyrStorage_releaseConfigUISession(config);
    if (storage) VyrStorage_releaseSession(storage, nullptr);
    qzvyxTesting::clearDefaultStore();
    qzvyxTesting::resetChassisSync();
    DSDisposeHandle(current);
    if (channels) {
      for (int32_t i = 0; *channels && i < (*channels)->dimSize; ++i)
        if ((*channels)->elements[i]) DSDisposeHandle(reinterpret_cast<UHandle>((*channels)->elements[i]));
      DSDisposeHandle(reinterpret_cast<UHandle>(channels));
    }
    for (LStrHandle& handle : strings_) oxkrtTest::dispose(handle);
    tTraced::TearDown();
  }
  LStrHandle str(const std::string& text) { return strings_.emplace_back(oxkrtTest::hostString(text)); }
  uint32_t tedsConfigured = 0, tedsTemplate = 0;
  int32_t registerEvent(tTask* on, uint32_t type, int32_t count, void** params) {
    return VyrRegisterEvent(on, type, count, params, &errorText);
  }

  // One export of each family.
  std::vector<tFamily> families() {
    return {
        {"task export", [this] { return VyrWaitForNextSampleClock(task, 10.0, &late, &errorText); },
         [this] { return VyrWaitForNextSampleClock(idle, 10.0, &late, &errorText); },
         kErrorTaskNotRunning, &errorText},
        {"unlocked task export", [this] { return VyrIsTaskDone(task, 0, &done, &errorText); },
         [this] { return VyrControl(task, kActionAbort, &errorText); }, kErrorItemNotSupported, &errorText},
        {"task-less export", [this] { return VyrDeviceSelfTest(device, &errorText); },
         [this] { return VyrDeviceSelfTest(noDevice, &errorText); }, kErrorDeviceNotFound, &errorText},
        {"array read", [this] { return VyrReadNChanNSamp2DI16Unscaled_130(task, 2, 10.0, 0, data, errorOut); },
         [this] { return VyrReadNChanNSamp2DI16Unscaled_130(task, -2, 10.0, 0, data, errorOut); }, kErrorSampleCountBelowAll,
         &errorOut},
        {"core read", [this] { return VyrReadNChanNSamp2DF64(task, 2, 10.0, data, errorOut); },
         [this] { return VyrReadNChanNSamp2DF64(task, -2, 10.0, data, errorOut); }, kErrorSampleCountBelowAll, &errorOut},
        {"scalar read", [this] { return VyrRead1Chan1SampF64(task, 10.0, &reading, errorOut); },
         [this] { return VyrRead1Chan1SampF64(task, 10.0, nullptr, errorOut); }, kErrorNullOutput, &errorOut},
        {"waveform read", [this] { return VyrRead1ChanNSampWfm(task, 2, 10.0, waveform, errorOut); },
         [this] { return VyrRead1ChanNSampWfm(task, -2, 10.0, waveform, errorOut); }, kErrorSampleCountBelowAll, &errorOut,
         [] {}, kHostWaveformOutOfMemory},
        {"power read", [this] { return VyrPowerReadNChanNSamp2DF64(power, 2, 10.0, data, current, errorOut); },
         [this] { return VyrPowerReadNChanNSamp2DF64(power, -2, 10.0, data, current, errorOut); },
         kErrorSampleCountBelowAll, &errorOut},
        {"power waveform read",
         [this] { return VyrPowerRead1ChanNSampWfm(power, 2, 10.0, waveform, currentWaveform, errorOut); },
         [this] { return VyrPowerRead1ChanNSampWfm(power, -2, 10.0, waveform, currentWaveform, errorOut); },
         kErrorSampleCountBelowAll, &errorOut, [] {}, kHostWaveformOutOfMemory},
        {"waveform array read", [this] { return VyrReadNChanNSamp1DWfm(task, 2, 10.0, waveforms, errorOut); },
         [this] { return VyrReadNChanNSamp1DWfm(task, -2, 10.0, waveforms, errorOut); }, kErrorSampleCountBelowAll,
         &errorOut, [] {}, kHostWaveformOutOfMemory, false},
        {"channel creation", [this] { return aiVoltage(physical); }, [this] { return aiVoltage(noPhysical); },
         kErrorPhysicalChannelNotFound, &errorOut,
         // A task of its own for each creation, which may leave its channel.
         [this] { create("frameFaultsChannels" + std::to_string(++channelTasks), "", 1, &refnum); }},
        {"channel support", [this] { return VyrSetCustomChannelAttributeF64(task, physical0, gain, 1.0, errorOut); },
         [this] { return VyrSetCustomChannelAttributeF64(task, noPhysical, gain, 1.0, errorOut); },
         kErrorChannelNotInTask, &errorOut},
        // The string pack the rosette's callback asks for is made in the
        // call: one that cannot be made is the framework's kErrorMissingObject.
        {"rosette creation", [this] { return rosette(gages); }, [this] { return rosette(noPhysical); },
         kErrorPhysicalChannelNotFound, &errorOut,
         [this] { create("frameFaultsRosette" + std::to_string(++channelTasks), "", 1, &refnum); },
         kErrorMissingObject},
        // A new refnum for each creation; the task of the one before destroyed.
        {"task creation", [this] { return VyrCreateTask110(refnum, taskName, nullptr, 1, physical, &errorText); },
         [this] { return VyrCreateTask110(refnum, taskName, nullptr, 1, noPhysical, &errorText); },
         kErrorPhysicalChannelNotFound, &errorText, [this] { newRefnum(); },
         kErrorMemoryFull},  // the refnum registration's own host strings
        // The notifier is the platform allocator's; each call registers it anew.
        {"storage query", [this] { return VyrStorage_getLastChangeNumber(storageSession(), &changes, &errorText); },
         [this] { return VyrStorage_getLastChangeNumber(0xCC00FFFF, &changes, &errorText); }, kErrorNoSuchToken,
         &errorText},
        {"event registration", [this] { return registerEvent(idle, 12576, 0, nullptr); },
         [this] { return registerEvent(idle, 12575, 0, nullptr); }, kErrorNullOutput, &errorText,
         [this] { VyrUnregisterEvent(idle, 12576); }},
        {"timing", [this] { return sampleClock(idle, kFinite, 100); },
         [this] { return sampleClock(idle, kFinite, 100, -1.0); }, timingFailure(), &errorText},

        {"typed accessor",
         [this] { return getChannelWstringAP(task, &selector, kAttributePhysicalChannelName, &value, &errorText); },
         [this] { return getChannelWstringAP(task, &selector, kAttributeNotOfChannels, &value, &errorText); },
         kErrorAttributeNotSupported, &errorText},
        {"store export", [this] { return VyrSaveTask(idle, savedName, empty, 1, 1, 1, 0, &errorText); },
         [this] { return VyrSaveTask(idle, badName, empty, 1, 1, 1, 0, &errorText); }, kErrorNameInvalidCharacter,
         &errorText},
        {"list export", [this] { return VyrUnflattenChannelString(selector, &names, &errorText); },
         [this] { return VyrUnflattenChannelString(badList, &names, &errorText); }, kErrorInvalidListSyntax,
         &errorText},
        {"generated accessor", [this] { return get1273(task, 0x1273, &channels, &errorText); },
         [this] { return get1273(task, 0x1274, &channels, &errorText); }, kErrorAttributeClassMismatch, &errorText},
        // The object kinds besides a task and nothing: a session by its token
        // (the error reports' table, a fresh session for each call; a token
        // whose session is over fails) and a name in the caller's
        // configuration session.
        {"token session", [this] { return onReportSession(reportToken); },
         [this] { return onReportSession(staleReportToken); }, kErrorCallerReported, &errorText,
         [this] {
           endReportSession(reportToken);
           VyrErrorReportCreateSession(&reportToken);
         }},
        {"named object",
         [this] { return getCapabilitiesWstringAP(nullptr, &device, kAttributeProductType, &value, &errorText); },
         [this] { return getCapabilitiesWstringAP(nullptr, &noDevice, kAttributeProductType, &value, &errorText); },
         kErrorDeviceNotFound, &errorText},
        // The device services: the caller's own handle, no task.
        {.name = "device service",
         .succeeding = [this] { return VyrTristateOutputTerminal(terminal, errorOut); },
         .failing = [this] { return VyrTristateOutputTerminal(noTerminal, errorOut); },
         .failure = kErrorTerminalNotFound,
         .errorText = &errorOut,
         .locksTask = false},
        // The editor's I/O controls: a control's GUID, its name given back.
        {.name = "I/O control",
         .succeeding = [this] { return GetVyrexIOControlGUID(&device, &ioType, &empty, &value, &errorText); },
         .failing = [this] { return GetVyrexIOControlGUID(&device, &noIoType, &empty, &value, &errorText); },
         .failure = kErrorItemNotSupported,
         .errorText = &errorText,
         .locksTask = false},
        // The device-class data: a class ID parsed, the store URL read, a
        // class attribute's text written into the caller's handle.
        {.name = "device class",
         .succeeding = [this] { return VyrSDC_getClassAttributeString(empty, dev1Class, 0x2A04, value, errorOut); },
         .failing = [this] { return VyrSDC_getClassAttributeString(empty, dev1Class, 0x2AFF, value, errorOut); },
         .failure = kErrorDeviceClassAttributeNotFound,
         .errorText = &errorOut,
         .locksTask = false},
        // The accessors by name: a string array of the device's channels.
        {"named accessor", [this] { return get231E(nullptr, &device, 0x231E, &names, &errorText); },
         [this] { return get231E(nullptr, &noDevice, 0x231E, &names, &errorText); }, kErrorDeviceNotFound,
         &errorText},

        // A configuration-interface session by its token (opened once, on
        // the default store), its URL into the caller's handle.
        {.name = "configuration-interface session",
         .succeeding = [this] { return VyrStorage_getConfigUISessionURL(configSession(), 1, value, &errorText); },
         .failing = [this] { return VyrStorage_getConfigUISessionURL(0xC0FFFFFE, 1, value, &errorText); },
         .failure = kErrorNoSuchToken,
         .errorText = &errorText,
         .locksTask = false},
        // The wait for a device of the default store to load: the one saved
        // there in the preparation, loaded by its first wait.
        {.name = "device load wait",
         .succeeding = [this] { return VyrStorage_waitForDeviceToLoad(empty, loadedDevice(), 5000, &errorText); },
         .failing = [this] { return VyrStorage_waitForDeviceToLoad(empty, absentDevice, 5000, &errorText); },
         .failure = kErrorStoredObjectNotFound,
         .errorText = &errorText,
         .prepare = [this] { VyrStorage_waitForDeviceToLoad(empty, loadedDevice(), 5000, nullptr); },
         .locksTask = false},
        // The device services: the digital power-up states (the caller's
        // text by address, traced as it came in) and a chassis scan (its
        // abort registered with the host around it, the caller's own handle).
        {.name = "power-up states",
         .succeeding = [this] { return VyrGetPowerUpStatesDigital(&device, &names, &powerUpStates, &errorText); },
         .failing = [this] { return VyrGetPowerUpStatesDigital(&noDevice, &names, &powerUpStates, &errorText); },
         .failure = kErrorDeviceNotFound,
         .errorText = &errorText,
         .locksTask = false},
        {.name = "chassis synchronisation",
         .succeeding = [this] { return VyrAreConfiguredJVAKSyncConnectionsDisconnected(empty, 1.0, &late, &disconnected, errorOut); },
         .failing = [this] { return VyrAreConfiguredJVAKSyncConnectionsDisconnected(noDevice, 1.0, &late, &disconnected, errorOut); },
         .failure = kErrorSyncPortNotFound,
         .errorText = &errorOut,
         .prepare = [] { qzvyxTesting::setChassisSyncScanTime(0); },
         .locksTask = false},
        // The TEDS configuration: two names, no task, the caller's own handle.
        {.name = "TEDS configuration",
         .succeeding = [this, host = str(""), channel = str("Dev2/ai4")] {
           return VyrIsTedsConfigured(host, channel, &tedsConfigured, &tedsTemplate, errorOut);
         },
         .failing = [this, host = str(""), channel = str("Dev2/ao0")] {
           return VyrIsTedsConfigured(host, channel, &tedsConfigured, &tedsTemplate, errorOut);
         },
         .failure = kErrorPhysicalChannelNotFound,
         .errorText = &errorOut,
         .locksTask = false},
        // The calibration exports: the device's answer, the caller's handle by value.
        {.name = "calibration",
         .succeeding = [this] { return VyrGetCalSupported(device, &late, errorText); },
         .failing = [this] { return VyrGetCalSupported(noDevice, &late, errorText); },
         .failure = kErrorDeviceNotFound,
         .errorText = &errorText,
         .locksTask = false},
        // The calibrations of a task's channels, under the task's lock: the
        // bridge channel nulled, a channel the task lacks refused.
        {.name = "task calibration",
         .succeeding = [this] { return VyrPerformBridgeOffsetNullingCalibration(bridge, empty, errorText); },
         .failing = [this] { return VyrPerformBridgeOffsetNullingCalibration(bridge, physical, errorText); },
         .failure = kErrorChannelNotInTask,
         .errorText = &errorText},

        // The exports without a task, never traced: their status alone, or
        // with an error text where they take a handle for it.
        {.name = "status string",
         .succeeding = [this] { return VyrGetStatusString(kErrorNullOutput, 2, &value, &errorText); },
         .failing = [this] { return VyrGetStatusString(kErrorNullOutput, 2, nullptr, &errorText); },
         .failure = kErrorNullOutput,
         .errorText = &errorText,
         .locksTask = false},
        {.name = "filter preferences",
         .succeeding = [this] { return VyrexGetFilterPref120(5, &filterValue, &names); },
         .failing = [this] { return VyrexGetFilterPref120(5, nullptr, &names); },
         .failure = kErrorNullOutput,
         .errorText = nullptr,
         .locksTask = false},
        // The store's lists (a session of the default store opened and
        // released in the call) and the name controls' lists, with error text.
        {.name = "store list",
         .succeeding = [this] { return VyrGetDeviceInfos(&value); },
         .failing = [] { return VyrGetDeviceInfos(nullptr); },
         .failure = kErrorNullOutput,
         .errorText = nullptr,
         .locksTask = false},
        {.name = "name control list",
         .succeeding = [this] { return VyrexGetTerminals(&device, &empty, 0, 0, &names, &errorText); },
         .failing = [this] { return VyrexGetTerminals(&noDevice, &empty, 0, 0, &names, &errorText); },
         .failure = kErrorDeviceNotFound,
         .errorText = &errorText,
         .locksTask = false},
        {.name = "code-page text to UTF-8",
         .succeeding = [this] { return ConvertCpmbStringToUTF8(selector, &value); },
         .failing = [this] { return ConvertCpmbStringToUTF8(selector, nullptr); },
         .failure = kErrorNullOutput,
         .errorText = nullptr,
         .locksTask = false},
        {.name = "string copy",
         .succeeding = [this] { return VyrCopyStringToStringPtrW(&selector, &value); },
         .failing = [this] { return VyrCopyStringToStringPtrW(&selector, nullptr); },
         .failure = kErrorNullHandle,
         .errorText = nullptr,
         .locksTask = false},
        {.name = "host version", .succeeding = [this] { return getOXKVersion(value); },
         .failing = [] { return getOXKVersion(nullptr); }, .failure = kErrorNullHandle, .errorText = nullptr,
         .locksTask = false},
        // A new application reference each time: its store is read from the
        // host's settings once and then remembered.
        {.name = "project store",
         .succeeding = [this] { return VyrGetProjectURLFromOXK(&application, &value); },
         .failing = [this] { return VyrGetProjectURLFromOXK(&application, nullptr); },
         .failure = kErrorNullOutput,
         .errorText = nullptr,
         .prepare =
             [this] {
               oxkrtTesting::setConfigSetting(++application, "QZ-Vyrex.ApplicationStorageFile", "config\\tasks.ini");
             },
         .locksTask = false},
        {.name = "editor's term",
         .succeeding = [] { return auxiliaryTerm(89); },
         .failing = [] { return auxiliaryTerm(5000); },
         .failure = kErrorItemNotSupported,
         .errorText = nullptr,
         .locksTask = false},
        // The writes whose lists the task keeps from call to call: the first
        // call grows them, so no call is made before the sweep. The waveform
        // write reads its timing flag as 0 when it cannot be read.
        {.name = "waveform write",
         .succeeding = [this] { return VyrWriteNChanNSamp1DWfm(outputs, 10.0, 1, outputWaveforms, &count, errorOut); },
         .failing = [this] { return VyrWriteNChanNSamp1DWfm(outputs, 10.0, 1, outputWaveforms, nullptr, errorOut); },
         .failure = kErrorNullOutput,
         .errorText = &errorOut,
         .hostOutOfMemory = kHostWaveformOutOfMemory,
         .sameAllocationsEachCall = false,
         .everyFailureReported = false},
        {.name = "line write",
         .succeeding = [this] { return VyrWrite1Chan1SampNLine1DBool(lines, 10.0, 1, lineStates, &count, errorOut); },
         .failing = [this] { return VyrWrite1Chan1SampNLine1DBool(lines, 10.0, 1, lineStates, nullptr, errorOut); },
         .failure = kErrorNullOutput,
         .errorText = &errorOut,
         .sameAllocationsEachCall = false},
    };
  }

  // An item added to the session of a token, on the frame's token kind.
  int32_t onReportSession(uint32_t token) {
    using namespace nQZOXKAI100;
    return runFrame<kTokenSessionForm>(
        {.tracedName = "VyrFrameFaultsReportItem", .errorTextAddress = &errorText}, nErrorReport::tToken{token},
        [this](tTraceDescriptors& p) { p.text("value", selector); },
        [this](nErrorReport::tStatus2& status, nErrorReport::tSession& session) {
          nErrorReport::addValue(session, 177, nErrorReport::readHostText(selector, status), status);
        });
  }
  static void endReportSession(uint32_t& token) {
    if (token == 0) return;
    LStrHandle report = nullptr;
    VyrErrorReportFinalizeSession(token, nullptr, &report);
    if (report) oxkrtTest::dispose(report);
    token = 0;
  }

  static int32_t auxiliaryTerm(uint32_t term) {
    tKeptTerms terms;
    nQZMDBG100::tStatus2 status;
    getAuxiliaryTermStringFromZelt(term, terms, status);
    return status.getCode();
  }

  int32_t rosette(LStrHandle physicalChannel) {
    using namespace nQZVYXA100;
    return VyrCreateAIRosetteStrainGageChan(nullptr, refnum, physicalChannel, empty, -0.001, 0.001,
                                            kRosetteRectangular, 0, measurementTypes, kStrainQuarterBridgeI, 0,
                                            kExcitationInternal, 2.5, 2, 350, 0.3, namesOut, calculatedOut, errorOut);
  }
  // A refnum for the next task creation, the task of the last one destroyed.
  void newRefnum() {
    destroyMade();
    refnum = oxkrtTesting::newRefnum("frameFaultsMade" + std::to_string(++madeTasks));
    made.push_back(refnum);
  }
  void destroyMade() {
    for (RefnumCookie r : made) VyrDestroyTask110(r, nullptr);
    made.clear();
  }
  // What the framework refuses a negative rate with.
  int32_t timingFailure() {
    const int32_t code = sampleClock(idle, kFinite, 100, -1.0);
    EXPECT_LT(code, 0);
    return code;
  }

  int32_t aiVoltage(LStrHandle physicalChannel) {
    return VyrCreateAIVoltageChan(nullptr, refnum, physicalChannel, empty, nQZVYXA100::kTerminalDefault, -10.0,
                                  10.0, nQZVYXA100::kVoltageUnitsVolts, empty, namesOut, errorOut);
  }

  static void emptyText(LStrHandle* handle) {
    if (handle && *handle && **handle) (**handle)->cnt = 0;
  }

  // Runs `call` with allocation n = 1, 2, ... of `allocator` failing, until
  // a call no longer reaches its n-th allocation; `check(n, code)` for each
  // call that did. Returns that last call's code.
  template <class Check>
  int32_t eachAllocationPoint(const tAllocator& allocator, const tFamily& family,
                              const std::function<int32_t()>& call, Check check) {
    return allocationSweep::eachFailedAllocation(
        allocator.fail, allocator.count,
        [&] {
          family.prepare();
          emptyText(family.errorText);
        },
        call, check, 1000);
  }
  // The caller's error text; empty when there is no handle.
  static std::string text(const tFamily& family) {
    const LStrHandle handle = family.errorText ? *family.errorText : nullptr;
    return handle && *handle ? oxkrtTest::text(handle) : "";
  }
  // Whether the family's text must name `code`: for a family that writes one.
  static bool namesCode(const tFamily& family, int32_t code) {
    return !family.errorText || text(family).find(std::to_string(code)) != std::string::npos;
  }

  tTask* task = nullptr;
  tTask* idle = nullptr;
  tTask* power = nullptr;
  RefnumCookie refnum = 0;
  uint32_t application = 7000;
  int channelTasks = 0;
  void* waveform = nullptr;
  void* waveforms = nullptr;
  long instances = 0;
  int madeTasks = 0;
  std::vector<RefnumCookie> made;
  UHandle data = nullptr;
  UHandle current = nullptr;
  void* currentWaveform = nullptr;
  tTask* outputs = nullptr;
  tTask* lines = nullptr;
  tTask* bridge = nullptr;
  void* outputWaveforms = nullptr;
  UHandle lineStates = nullptr;
  int32_t count = 0;
  LStrHandle errorOut = nullptr, selector = nullptr, value = nullptr, device = nullptr, noDevice = nullptr,
             physical = nullptr, noPhysical = nullptr, empty = nullptr, namesOut = nullptr, physical0 = nullptr,
             gain = nullptr, savedName = nullptr, badName = nullptr, badList = nullptr, gages = nullptr,
             calculatedOut = nullptr, taskName = nullptr, terminal = nullptr, noTerminal = nullptr, ioType = nullptr,
             noIoType = nullptr, dev1Class = nullptr;
  LStrArrayHandle names = nullptr;
  LStrArrayHandle disconnected = nullptr;
  UHandle powerUpStates = nullptr;
  UHandle measurementTypes = nullptr;
  uint8_t late = 0, done = 0;
  uint32_t reportToken = 0, staleReportToken = 0;
  uint64_t changes = 0;
  // A session on the default store, opened once outside the counted allocations.
  uint32_t storageSession() {
    if (!storage) VyrStorage_getSession(nullptr, &storage, nullptr);
    return storage;
  }
  uint32_t storage = 0;
  // A configuration-interface session on the default store, opened once (an
  // open that failed, which gives the no-token value back, is tried again).
  uint32_t configSession() {
    uint32_t opened = 0;
    if (!config && VyrStorage_getConfigUISession(nullptr, 0, &opened) == 0) config = opened;
    return config;
  }
  uint32_t config = 0;
  // A device saved in the default store once (its GUID text).
  LStrHandle loadedDevice() {
    if (loaded) return loaded;
    uint32_t w = 0;
    VyrStorage_getSessionWriter(storageSession(), &w, nullptr);
    loaded = str("");
    VyrStorage_createDevice(w, str("5a1d0c3e-7b42-4f0e-9c12-000000007a01"), 0, loaded, nullptr);
    VyrStorage_setName(w, loaded, str("FaultsDev7"), 0, nullptr);
    VyrStorage_save(w, nullptr);
    VyrStorage_releaseSessionWriter(w, nullptr);
    return loaded;
  }
  LStrHandle loaded = nullptr, absentDevice = nullptr;
  double reading = 0;
  uint32_t filterValue = 0;
  LStrArrayHandle channels = nullptr;

 private:
  std::vector<LStrHandle> strings_;
};

// Traced, the call's allocations are those of the untraced call and the
// trace's own; a failed copy for the trace alone (the task's name) costs the
// trace that entry and the call nothing.
TEST_F(FrameFaults, AFailedAllocationAnywhereInACallIsAMemoryErrorWithTextAndNoThrow) {
  for (const tFamily& family : families()) {
    for (const tAllocator& allocator : kAllocators) {
      long points[2] = {0, 0}, unharmed = 0;
      for (int32_t mode : {0, 1}) {
        tool->setMode(mode);
        SCOPED_TRACE(std::string(family.name) + ", " + allocator.name + " allocator" + (mode ? ", traced" : ""));
        const int32_t last = eachAllocationPoint(allocator, family, family.succeeding, [&](long n, int32_t code) {
          ++points[mode];
          if (mode == 1 && code == 0) return (void)++unharmed;
          if (code == 0 && (!allocator.everyFailureReported || !family.everyFailureReported)) return;
          // Through operator new the host's own refusals of its bookkeeping
          // (a clean-up registration, a waveform) come back as their codes.
          if (code != family.hostOutOfMemory && allocator.everyFailureReported) {
            EXPECT_STATUS(kErrorOutOfMemory, code, family.errorText) << "allocation " << n;
          }
          EXPECT_TRUE(namesCode(family, code)) << "allocation " << n << ": " << text(family);
        });
        EXPECT_STATUS(0, last, family.errorText) << "the call that reached no failed allocation";
      }
      SCOPED_TRACE(std::string(family.name) + ", " + allocator.name + " allocator");
      if (!family.sameAllocationsEachCall || !allocator.everyFailureReported) continue;
      EXPECT_GE(points[1], points[0]);
      EXPECT_LE(unharmed, points[1] - points[0]) << "more unharmed calls than the trace has allocations";
    }
  }
}

// An error-report session under each failed allocation: nothing thrown, and
// the finalized text, when the host can still hold one, names a status.
TEST_F(FrameFaults, AnErrorReportSessionThatRunsOutOfMemoryStillFinalizesAText) {
  LStrHandle channel = str("Dev1/ai0");
  for (const tAllocator& allocator : kAllocators) {
    SCOPED_TRACE(allocator.name);
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 1000);
      emptyText(&errorText);
      const long before = allocator.count();
      allocator.fail(n);
      bool threw = false;
      try {
        uint32_t token = 0;
        VyrErrorReportCreateSession(&token);
        VyrErrorReportAddAttributeAndF64(token, 0x1234, 2.5);
        VyrErrorReportAddWString(token, 177, channel);
        VyrErrorReportFinalizeSession(token, nullptr, &errorText);
      } catch (...) {
        threw = true;
      }
      allocator.fail(0);
      EXPECT_FALSE(threw) << "allocation " << n;
      const std::string written = errorText && *errorText ? oxkrtTest::text(errorText) : "";
      if (allocator.count() - before < n) {
        EXPECT_NE(written.find("Dev1/ai0"), std::string::npos) << written;
        break;
      }
      if (!written.empty()) {
        EXPECT_TRUE(written.find(std::to_string(kErrorCallerReported)) != std::string::npos ||
                    written.find(std::to_string(kErrorOutOfMemory)) != std::string::npos)
            << "allocation " << n << ": " << written;
      }
    }
  }
}

TEST_F(FrameFaults, ACallThatFailsKeepsItsErrorWhenItsTextCannotBeMade) {
  for (int32_t mode : {0, 1}) {
    tool->setMode(mode);
    for (const tFamily& family : families()) {
      for (const tAllocator& allocator : kAllocators) {
        SCOPED_TRACE(std::string(family.name) + ", " + allocator.name + " allocator" + (mode ? ", traced" : ""));
        const int32_t last = eachAllocationPoint(allocator, family, family.failing, [&](long n, int32_t code) {
          // A failed allocation before the failure was found is its own error.
          if (code != kErrorOutOfMemory && code != family.hostOutOfMemory) {
            EXPECT_STATUS(family.failure, code, family.errorText) << "allocation " << n;
          }
          // The text, when it could be written, is the whole text of the error.
          if (!text(family).empty()) {
            EXPECT_NE(text(family).find(std::to_string(code)), std::string::npos) << "allocation " << n << ": " << code << " " << text(family);
          }
        });
        EXPECT_STATUS(family.failure, last, family.errorText);
        EXPECT_TRUE(namesCode(family, family.failure)) << text(family);
      }
    }
  }
}

TEST_F(FrameFaults, ALockLookupWithNeitherLockNorErrorStopsTheCallWithInvalidTask) {
  std::vector<tFamily> calls = families();
  // A task-less export looks up no lock; the unlocked task exports look it
  // up only on their abort paths (last: an abort that ran would end the task).
  calls.erase(calls.begin() + 1, calls.begin() + 3);
  // Task-less too: the list exports, and the exports on a token or a name.
  std::erase_if(calls, [](const tFamily& f) {
    return std::string(f.name) == "list export" || std::string(f.name) == "token session" ||
           std::string(f.name) == "named object" || std::string(f.name) == "storage query" ||
           std::string(f.name) == "named accessor";
  });
  // A task creation has no task to lock yet.
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const tFamily& f) { return std::string(f.name) == "task creation"; }),
              calls.end());
  std::erase_if(calls, [](const tFamily& f) { return !f.locksTask; });
  calls.push_back({"unlocked task export", [this] { return VyrAbort(task, kActionAbort, &errorText); }, {}, 0,
                   &errorText});
  for (const tFamily& family : calls) {
    SCOPED_TRACE(family.name);
    family.prepare();
    emptyText(family.errorText);
    qzvyxTesting::clearCallLog();
    qzvyxTesting::giveNoTaskLock(1);
    EXPECT_STATUS(kErrorInvalidTask, family.succeeding(), family.errorText);
    qzvyxTesting::giveNoTaskLock(0);
    EXPECT_NE(text(family).find(std::to_string(kErrorInvalidTask)), std::string::npos);
    for (const qzvyxTesting::tCall& call : qzvyxTesting::callLog()) ADD_FAILURE() << call.entryPoint << " was called";
  }
}

// The exports that take the caller's handle by value write no text for a
// null one: a handle made for it would never reach the caller.
TEST_F(FrameFaults, AnErrorWithoutAHandleForItsTextLeavesNoHandleBehind) {
  for (tFamily& family : families()) {
    if (family.errorText != &errorOut) continue;
    SCOPED_TRACE(family.name);
    family.prepare();
    LStrHandle caller = errorOut;
    errorOut = nullptr;
    const long handles = oxkrtTesting::liveHandleCount();
    EXPECT_EQ(family.failing(), family.failure);
    EXPECT_EQ(oxkrtTesting::liveHandleCount(), handles);
    errorOut = caller;
  }
}

}  // namespace
