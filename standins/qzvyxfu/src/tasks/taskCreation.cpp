// Making and destroying tasks.
#include <new>

#include <qzvyx/channelStrings.h>
#include <qzvyx/taskApi.h>

#include "reader/reader.h"
#include "support/callLog.h"
#include "tasks/storeLocation.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using nQZMHWCF100::tIniSection;

namespace {

constexpr const char* kFile = "taskCreation";

// What a creator settles before the task exists. The creators that read a
// stored or copied task take its kind (configuration.kind).
struct tCreation {
  // This kind stands unless a creator changes it, as when MAPIAutoCreateTask is given a channel
  // list.
  tTaskKind kind = kTaskKindChannels;
  tWideString name;
  // The rule handed to registerTask for settling the final name. Creation from a string changes it
  // to the exact name, and creation from INI to the completed hint.
  tNaming naming = kNameCompleteEmpty;
  tTaskConfiguration configuration;
};

// Ends a task that is live: aborted and woken, then no longer found.
bool endTask(tTask* task) {
  // The shutdown comes first: it ends the run and wakes waiting calls, so the log below sees a run
  // that is over. Retiring comes last, and its result tells the caller whether this call was the
  // one that removed the task.
  task->model().shutdown();
  task->readerObject().logEndedRun();  // the run's samples into its log, the file closed
  return retireTask(task);
}

// Makes the task live and registers it with the caller; on any error
// nothing remains and `task` is null.
void finish(tCreation& creation, tTask*& task, tWideString& name, iTaskRegistrar* registrar, tStatus2& status) {
  // Cleared before anything can fail, so each early return below leaves the caller with a null
  // task. Errors from the creator's settle step also end here, which is why those steps need not
  // stop the creation themselves.
  task = nullptr;
  if (status.isFatal()) return;
  tTask* made = nullptr;
  try {
    // The model's constructor has no status to fill and throws std::bad_alloc when its attributes
    // cannot be made. The handler below turns that into an error code, so no exception reaches the
    // caller.
    made = tTaskLifetime::create(creation.name, creation.kind);
  } catch (const std::bad_alloc&) {
    return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  }
  // This claims the terminals of the configuration's routes, so it can be refused. The task is not
  // registered yet, so a refusal only needs a discard.
  made->model().setConfiguration(std::move(creation.configuration), status);
  if (status.isFatal()) return tTaskLifetime::discard(made);
  // Once this succeeds other callers can find the task by name. From here on it must be ended
  // through endTask and no longer simply discarded.
  if (!registerTask(made, creation.naming, status)) return tTaskLifetime::discard(made);
  if (registrar) {
    // The host is told last, when the task is fully configured and registered, because it receives
    // the pointer itself. If it refuses, the task is shut down and retired like any live task.
    registrar->registerTaskWithHost(made->getName(), made, status);
    if (status.isFatal()) {
      endTask(made);
      return;
    }
  }
  // The name is read back from the task because registration settles it by the naming rule. A
  // caller that passed an empty name learns the one in force here.
  guardAllocation(status, kFile, __LINE__, [&] { name = made->getName(); });
  task = made;
}

// The configuration of the task to copy: a live task, else a stored one.
// A live task's signal routes stay its own (a terminal has one route).
void copyTask(const tWideString& taskToCopy, const tLocation& location, tTaskConfiguration& configuration,
              tStatus2& status) {
  // An empty name means there is nothing to copy and is no error, so creators call this without
  // testing first.
  if (status.isFatal() || taskToCopy.empty()) return;
  tTask* source = nullptr;
  // The reference is held while the settings are read, so the source task cannot go away in the
  // middle of the copy. It has to be given back with dropTaskReference on every path.
  if (tMutexWrapper* reference = referenceTaskByName(taskToCopy, source)) {
    guardAllocation(status, kFile, __LINE__, [&] {
      // configuration() returns a copy made under the source's own lock. The moves below take from
      // that copy, so the source task keeps all its settings.
      tTaskConfiguration copied = source->model().configuration();
      // Fields are taken one by one so that the rest stays as the creator set it. The routes are
      // left out, and so are the location, which belongs to the new task, and the assistant data.
      configuration.channels = std::move(copied.channels);
      configuration.timing = std::move(copied.timing);
      configuration.triggers = std::move(copied.triggers);
      configuration.watchdog = std::move(copied.watchdog);
      configuration.scanList = std::move(copied.scanList);
      configuration.kind = copied.kind;
    });
    // This stands after the guarded block and not inside it, so a copy that runs out of memory
    // still gives the reference back.
    dropTaskReference(reference);
    return;
  }
  tIniSection stored;
  // The store is searched only when no live task has the name, so unsaved settings of a live task
  // win over its stored version.
  if (findStoredTask(location, taskToCopy, stored, status))
    return applyTaskSection(stored, location, configuration, status);
  // A search that failed has already set its own error, and that one is kept. Only a search that
  // ran well and found nothing is reported as an unknown task.
  if (status.isNotFatal()) tErrorReport().context(taskToCopy).raise(status, kErrorTaskNotFound, kFile, __LINE__);
}

void addChannelList(const tWideString& channelList, const tLocation& store, tTaskConfiguration& configuration,
                    tStatus2& status) {
  if (status.isFatal() || channelList.empty()) return;
  // The list is read into a vector of its own and added in one call, so the configuration is not
  // touched while the text is still being read.
  std::vector<tChannel> channels;
  channelsFromList(channelList, store, channels, status);
  configuration.channels.add(channels, status);
}

// The frame of every creator: `settle` fills the creation, then the task is made.
template <class F>
void create(tTask*& task, tWideString& name, iTaskRegistrar* registrar, tStatus2& status, F&& settle) {
  // Done here as well as in finish, so the caller's pointer is null even while settle runs.
  task = nullptr;
  if (status.isFatal()) return;
  tCreation creation;
  // settle reports its failures through the status it captured and may simply return early. finish
  // tests that status before it makes anything.
  guardAllocation(status, kFile, __LINE__, [&] { settle(creation); });
  finish(creation, task, name, registrar, status);
}

// The plain creators: a copy, then a channel list.
void createWithChannels(tTaskKind kind, tTask*& task, tWideString& name, const tWideString& taskToCopy,
                        const tWideString& channelList, iTaskRegistrar* registrar, const tWideString& location,
                        tStatus2& status) {
  // The caller's name is read inside the lambda and overwritten only at the end of finish, so the
  // same string can serve as input and output.
  create(task, name, registrar, status, [&](tCreation& creation) {
    creation.kind = kind;
    creation.name = name;
    tLocation where;
    if (!parseLocation(location, where, status)) return;
    // The location is kept as text with the task, because MAPIAddChannelsToTask parses it again to
    // look up channels added later.
    creation.configuration.location = location;
    // The copy comes before the channel list, so listed channels are added to those copied. It
    // also brings the kind of the source, which a plain creation takes over just below.
    copyTask(taskToCopy, where, creation.configuration, status);
    // A dummy task stays one: it never reserves what it holds.
    if (kind != kTaskKindDummy) creation.kind = creation.configuration.kind;
    addChannelList(channelList, where, creation.configuration, status);
  });
}

}  // namespace

void MAPICreateTask(tTask*& task, tWideString& name, const tWideString& taskToCopy, const tWideString& channelList,
                    iTaskRegistrar* registrar, tStatus2& status) {
  tCallLogEntry("MAPICreateTask").text("name", name).text("taskToCopy", taskToCopy).text("channelList", channelList)
      .registrar("registrar", registrar);
  // This overload has no location parameter and passes an empty one to the shared path.
  createWithChannels(kTaskKindChannels, task, name, taskToCopy, channelList, registrar, tWideString(), status);
}

void MAPICreateTask(tTask*& task, tWideString& name, const tWideString& taskToCopy, const tWideString& channelList,
                    iTaskRegistrar* registrar, const tWideString& location, tStatus2& status) {
  tCallLogEntry("MAPICreateTask").text("name", name).text("taskToCopy", taskToCopy).text("channelList", channelList)
      .registrar("registrar", registrar).text("location", location);
  createWithChannels(kTaskKindChannels, task, name, taskToCopy, channelList, registrar, location, status);
}

void MAPICreateDummyTask(tTask*& task, tWideString& name, const tWideString& taskToCopy, const tWideString& channelList,
                         iTaskRegistrar* registrar, const tWideString& location, tStatus2& status) {
  tCallLogEntry("MAPICreateDummyTask").text("name", name).text("taskToCopy", taskToCopy)
      .text("channelList", channelList).registrar("registrar", registrar).text("location", location);
  createWithChannels(kTaskKindDummy, task, name, taskToCopy, channelList, registrar, location, status);
}

void MAPICreateSwitchScanlist(tTask*& task, tWideString& name, const tWideString& scanList, iTaskRegistrar* registrar,
                              tStatus2& status) {
  tCallLogEntry("MAPICreateSwitchScanlist").text("name", name).text("scanList", scanList)
      .registrar("registrar", registrar);
  create(task, name, registrar, status, [&](tCreation& creation) {
    creation.kind = kTaskKindSwitchScan;
    creation.name = name;
    creation.configuration.scanList = connectionListEntries(scanList, false);
    // A bad scan list is refused here, before a task exists. Verifying the task runs the same
    // check again on the stored list.
    checkScanList(creation.configuration.scanList, status);
  });
}

void CreateWatchdogTimerTask(tTask*& task, tWideString& name, const tWideString& device, iTaskRegistrar* registrar,
                             tStatus2& status) {
  tCallLogEntry("CreateWatchdogTimerTask").text("name", name).text("device", device).registrar("registrar", registrar);
  create(task, name, registrar, status, [&](tCreation& creation) {
    creation.kind = kTaskKindWatchdog;
    creation.name = name;
    // Only the device is set; the timeout and the expiration lines keep their defaults.
    // CreateWatchdogTimerTask1620 is the variant that takes them from the caller.
    creation.configuration.watchdog.device = device;
    checkWatchdog(creation.configuration.watchdog, status);
  });
}

void CreateWatchdogTimerTask1620(tTask*& task, tWideString& name, const tWideString& device,
                                 iTaskRegistrar* registrar, double timeout, const tVector<tWideString>& expirationLines,
                                 const tVector<int32_t>& expirationStates, tStatus2& status) {
  // The entry is a named object here, unlike the temporaries of the other creators, because the
  // text of the states is built in a loop and added afterwards.
  tCallLogEntry entry("CreateWatchdogTimerTask1620");
  entry.text("name", name).text("device", device).registrar("registrar", registrar).number("timeout", timeout)
      .names("expirationLines", expirationLines);
  {
    std::string states = "[";
    // The separator goes before each element but the first, so the states 0, 1, 2 give "[0, 1, 2"
    // and the closing bracket is added below. An empty list gives "[]".
    for (size_t i = 0; i < expirationStates.size(); ++i) states += (i ? ", " : "") + std::to_string(expirationStates[i]);
    // Widening one char at a time is enough here, since the text holds only digits, signs, commas,
    // spaces and brackets.
    entry.text("expirationStates", std::u16string(states.begin(), states.end()) + u"]");
  }
  create(task, name, registrar, status, [&](tCreation& creation) {
    creation.kind = kTaskKindWatchdog;
    creation.name = name;
    tWatchdogSettings& watchdog = creation.configuration.watchdog;
    watchdog.device = device;
    watchdog.timeout = timeout;
    watchdog.expirationLines.assign(expirationLines.begin(), expirationLines.end());
    watchdog.expirationStates.assign(expirationStates.begin(), expirationStates.end());
    // The check runs after all four fields are set, so it can judge the lines and the states
    // together.
    checkWatchdog(watchdog, status);
  });
}

void MAPICreateAssistantTask(tTask*& task, tWideString& name, const tWideString& taskToCopy, iTaskRegistrar* registrar,
                             const tWideString& assistantConfiguration, tStatus2& status) {
  tCallLogEntry("MAPICreateAssistantTask").text("name", name).text("taskToCopy", taskToCopy)
      .registrar("registrar", registrar).text("assistantConfiguration", assistantConfiguration);
  create(task, name, registrar, status, [&](tCreation& creation) {
    creation.name = name;
    copyTask(taskToCopy, tLocation(), creation.configuration, status);
    // This value counts when no assistant configuration is given and the lambda returns on the
    // next line. It is set again further down, because an applied section can change the kind.
    creation.kind = creation.configuration.kind;
    if (assistantConfiguration.empty() || status.isFatal()) return;
    std::vector<tIniSection> sections;
    readTaskSections(tURL::kFileFormatINI, assistantConfiguration, sections, status);
    if (status.isNotFatal() && sections.empty())
      return setError(status, kErrorTaskNotInConfiguration, kFile, __LINE__);
    // The section is applied on top of the copied task, and only the first section of the text is
    // used.
    if (status.isNotFatal()) applyTaskSection(sections.front(), tLocation(), creation.configuration, status);
    // The whole text is kept as it was given, beside the settings read from it, and
    // configuration() hands it out again with them.
    creation.configuration.assistantData = assistantConfiguration;
    creation.kind = creation.configuration.kind;
  });
}

void MAPICreateTaskFromString(tTask*& task, tWideString& name, tURL::tFileFormat format, const tWideString& text,
                              iTaskRegistrar* registrar, tStatus2& status) {
  tCallLogEntry("MAPICreateTaskFromString").text("name", name).number("format", uint32_t(format)).text("text", text)
      .registrar("registrar", registrar);
  create(task, name, registrar, status, [&](tCreation& creation) {
    std::vector<tIniSection> sections;
    readTaskSections(format, text, sections, status);
    if (status.isFatal()) return;
    // An empty name takes the first section, or none if the text has no sections. A given name
    // must match a section; there is no fallback to another one as there is in
    // MAPICreateTaskFromINI.
    const tIniSection* section = name.empty() ? (sections.empty() ? nullptr : &sections.front())
                                              : findTaskSection(sections, name);
    if (!section) return tErrorReport().context(name).raise(status, kErrorTaskNotInConfiguration, kFile, __LINE__);
    // The section's own name is used only when the caller gave none.
    creation.name = name.empty() ? section->name : name;
    creation.naming = kNameExact;
    applyTaskSection(*section, tLocation(), creation.configuration, status);
    creation.kind = creation.configuration.kind;
  });
}

void MAPICreateTaskFromINI(tTask*& task, tWideString& nameHint, iTaskRegistrar* registrar,
                           const tWideString& iniSource, tStatus2& status) {
  tCallLogEntry("MAPICreateTaskFromINI").text("nameHint", nameHint).registrar("registrar", registrar)
      .text("iniSource", iniSource);
  create(task, nameHint, registrar, status, [&](tCreation& creation) {
    std::vector<tIniSection> sections;
    readTaskSections(tURL::kFileFormatINI, iniSource, sections, status);
    if (status.isFatal()) return;
    const tIniSection* section = findTaskSection(sections, nameHint);
    // A hint that matches no section is not an error: the first section is used. With the hint "A"
    // and a text that holds only "B", the task gets the settings of B and a name built from "A".
    if (!section && !sections.empty()) section = &sections.front();
    if (!section) return tErrorReport().context(nameHint).raise(status, kErrorTaskNotInConfiguration, kFile, __LINE__);
    creation.name = nameHint.empty() ? section->name : nameHint;
    // The name is treated as a hint that registration may complete, so the final name can differ
    // from it. The caller reads the result back from nameHint.
    creation.naming = kNameCompleteHint;
    applyTaskSection(*section, tLocation(), creation.configuration, status);
    creation.kind = creation.configuration.kind;
  });
}

void MAPIAutoCreateTask(tTask*& task, tWideString& text, uint32_t isTaskName, const tStatus2& incomingStatus,
                        iTaskRegistrar* registrar, const tWideString& location, tStatus2& status) {
  tCallLogEntry("MAPIAutoCreateTask").text("text", text).number("isTaskName", isTaskName)
      .number("incomingStatus", incomingStatus.getCode()).registrar("registrar", registrar).text("location", location);
  // An earlier error of the caller is passed on, but not over an error that status already holds.
  // create then returns at once with a null task.
  if (incomingStatus.isFatal() && status.isNotFatal()) status = incomingStatus;
  tWideString unused;
  // finish writes the task's name into the string it is given. When the text is a channel list
  // that string is a throwaway, so the caller's list is not replaced by a name.
  create(task, isTaskName ? text : unused, registrar, status, [&](tCreation& creation) {
    tLocation where;
    if (!parseLocation(location, where, status)) return;
    creation.configuration.location = location;
    if (isTaskName) {
      creation.name = nQZMHWCF100::trimName(text);
      tIniSection stored;
      // Unlike in copyTask, a name that is not in the store raises no error here. The result is
      // then a new task of that name without channels.
      if (!creation.name.empty() && findStoredTask(where, creation.name, stored, status))
        applyTaskSection(stored, where, creation.configuration, status);
      creation.kind = creation.configuration.kind;
    } else {
      // The kind is left at its default, since a channel list describes a channel task.
      addChannelList(text, where, creation.configuration, status);
    }
  });
}

void MAPIAddChannelsToTask(tTask* task, const tWideString& channelList, tStatus2& status) {
  tCallLogEntry("MAPIAddChannelsToTask").task("task", task).text("channelList", channelList);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    tLocation store;
    std::vector<tChannel> channels;
    // Names in the list are resolved in the location the task was created with, not in one given
    // by this call.
    if (parseLocation(use.model().configuration().location, store, status))
      channelsFromList(channelList, store, channels, status);
    // The channels are looked up without the model's lock, which may take a while. addChannels
    // then takes the lock and refuses a task that is running or gone by that time.
    if (status.isNotFatal()) use.model().addChannels(channels, status);
  });
}

void MAPIDestroyTask(tTask* task, iTaskRegistrar* registrar, tStatus2& status) {
  tCallLogEntry("MAPIDestroyTask").task("task", task).registrar("registrar", registrar);
  if (status.isFatal()) return;
  {
    // The inner block ends the use of the task before the host is told.
    tTaskUse use(task, status);
    // A second destroy racing this one finds the task gone.
    if (use && !endTask(use.task())) setError(status, kErrorInvalidTask, kFile, __LINE__);
  }
  // The host is told even when the task turned out to be gone already; status then carries that
  // error into the call.
  if (registrar) registrar->unregisterTaskFromHost(status);
}

}  // namespace nQZMSAI100
