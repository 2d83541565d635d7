// Every creation form, names, copies, stored tasks, the registrar, channels
// added later and destruction.
#include <filesystem>
#include <fstream>
#include <functional>

#include "driverTesting.h"

namespace {

using namespace driverTesting;
using qzmhwcfTesting::tScopedConfiguration;
using qzvyxTesting::tRecordingRegistrar;

std::u16string wide(const std::string& text) { return nQZMHWCF100::wideFromUtf8(text); }

// A failed snapshot is recorded but does not stop the test, so the caller then goes on with a
// default-constructed one.
qzvyxTesting::tTaskSnapshot snapshotOf(tTask* task) {
  qzvyxTesting::tTaskSnapshot snapshot;
  EXPECT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  return snapshot;
}

// The default hardware, which has the switch Switch1.
std::u16string withSwitch() { return wide(nQZMHWCF100::embeddedDefaultConfiguration()); }

class TaskCreation : public DriverTest {};

TEST_F(TaskCreation, EveryFormLogsItsArgumentsRegistersTheTaskAndIsUndoneByItsDestroy) {
  tScopedConfiguration configuration(withSwitch());
  ASSERT_TRUE(configuration.loaded());
  // One entry names two lines and is matched by a single state, because the states are counted per
  // entry and not per line. The watchdog form with time-out reads both vectors by reference.
  tVector<std::u16string> lines;
  lines.push_back(u"Dev1/port0/line0:1");
  tVector<int32_t> states;
  states.push_back(kLevelHigh);
  using tCreate = std::function<void(tTask*&, std::u16string&, iTaskRegistrar*, tStatus2&)>;
  // The argument names are compared as one comma-separated string, so their order in the log
  // counts too. One argument is then checked by value to show that it was decoded.
  struct tForm {
    const char* entryPoint;
    tCreate create;
    const char* arguments;
    const char* argument;  // one argument and its decoded value
    const char* value;
    tTaskKind kind;
  };
  // The two MAPICreateTask rows are overloads that share an entry point and differ in the logged
  // location. Where a configuration text names its task differently, as with [Task a] or [Task i],
  // the requested name still wins. MAPICreateTaskFromString picks its section by that name, so its
  // text has to contain it.
  const tForm forms[] = {
      {"MAPICreateTask", [](auto& t, auto& n, auto* r, auto& s) { MAPICreateTask(t, n, u"", u"Dev1/ai0:1", r, s); },
       "name,taskToCopy,channelList,registrar", "channelList", "Dev1/ai0:1", kTaskKindChannels},
      {"MAPICreateTask", [](auto& t, auto& n, auto* r, auto& s) { MAPICreateTask(t, n, u"", u"Dev1/ai0", r, u"localhost", s); },
       "name,taskToCopy,channelList,registrar,location", "location", "localhost", kTaskKindChannels},
      {"MAPICreateDummyTask", [](auto& t, auto& n, auto* r, auto& s) { MAPICreateDummyTask(t, n, u"", u"Dev1/ao0", r, u"", s); },
       "name,taskToCopy,channelList,registrar,location", "channelList", "Dev1/ao0", kTaskKindDummy},
      {"MAPICreateSwitchScanlist",
       [](auto& t, auto& n, auto* r, auto& s) { MAPICreateSwitchScanlist(t, n, u"Switch1/ch0->Switch1/com0; Switch1/ch1->Switch1/com0", r, s); },
       "name,scanList,registrar", "scanList", "Switch1/ch0->Switch1/com0; Switch1/ch1->Switch1/com0", kTaskKindSwitchScan},
      {"CreateWatchdogTimerTask", [](auto& t, auto& n, auto* r, auto& s) { CreateWatchdogTimerTask(t, n, u"Dev1", r, s); },
       "name,device,registrar", "device", "Dev1", kTaskKindWatchdog},
      {"CreateWatchdogTimerTask1620",
       [&](auto& t, auto& n, auto* r, auto& s) { CreateWatchdogTimerTask1620(t, n, u"Dev1", r, 2.5, lines, states, s); },
       "name,device,registrar,timeout,expirationLines,expirationStates", "expirationStates", "[10215]", kTaskKindWatchdog},
      {"MAPICreateAssistantTask",
       [](auto& t, auto& n, auto* r, auto& s) { MAPICreateAssistantTask(t, n, u"", r, u"[Task a]\nChannels = Dev1/ai3", s); },
       "name,taskToCopy,registrar,assistantConfiguration", "taskToCopy", "", kTaskKindChannels},
      {"MAPICreateTaskFromString",
       [](auto& t, auto& n, auto* r, auto& s) { MAPICreateTaskFromString(t, n, tURL::kFileFormatINI, u"[Task Made by form]\nChannels = Dev1/ctr0", r, s); },
       "name,format,text,registrar", "format", "0", kTaskKindChannels},
      {"MAPICreateTaskFromINI",
       [](auto& t, auto& n, auto* r, auto& s) { MAPICreateTaskFromINI(t, n, r, u"[Task i]\nChannels = Dev1/ai5", s); },
       "nameHint,registrar,iniSource", "registrar", "given", kTaskKindChannels},
      {"MAPIAutoCreateTask",
       [](auto& t, auto& n, auto* r, auto& s) { MAPIAutoCreateTask(t, n, 1, tStatus2(), r, u"", s); },
       "text,isTaskName,incomingStatus,registrar,location", "isTaskName", "1", kTaskKindChannels},
  };
  for (const tForm& form : forms) {
    // The log is emptied for each form, so exactly one creation call can be expected below and
    // index 0 is this form's destroy.
    qzvyxTesting::clearCallLog();
    tRecordingRegistrar registrar;
    tTask* task = nullptr;
    std::u16string name = u"Made by form";
    tStatus2 status;
    form.create(task, name, &registrar, status);
    ASSERT_TRUE(status.isOK()) << form.entryPoint << ": " << status.getCode();
    ASSERT_NE(task, nullptr) << form.entryPoint;
    std::vector<qzvyxTesting::tCall> calls = qzvyxTesting::callsTo(form.entryPoint);
    ASSERT_EQ(calls.size(), 1u) << form.entryPoint;
    EXPECT_EQ(calls[0].names(), form.arguments) << form.entryPoint;
    EXPECT_EQ(calls[0][form.argument], form.value) << form.entryPoint;
    EXPECT_EQ(registrar.registrations, 1) << form.entryPoint;
    EXPECT_EQ(registrar.registeredTask, task) << form.entryPoint;
    EXPECT_EQ(registrar.registeredName, u"Made by form") << form.entryPoint;
    EXPECT_EQ(task->getName(), u"Made by form") << form.entryPoint;
    EXPECT_EQ(snapshotOf(task).kind, form.kind) << form.entryPoint;

    // Each form creates its task under the same name, and names are unique among live tasks, so
    // the next round also depends on this destroy releasing the name.
    MAPIDestroyTask(task, &registrar, status);
    EXPECT_TRUE(status.isOK()) << form.entryPoint;
    EXPECT_EQ(registrar.unregistrations, 1) << form.entryPoint;
    EXPECT_EQ(qzvyxTesting::callsTo("MAPIDestroyTask")[0]["task"], "Made by form");
  }
}

TEST_F(TaskCreation, NamesAreUniqueAndAnEmptyNameIsCompleted) {
  tTask* named = makeTask(u"Dev1/ai0", u"Acquisition");
  ASSERT_NE(named, nullptr);
  tStatus2 status;
  tTask* task = nullptr;
  // The name differs from the live task's only in case and is still refused, so task names are
  // compared without regard to case.
  std::u16string name = u"ACQUISITION";
  MAPICreateTask(task, name, u"", u"", nullptr, status);
  EXPECT_EQ(status.getCode(), kErrorTaskNameInUse);
  EXPECT_EQ(task, nullptr);

  status = tStatus2();
  std::u16string empty;
  // The comma operator runs the creation first and then yields the task it has just filled in. The
  // inner parentheses make both a single argument of adopt; without them the call would receive
  // two, and task could be read too early.
  adopt((MAPICreateTask(task, empty, u"", u"", nullptr, status), task));
  ASSERT_TRUE(status.isOK());
  // Searching backwards from position 0 can only match at the start, so this tests for the prefix.
  // The generated name is also written back to the caller's string.
  EXPECT_EQ(empty.rfind(u"Task ", 0), 0u);
  EXPECT_EQ(task->getName(), empty);

  // Here the name is only a hint. A clash is resolved by adding a number, and the result is
  // written back, where MAPICreateTask reports an error.
  std::u16string hint = u"Acquisition";
  adopt((MAPICreateTaskFromINI(task, hint, nullptr, u"[Task Other]\nChannels = Dev1/ao0", status), task));
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(hint, u"Acquisition 2");
}

TEST_F(TaskCreation, ARefusedRegistrationLeavesNoTask) {
  // The count is compared with its own earlier value, so tasks that already exist do not disturb
  // the check.
  size_t live = qzvyxTesting::liveTaskCount();
  tRecordingRegistrar registrar;
  registrar.refuseWith = kErrorRefnumRegistration;
  tStatus2 status;
  tTask* task = nullptr;
  std::u16string name = u"Refused";
  MAPICreateTask(task, name, u"", u"Dev1/ai0", &registrar, status);
  EXPECT_EQ(status.getCode(), kErrorRefnumRegistration);
  EXPECT_EQ(task, nullptr);
  // The registrar was really asked, so the refusal came from it and the creation had to be undone
  // afterwards.
  EXPECT_EQ(registrar.registrations, 1);
  EXPECT_EQ(qzvyxTesting::liveTaskCount(), live);
  EXPECT_NE(makeTask(u"Dev1/ai0", u"Refused"), nullptr);  // the name and the subsystem are free again
}

TEST_F(TaskCreation, ACopyTakesTheChannelsTimingAndTriggersOfALiveOrAStoredTask) {
  tTask* original = makeTask(u"Dev1/ai0:2", u"Original");
  ASSERT_EQ(sampleClock(original, 5000.0, kAcquisitionFinite, 250), 0);
  tStatus2 status;
  MAPICfgDigEdgeStartTrig(original, u"PFI2", kEdgeRising, status);
  tTask* copy = nullptr;
  std::u16string name = u"Copy";
  // The source is found although its name is written in lower case. Its three channels come first
  // and the extra one is appended, which gives four with Dev1/ai5 at index 3.
  adopt((MAPICreateTask(copy, name, u"original", u"Dev1/ai5", nullptr, status), copy));
  ASSERT_TRUE(status.isOK()) << status.getCode();
  qzvyxTesting::tTaskSnapshot snapshot = snapshotOf(copy);
  ASSERT_EQ(snapshot.channels.size(), 4u);
  EXPECT_EQ(snapshot.channels[3].physicalChannel, u"Dev1/ai5");
  EXPECT_EQ(snapshot.timing.rate, 5000.0);
  // The trigger was configured as plain PFI2; the stored source is completed with the device of
  // the task's channels.
  EXPECT_EQ(snapshot.triggers.start.source, u"/Dev1/PFI2");

  std::u16string missing = u"Missing copy";
  MAPICreateTask(copy, missing, u"No such task", u"", nullptr, status);
  EXPECT_EQ(status.getCode(), kErrorTaskNotFound);

  // A store of tasks in an INI file.
  std::filesystem::path store = std::filesystem::temp_directory_path() / "qzvyx_test_store.ini";
  {
    // The inner scope closes the file, and so writes out its buffer, before a creation reads the
    // store.
    std::ofstream file(store, std::ios::binary);
    file << "[Scale s]\nType = Linear\n\n[Task Stored]\nChannels = Dev1/ao0:1\nTiming.Type = SampleClock\n"
            "Timing.SampleMode = Continuous\nTiming.Rate = 800\n";
  }
  std::u16string location = u"127.0.0.1:INIFILESTORAGE=" + store.u16string();
  tStatus2 fromStore;
  std::u16string copyName = u"From store";
  // The scale section in the file does not get in the way, and the stored task is found in spite
  // of the different case of its name.
  adopt((MAPICreateTask(copy, copyName, u"stored", u"", nullptr, location, fromStore), copy));
  ASSERT_TRUE(fromStore.isOK()) << fromStore.getCode();
  EXPECT_EQ(snapshotOf(copy).channels.size(), 2u);
  EXPECT_EQ(snapshotOf(copy).timing.sampleMode, kAcquisitionContinuous);

  // The creation on the fly finds the stored task of its name, or makes an empty one.
  std::u16string storedName = u" Stored ";
  tTask* automatic = nullptr;
  // The location may also be the bare path of the file, without the host and storage prefix used
  // above. The blanks around the name are trimmed before the lookup, and the trimmed name is
  // written back.
  adopt((MAPIAutoCreateTask(automatic, storedName, 1, tStatus2(), nullptr, store.u16string(), fromStore), automatic));
  ASSERT_TRUE(fromStore.isOK()) << fromStore.getCode();
  EXPECT_EQ(storedName, u"Stored");
  EXPECT_EQ(snapshotOf(automatic).timing.rate, 800.0);
  std::u16string fresh = u"Fresh";
  adopt((MAPIAutoCreateTask(automatic, fresh, 1, tStatus2(), nullptr, location, fromStore), automatic));
  EXPECT_TRUE(snapshotOf(automatic).channels.empty());
  std::filesystem::remove(store);

  std::u16string remote = u"Remote";
  // The assignment clears the status and passes it on in one expression, so the code checked next
  // comes from this call.
  MAPICreateTask(copy, remote, u"", u"", nullptr, u"lab-pc-7", status = tStatus2());
  EXPECT_EQ(status.getCode(), kErrorRemoteTargetNotSupported);
}

TEST_F(TaskCreation, TheCreationOnTheFlyTakesAChannelListOrANameAndPassesAnIncomingError) {
  tStatus2 status;
  tTask* task = nullptr;
  std::u16string channels = u"Dev1/ai0, Dev1/ai1";
  // The 0 says that the text is a channel list. The task then has no name from its caller and gets
  // a generated one, which the prefix check below confirms.
  adopt((MAPIAutoCreateTask(task, channels, 0, tStatus2(), nullptr, u"", status), task));
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(channels, u"Dev1/ai0, Dev1/ai1");  // a channel list is no name to write back
  EXPECT_EQ(snapshotOf(task).channels.size(), 2u);
  EXPECT_EQ(task->getName().rfind(u"Task ", 0), 0u);

  tStatus2 incoming;
  incoming.setCode(-50103, "host", "caller", 1);
  tTask* none = nullptr;
  std::u16string name = u"Never";
  // The incoming error is handed on in the status and nothing is created, so the pointer stays
  // null.
  MAPIAutoCreateTask(none, name, 1, incoming, nullptr, u"", status);
  EXPECT_EQ(status.getCode(), -50103);
  EXPECT_EQ(none, nullptr);
}

TEST_F(TaskCreation, ConfigurationTextsInBothFormats) {
  struct tCase {
    const char* what;
    uint32_t format;
    const char16_t* text;
    const char16_t* name;
    int32_t code;
  };
  // In the first row the lower-case name b selects [Task B] from two sections, and in the fourth
  // the name C matches none. The tab-delimited text is read with an empty name, so the task takes
  // the name T from the text itself, and its numeric sample mode 10123 is read as continuous.
  const tCase cases[] = {
      {"INI", 0, u"[Task A]\nChannels = Dev1/ai0\n[Task B]\nChannels = Dev1/ao0\nTiming.Type = SampleClock\nTiming.Rate = 100", u"b", 0},
      {"tab-delimited", 1, u"Task\tT\r\nChannels\tDev1/ai0:1\r\nTiming.Type\tSampleClock\r\nTiming.SampleMode\t10123\r\n", u"", 0},
      {"another format", 2, u"", u"", kErrorUnsupportedFileFormat},
      {"no such task", 0, u"[Task A]\nChannels = Dev1/ai0", u"C", kErrorTaskNotInConfiguration},
      {"an unknown key", 0, u"[Task A]\nChanels = Dev1/ai0", u"", kErrorConfigurationSyntax},
      {"a value that is no number", 0, u"[Task A]\nTiming.Rate = fast", u"", kErrorConfigurationSyntax},
      {"a tab line without a task", 1, u"Channels\tDev1/ai0", u"", kErrorConfigurationSyntax},
      {"a rate the device cannot do", 0, u"[Task A]\nChannels = Dev1/ai0\nTiming.Type = SampleClock\nTiming.Rate = 1e9", u"",
       kErrorRateOutOfRange},
      {"a physical channel the device lacks", 0, u"[Task A]\nChannels = Dev1/ai16", u"", kErrorPhysicalChannelNotFound},
  };
  for (const tCase& c : cases) {
    tStatus2 status;
    tTask* task = nullptr;
    std::u16string name = c.name;
    MAPICreateTaskFromString(task, name, tURL::tFileFormat(c.format), c.text, nullptr, status);
    EXPECT_EQ(status.getCode(), c.code) << c.what;
    // The pointer must be set exactly when the code is 0, so a refused text leaves no half-made
    // task with the caller.
    EXPECT_EQ(task != nullptr, c.code == 0) << c.what;
    if (!task) continue;
    adopt(task);
    qzvyxTesting::tTaskSnapshot snapshot = snapshotOf(task);
    // Both texts that succeed ask for a sample clock, so this holds whichever format was read.
    EXPECT_EQ(snapshot.timing.timingType, kTimingSampleClock) << c.what;
    if (c.format == 0) {
      EXPECT_EQ(task->getName(), u"b");  // the name asked for
    }
    if (c.format == 1) {
      EXPECT_EQ(task->getName(), u"T");
      EXPECT_EQ(snapshot.timing.sampleMode, kAcquisitionContinuous);
      EXPECT_EQ(snapshot.channels.size(), 2u);
    }
    tStatus2 destroyed;
    MAPIDestroyTask(task, nullptr, destroyed);  // the next case may use the same channels
  }
}

TEST_F(TaskCreation, DummySwitchAndWatchdogTasksCheckWhatTheyAreMadeOf) {
  tScopedConfiguration configuration(withSwitch());
  ASSERT_TRUE(configuration.loaded());
  tStatus2 status;
  tTask* dummy = nullptr;
  std::u16string name;
  adopt((MAPICreateDummyTask(dummy, name, u"", u"Dev1/ai0", nullptr, u"", status), dummy));
  // A dummy task can be checked but not used: verifying succeeds, while committing and starting
  // are both refused.
  EXPECT_EQ(control(dummy, kActionVerify), 0);
  EXPECT_EQ(control(dummy, kActionStart), kErrorDummyTaskCannotRun);
  EXPECT_EQ(control(dummy, kActionCommit), kErrorDummyTaskCannotRun);

  struct tScan {
    const char16_t* scanList;
    int32_t code;
  };
  // The first two lists fail on their form, one having only separators and the other no arrow. The
  // other three are well formed and fail on what they name: a device that is no switch, a channel
  // it lacks, and an unknown device.
  for (const tScan& scan : {tScan{u"  ;  ", kErrorInvalidListSyntax}, tScan{u"Switch1/ch0", kErrorInvalidListSyntax},
                            tScan{u"Dev1/ai0->Dev1/ai1", kErrorNotASwitch},
                            tScan{u"Switch1/ch9->Switch1/com0", kErrorPhysicalChannelNotFound},
                            tScan{u"Switch9/ch0->Switch9/com0", kErrorDeviceNotFound}}) {
    tStatus2 refused;
    tTask* task = nullptr;
    std::u16string scanName;
    MAPICreateSwitchScanlist(task, scanName, scan.scanList, nullptr, refused);
    EXPECT_EQ(refused.getCode(), scan.code) << utf8(scan.scanList);
    EXPECT_EQ(task, nullptr);
  }
  tTask* scan1 = nullptr;
  tTask* scan2 = nullptr;
  std::u16string n1, n2;
  // Two connections joined with & count as two entries of the scan list.
  adopt((MAPICreateSwitchScanlist(scan1, n1, u"Switch1/ch0->Switch1/com0 & Switch1/ch1->Switch1/com0", nullptr, status), scan1));
  adopt((MAPICreateSwitchScanlist(scan2, n2, u"Switch1/ch2->Switch1/com0", nullptr, status), scan2));
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(snapshotOf(scan1).scanList.size(), 2u);
  EXPECT_EQ(control(scan1, kActionStart), 0);
  // The second scan connects a different channel but leads to the same com0 on the same switch, so
  // it cannot start while the first one holds it.
  EXPECT_EQ(control(scan2, kActionStart), kErrorResourceReserved);

  struct tWatchdog {
    const char* what;
    const char16_t* device;
    double timeout;
    std::vector<const char16_t*> lines;
    std::vector<int32_t> states;
    int32_t code;
  };
  // Lines and states are matched entry by entry, so line0:3 and port1 need two states and not one
  // per line. A time-out of -1 is accepted as no expiration, whereas 0 is refused.
  const tWatchdog watchdogs[] = {
      {"a device with a watchdog", u"Dev1", 0.5, {u"Dev1/port0/line0:3", u"Dev1/port1"}, {kLevelLow, kLevelTristate}, 0},
      {"no expiration at all", u"Dev1", -1.0, {}, {}, 0},
      {"a device without one", u"Switch1", 1.0, {}, {}, kErrorWatchdogNotSupported},
      {"no such device", u"Dev5", 1.0, {}, {}, kErrorDeviceNotFound},
      {"a zero time-out", u"Dev1", 0.0, {}, {}, kErrorWatchdogSettingsInvalid},
      {"more lines than states", u"Dev1", 1.0, {u"Dev1/port0/line0"}, {}, kErrorWatchdogSettingsInvalid},
      {"a state that is no level", u"Dev1", 1.0, {u"Dev1/port0/line0"}, {kEdgeRising}, kErrorWatchdogSettingsInvalid},
      {"an analog channel", u"Dev1", 1.0, {u"Dev1/ao0"}, {kLevelLow}, kErrorNotDigitalLine},
      {"a line of no device", u"Dev1", 1.0, {u"Dev9/port0/line0"}, {kLevelLow}, kErrorDeviceNotFound},
  };
  for (const tWatchdog& w : watchdogs) {
    tVector<std::u16string> lines;
    for (const char16_t* line : w.lines) lines.push_back(line);
    tVector<int32_t> states;
    for (int32_t state : w.states) states.push_back(state);
    tStatus2 made;
    tTask* task = nullptr;
    std::u16string watchdogName;
    CreateWatchdogTimerTask1620(task, watchdogName, w.device, nullptr, w.timeout, lines, states, made);
    EXPECT_EQ(made.getCode(), w.code) << w.what;
    // The refused rows leave a null task, which ends their pass here; only tasks that were made
    // are started and destroyed.
    if (!adopt(task)) continue;
    EXPECT_EQ(snapshotOf(task).watchdog.timeout, w.timeout) << w.what;
    EXPECT_EQ(control(task, kActionStart), 0) << w.what;
    tStatus2 destroyed;
    MAPIDestroyTask(task, nullptr, destroyed);  // frees the device's watchdog for the next case
  }
}

TEST_F(TaskCreation, ChannelsAddedLaterGoInWholeOrNotAtAll) {
  tTask* task = makeTask(u"Dev1/ai0");
  ASSERT_EQ(control(task, kActionVerify), 0);
  tStatus2 status;
  // New channels make the earlier verification worthless, so the task drops back from verified to
  // unverified.
  MAPIAddChannelsToTask(task, u"Dev1/ai1:2", status);
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(snapshotOf(task).channels.size(), 3u);
  EXPECT_EQ(stateOf(task), nQZMAS100::kTaskUnverified);

  // Three of the four lists begin with a channel that could be added. If they were applied piece
  // by piece, the count would rise to 4 before the bad entry was found. The first list also shows
  // that dev1/AI2 counts as the Dev1/ai2 already present.
  for (auto [list, code] : {std::pair{u"Dev1/ai3, dev1/AI2", kErrorDuplicateChannel},
                            std::pair{u"Dev1/ai3, Dev1/ai3", kErrorDuplicateChannel},
                            std::pair{u"Dev1/ai3, Dev1/ai77", kErrorPhysicalChannelNotFound},
                            std::pair{u"Dev1/ai3:", kErrorInvalidListSyntax}}) {
    tStatus2 refused;
    MAPIAddChannelsToTask(task, list, refused);
    EXPECT_EQ(refused.getCode(), code) << utf8(list);
    EXPECT_EQ(snapshotOf(task).channels.size(), 3u) << utf8(list);
  }

  // Adding an output channel to an input task is not what fails; the mix of channel types comes to
  // light when the task is verified.
  MAPIAddChannelsToTask(task, u"Dev1/ao0", status);
  EXPECT_EQ(control(task, kActionVerify), kErrorMixedChannelTypes);
  tTask* running = makeTask(u"Dev1/ctr0");
  ASSERT_EQ(control(running, kActionStart), 0);
  MAPIAddChannelsToTask(running, u"Dev1/ctr1", status);
  EXPECT_EQ(status.getCode(), kErrorTaskIsRunning);
}

TEST_F(TaskCreation, ADestroyUnregistersWithTheHostEvenForATaskThatIsGone) {
  tRecordingRegistrar registrar;
  tStatus2 status;
  tTask* task = nullptr;
  std::u16string name = u"Short";
  MAPICreateTask(task, name, u"", u"", &registrar, status);
  ASSERT_NE(task, nullptr);
  MAPIDestroyTask(task, &registrar, status);
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(registrar.unregistrations, 1);
  EXPECT_EQ(registrar.statusAtUnregistration, 0);
  // The pointer is stale now, but the host may still have an entry for it, so the registrar is
  // called a second time. It receives the invalid-task error, which must therefore be set before
  // the unregistration.
  MAPIDestroyTask(task, &registrar, status);  // the host's stale entry still goes
  EXPECT_EQ(status.getCode(), kErrorInvalidTask);
  EXPECT_EQ(registrar.unregistrations, 2);
  EXPECT_EQ(registrar.statusAtUnregistration, kErrorInvalidTask);
  // The log holds two destroy calls by now, and back() picks the second. With no live task to ask
  // for a name, a placeholder is logged instead.
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIDestroyTask").back()["task"], "<invalid>");
}

}  // namespace
