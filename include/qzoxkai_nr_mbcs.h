/* The exports of qzoxkai_nr_mbcs, the library through which host programs
 * drive the data-acquisition driver. Plain C; every operation returns an i32
 * status (0 success, negative error, positive warning). */
#ifndef QZOXKAI_NR_MBCS_H
#define QZOXKAI_NR_MBCS_H

#include <stdint.h>

#include <oxkrt/hostDataTypes.h>

#if defined(_WIN32)
#if defined(QZ_BUILDING_QZOXKAI_NR_MBCS)
#define QZOXKAI_API __declspec(dllexport)
#else
#define QZOXKAI_API __declspec(dllimport)
#endif
#else
#define QZOXKAI_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Module and host binding. */
QZOXKAI_API void SetOXKRTModule(uint64_t module);
QZOXKAI_API void SetOXKRTTLSIndex(uint32_t index);
QZOXKAI_API void SetOXKRTModuleHook(void);
QZOXKAI_API void SetOXKRTTLSIndexHook(void);

/* Three names of one body that returns 0 and touches nothing. */
QZOXKAI_API int32_t clearCaches(void);
QZOXKAI_API int32_t VyrGetTaskID(void);
QZOXKAI_API int32_t GetIOControlAttributes(void);

/* The configuration store the host context names (application reference 0
   when the pointer is null), as location text. */
QZOXKAI_API int32_t VyrGetProjectURLFromOXK(uint32_t* applicationReference, LStrHandle* location);
/* 1 when the host offers what task events need, else 0. */
QZOXKAI_API uint32_t areEventsSupported(void);

/* Status text: the description of a status code in a language (0 English,
   1 French, 2 German, 3 Japanese, 4 Korean, 5 Simplified Chinese), as
   multibyte text in that language's code page, or as UTF-8. */
QZOXKAI_API int32_t VyrGetStatusString(int32_t code, uint32_t language, LStrHandle* text, LStrHandle* errorText);
QZOXKAI_API int32_t VyrGetStatusStringUTF8(int32_t code, uint32_t language, LStrHandle* text, LStrHandle* errorText);
/* Host text in the system code page to UTF-8. */
QZOXKAI_API int32_t ConvertCpmbStringToUTF8(LStrHandle input, LStrHandle* output);

/* Error reports (errorReportExports.tsv): a session built item by item under
   a token, then finalized into extended error text. Token 0 is never used;
   failures are dropped. */
#include "errorReportExports.h"
/* The report language of all error text, and its string format. */
QZOXKAI_API void VyrErrorReportOverrideReportLanguage(uint32_t language);
QZOXKAI_API void VyrErrorReportUseDefaultLanguage(void);
QZOXKAI_API void VyrSetErrorReportStringFormat(uint32_t format);

/* Tasks. A task is the framework's object behind a host refnum, handed to
   the host as an opaque pointer; every export checks it against the live
   tasks, so a stale or unknown one gives an error status. `refObjPtr` is the
   host's reference for the refnum that the new task is registered under;
   `autoCleanup` non-zero lets the host's refnum clean-up destroy the task. */
typedef void* VyrTaskHandle;

/* The creators (taskCreation.tsv): the plain task in its versions (the
   hostContext forms take the store of the host context; the remoteTarget
   forms a location of their own), dummy tasks, the switch scan list,
   watchdog timer tasks (the 1620 form with the time-out and the states,
   one per line of the named lines, that the device's digital lines take
   when the timer expires), tasks from the configuration assistant, from a
   configuration text or from INI text, and the refused remote-session form.
   VyrCreateTask and VyrCreateSwitchScanlist hand out the task pointer and
   the completed name instead of registering a refnum. */
#include "taskCreationExports.h"

QZOXKAI_API int32_t VyrAddChannelsToTask(VyrTaskHandle task, LStrHandle channels, LStrHandle* errorText);

QZOXKAI_API int32_t VyrDestroyTask(VyrTaskHandle task, LStrHandle* errorText);
QZOXKAI_API int32_t VyrDestroyTask110(RefnumCookie refnum, LStrHandle* errorText);
/* The host's create and destroy procedures of a task refnum. */
QZOXKAI_API int32_t VyrAutoCreateTask(LStrHandle* channelList, uint64_t* sessionID);
QZOXKAI_API int32_t VyrAutoCreateSessionWithOXKContext(LStrHandle* channelList, uint64_t* sessionID,
                                                       uint32_t* oxkAppRef);
QZOXKAI_API int32_t VyrAutoDestroyTask(VyrTaskHandle task);
/* The host's event procedures of a task refnum. Event types: 12575 a signal
   of the task (params[0] points to the i32 signal), 12576 the end of a run
   with its status, 12580 and 12581 every N samples acquired into and
   transferred from the buffer (params[0] points to the u32 N); another type
   registers nothing. The host then receives each event through OMEventFired
   from the driver's event thread. */
QZOXKAI_API int32_t VyrRegisterEvent(VyrTaskHandle task, uint32_t eventType, int32_t nParams, void** params,
                                     LStrHandle* errorText);
QZOXKAI_API int32_t VyrUnregisterEvent(VyrTaskHandle task, uint32_t eventType);

/* Control actions: 0 Start, 1 Stop, 2 Verify, 3 Commit, 4 Reserve,
   5 Unreserve, 6 Abort (VyrControl1620 only), 7 Uncommit. */
QZOXKAI_API int32_t VyrControl(VyrTaskHandle task, uint32_t action, LStrHandle* errorText);
QZOXKAI_API int32_t VyrControl1620(VyrTaskHandle task, uint32_t action, int32_t incomingStatus,
                                   LStrHandle* errorText);
QZOXKAI_API int32_t VyrAbort(VyrTaskHandle task, uint32_t action, LStrHandle* errorText);
/* The procedure the library registers with the host around blocking calls. */
QZOXKAI_API int32_t VyrAbortTaskFromOXKAbortButton(uintptr_t task);

QZOXKAI_API int32_t VyrWaitUntilDone(VyrTaskHandle task, double timeoutInSec, LStrHandle* errorText);
QZOXKAI_API int32_t VyrIsTaskDone(VyrTaskHandle task, int32_t incomingStatus, uint8_t* isDone,
                                  LStrHandle* errorText);
QZOXKAI_API int32_t VyrWaitForNextSampleClock(VyrTaskHandle task, double timeoutInSec, uint8_t* isLate,
                                              LStrHandle* errorText);
QZOXKAI_API int32_t VyrWaitForValidTimestamp(VyrTaskHandle task, int32_t timestampEvent, double timeout,
                                             uint32_t* absoluteTime, LStrHandle* errorText);
/* The attribute the task was last asked for, and its clearing (for tests of
   host programs). */
QZOXKAI_API int32_t VyrTestLastQueriedAttribute(VyrTaskHandle task, uint32_t* attribute);
QZOXKAI_API int32_t VyrTestClearLastQueriedAttribute(VyrTaskHandle task);
QZOXKAI_API int32_t VyrDeviceReset(LStrHandle deviceID, LStrHandle* errorText);
QZOXKAI_API int32_t VyrDeviceSelfTest(LStrHandle deviceID, LStrHandle* errorText);
QZOXKAI_API int32_t VyrDeviceSelfTest110(LStrHandle deviceID, LStrHandle location, LStrHandle* errorText);

/* A running task's states, its logging and the test exports. The state
   queries write the framework's task, attribute or runtime state through
   `state` and return the framework's code without error text. Logging writes
   every sample a run acquires into the file at `filePath` (mode and
   operation as the framework's enumerations); a new file goes on with the
   samples acquired from then on (VyrStartNewFile: the next numbered file of
   the logging path). The debug-session exports refuse every call. The
   synchronisation tests store the platform's millisecond timestamps around a
   wait of 1000 ms under the task's lock, and around the host's destroy
   procedure (which returns 0 whatever the destroy gave). */
QZOXKAI_API int32_t VyrGetTaskState(VyrTaskHandle task, uint32_t* state);
QZOXKAI_API int32_t VyrGetAttributeState(VyrTaskHandle task, uint32_t* state);
QZOXKAI_API int32_t VyrGetRuntimeState(VyrTaskHandle task, uint32_t* state);
QZOXKAI_API int32_t VyrConfigureLogging(VyrTaskHandle task, LStrHandle filePath, uint32_t loggingMode,
                                        LStrHandle groupName, uint32_t operation, LStrHandle* errorText);
QZOXKAI_API int32_t VyrStartNewFile(VyrTaskHandle task, LStrHandle* errorText);
QZOXKAI_API int32_t VyrStartNewFile1620(VyrTaskHandle task, LStrHandle filePath, LStrHandle* errorText);
QZOXKAI_API int32_t VyrCommitDebugSession(VyrTaskHandle task, LStrHandle* errorText);
QZOXKAI_API int32_t VyrGetDebugTargets(void* unused, LStrHandle* errorText);
QZOXKAI_API int32_t VyrSyncTestLongWait(VyrTaskHandle task, uint32_t* before, uint32_t* after);
QZOXKAI_API int32_t VyrSyncTestDestroyTask(VyrTaskHandle task, uint32_t* before, uint32_t* after);

/* Watchdog timer tasks: action 0 resets the timer, 1 clears an expiration
   (VyrWatchdogControl1620 passes the caller's incoming status on). The
   expiration states of analog, counter and digital outputs come as host
   arrays by reference: channel names, (analog) values in volts or amperes,
   and the framework's state values, one per channel. */
QZOXKAI_API int32_t VyrWatchdogControl(VyrTaskHandle task, uint32_t watchdogAction, LStrHandle* errorText);
QZOXKAI_API int32_t VyrWatchdogControl1620(VyrTaskHandle task, uint32_t watchdogAction, int32_t incomingStatus,
                                           LStrHandle* errorText);
QZOXKAI_API int32_t VyrCfgWatchdogAOExpirStates(VyrTaskHandle task, LStrArrayHandle* aoExpirChans,
                                                UHandle* aoExpirValues, UHandle* aoExpirStates,
                                                LStrHandle* errorText);
QZOXKAI_API int32_t VyrCfgWatchdogCOExpirStates(VyrTaskHandle task, LStrArrayHandle* coExpirChans,
                                                UHandle* coExpirStates, LStrHandle* errorText);
QZOXKAI_API int32_t VyrCfgWatchdogDOExpirStates(VyrTaskHandle task, LStrArrayHandle* doExpirChans,
                                                UHandle* doExpirStates, LStrHandle* errorText);

/* Timing (timingExports.tsv): sample clock, handshaking, implicit, change
   detection and burst handshaking, each passed to the framework as given. */
#include "timingExports.h"
/* The configuration store (storeExports.tsv): saving a task or one of its
   channels into the store of the task's location, deleting stored tasks and
   channels by name (a name may carry its store, "<name>::||::URL=<location>"). */
#include "storeExports.h"
/* Custom scales (scaleExports.tsv): linear, map-ranges, polynomial and table
   scales in three forms: the plain name, the name in the store of the host
   application `oxkAppRef` names, and that with units and the created name
   written back. */
#include "scaleExports.h"
/* A task as configuration text (file format 0 INI, 1 tab-delimited), named
   `name` (the task's own name when empty), with the store of the host
   context (application reference 0 for a null pointer); the text is written
   into `*text` only on success. */
QZOXKAI_API int32_t VyrSaveTaskToString(uint32_t* applicationReference, VyrTaskHandle task, LStrHandle name,
                                        uint32_t fileFormat, LStrHandle* text, LStrHandle* errorText);
QZOXKAI_API int32_t VyrSaveTaskToIniString(uint32_t* applicationReference, VyrTaskHandle task, LStrHandle name,
                                           LStrHandle* text, LStrHandle* errorText);
/* Copies a stored global channel: the channel, the copy's name, the store it
   is read from and the store the copy is written to (locations; empty: the
   default store). */
QZOXKAI_API int32_t VyrCloneGlobalChannel(LStrHandle channel, LStrHandle copyName, LStrHandle readStore,
                                          LStrHandle writeStore, LStrHandle* errorText);
/* 1 in `*present` when the stored channel or task holds the configuration
   assistant's data, else 0 (also after an error); nothing for a null pointer. */
QZOXKAI_API int32_t VyrPersistedChannelBLObPresent(LStrHandle name, uint32_t* present, LStrHandle* errorText);
QZOXKAI_API int32_t VyrPersistedTaskAssistantBLObPresent(LStrHandle name, uint32_t* present, LStrHandle* errorText);

/* Channel strings and host utilities. The list exports convert between a
   list text with ranges ("Dev1/ai0:2"), one without ("Dev1/ai0, Dev1/ai1,
   Dev1/ai2") and an array of single names; `channelsValue` is the address of
   a host string array. */
QZOXKAI_API int32_t VyrFlattenChannelString(LStrArrayHandle* channelsValue, LStrHandle* channels,
                                            LStrHandle* errorText);
QZOXKAI_API int32_t VyrUnflattenChannelString(LStrHandle channels, LStrArrayHandle* channelsValue,
                                              LStrHandle* errorText);
QZOXKAI_API int32_t VyrExpandChannelVector(LStrHandle* channels);
QZOXKAI_API int32_t VyrCollapseChannelVector(LStrHandle* channels);
/* The source text through UTF-16 and back in the system code page into the
   destination (a null destination handle: -52002, nothing written; the
   pointer form makes one when the address holds none). */
QZOXKAI_API int32_t VyrCopyStringToStringW(LStrHandle source, LStrHandle destination);
QZOXKAI_API int32_t VyrCopyStringToStringPtrW(LStrHandle* source, LStrHandle* destination);
/* The host's version text ("gOXKRTVersion") into the caller's handle (null:
   -52002, nothing written; a host without it: -200091). */
QZOXKAI_API int32_t getOXKVersion(LStrHandle version);
/* Checks a proposed name against the naming rules of kind 0 to 5. */
QZOXKAI_API int32_t VyrCheckName(LStrHandle name, uint32_t kind, LStrHandle* errorText);
/* The coefficients of x as a polynomial of y (order `reverseOrder`; -1: as
   many as the forward coefficients) fitted over `points` samples of the
   forward polynomial on [minimumX, maximumX]; the reverse array is sized to
   them (a null reverse handle: -52002, nothing computed). */
QZOXKAI_API int32_t VyrCalculateReversePolyCoeff(UHandle forwardCoefficients, double minimumX, double maximumX,
                                                 int32_t points, int32_t reverseOrder, UHandle reverseCoefficients,
                                                 LStrHandle* errorText);

/* Sample-clock timing from a host waveform (an iHostWaveform): its rate is
   1/dt, its samples per channel the waveform's sample count. */
QZOXKAI_API int32_t VyrTimingUseWDT(VyrTaskHandle task, int32_t acquisitionMode, void* waveform,
                                    LStrHandle* errorText);
/* Triggers, buffers, signal exports and software triggers (triggerExports.tsv),
   each passed to the framework as given. */
#include "triggerExports.h"
/* Timing sources for the host's timed loops. The configuration exports
   (timingSourceExports.tsv) make an existing task the timing of a named
   source in the framework; the creation exports configure a task (the
   refnum's, or one made for the purpose with one counter or digital
   channel), build its source object and register it with the host's
   timed-loop library under the name, which an empty name replaces by the
   task's name and which is written back (into `timingSourceName` for the
   Signal forms, into `timingSourceOut` for the others). */
#include "timingSourceExports.h"
QZOXKAI_API int32_t VyrCreateTimingSourceSignal(RefnumCookie taskRefnum, int32_t signal, LStrHandle timingSourceName,
                                                uint32_t autoCleanup, LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceSignal_140(RefnumCookie taskRefnum, int32_t signal, double sleepTime,
                                                    LStrHandle timingSourceName, uint32_t autoCleanup,
                                                    LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceSignal_150(uint32_t* hostContext, RefnumCookie taskRefnum, int32_t signal,
                                                    LStrHandle timingSourceName, uint32_t autoCleanup,
                                                    LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceSignal_160(uint32_t* hostContext, RefnumCookie taskRefnum, int32_t signal,
                                                    double sleepTime, LStrHandle timingSourceName,
                                                    uint32_t autoCleanup, LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceControlLoopFromTask(uint32_t* hostContext, RefnumCookie taskRefnum,
                                                             double sleepTime, LStrHandle timingSourceName,
                                                             LStrHandle timingSourceOut, LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceSignalFromTask(uint32_t* hostContext, RefnumCookie taskRefnum, int32_t signal,
                                                        LStrHandle timingSourceName, LStrHandle timingSourceOut,
                                                        LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceFrequency(uint32_t* hostContext, RefnumCookie taskRefnum,
                                                   LStrHandle lstrCounter, double frequency,
                                                   LStrHandle timingSourceName, LStrHandle timingSourceOut,
                                                   LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceDigitalEdgeUsingCounter(uint32_t* hostContext, RefnumCookie taskRefnum,
                                                                 LStrHandle lstrCounter, LStrHandle lstrSource,
                                                                 int32_t edge, uint32_t edgeCount,
                                                                 LStrHandle timingSourceName,
                                                                 LStrHandle timingSourceOut, LStrHandle* errorText);
QZOXKAI_API int32_t VyrCreateTimingSourceDigitalChangeDetection(uint32_t* hostContext, RefnumCookie taskRefnum,
                                                                LStrHandle lstrFallingEdgePhysicalChannels,
                                                                LStrHandle lstrRisingEdgePhysicalChannels,
                                                                LStrHandle timingSourceName,
                                                                LStrHandle timingSourceOut, LStrHandle* errorText);
/* A start or reference trigger on several analog edges: `triggerSources` the
   address of a host array of host strings (each a source that may name
   several channels), `triggerSlopeArray` a host array of i32 and
   `triggerLevelArray` one of f64, one slope and level per source; the
   framework gets the joined sources and one slope and level per channel. */
QZOXKAI_API int32_t VyrCfgAnlgMultiEdgeStartTrig(VyrTaskHandle task, LStrArrayHandle* triggerSources,
                                                 UHandle triggerSlopeArray, UHandle triggerLevelArray,
                                                 LStrHandle* errorText);
QZOXKAI_API int32_t VyrCfgAnlgMultiEdgeRefTrig(VyrTaskHandle task, LStrArrayHandle* triggerSources,
                                               UHandle triggerSlopeArray, UHandle triggerLevelArray,
                                               uint32_t pretriggerSamples, LStrHandle* errorText);
/* A start trigger at an absolute time: `absoluteTime` the address of the
   host's 128-bit time (four u32 words t1 to t4, passed unchanged). */
QZOXKAI_API int32_t VyrCfgTimeStartTrig(VyrTaskHandle task, const uint32_t* absoluteTime, int32_t timescale,
                                        LStrHandle* errorText);
/* Channel creation. Each adds channels to the task of `task`, creating the
   task on the fly from the host context's store (application reference 0
   for a null `hostContext`) when the refnum names none, and writes the
   names of the created channels into `channelNamesOut` as one channel-list
   text. */
/* The exports of one shape (channelCreation.tsv): host context, task,
   physical channels, names, the kind's arguments, names out, error text. */
#include "channelCreationExports.h"

/* lineGrouping 0: one channel for each line; any other value: one channel
   for all the lines. */
QZOXKAI_API int32_t VyrCreateDIChan(uint32_t* hostContext, RefnumCookie task, LStrHandle lines,
                                    LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                                    LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrCreateDOChan(uint32_t* hostContext, RefnumCookie task, LStrHandle lines,
                                    LStrHandle channelNameIn, int32_t lineGrouping, LStrHandle channelNamesOut,
                                    LStrHandle extendedErrorInfo);
/* A strain-gage rosette: the gages' channels into rawStrainChannelsOut, the
   channels calculated from them (one per measurement type) into
   calculatedRosetteChannelsOut; a null measurement-type array is empty. */
QZOXKAI_API int32_t VyrCreateAIRosetteStrainGageChan(
    uint32_t* hostContext, RefnumCookie task, LStrHandle physicalChannel, LStrHandle channelNameIn, double minVal,
    double maxVal, int32_t rosetteType, double gageOrientation, UHandle rosetteMeasurementTypes, int32_t strainConfig,
    double leadWireResist, int32_t excitSource, double excitValue, double gageFactor, double nominalGageResist,
    double poissonRatio, LStrHandle rawStrainChannelsOut, LStrHandle calculatedRosetteChannelsOut,
    LStrHandle extendedErrorInfo);
/* Strain rosettes with the gages' default settings (the names first): the
   gages' names into rawChannelNamesOut, the calculated channels' into
   calculatedChannelNamesOut; a null measurement-type array is empty. */
QZOXKAI_API int32_t VyrCreateAIStrainRosetteChannels(uint32_t* hostContext, RefnumCookie task,
                                                     LStrHandle channelNameIn, LStrHandle physicalChannelName,
                                                     int32_t rosetteType, double gageOrientation,
                                                     UHandle rosetteMeasurements, LStrHandle rawChannelNamesOut,
                                                     LStrHandle calculatedChannelNamesOut,
                                                     LStrHandle extendedErrorInfo);
/* After channels are made, on the task itself: the channels of a failed
   creation taken out again (names not in the task are ignored; a running
   task refuses), the cold-junction source and channel of thermocouple
   channels (an empty activeChannel: all of them), and a named custom
   attribute of the given channels (empty: every channel). */
QZOXKAI_API int32_t VyrRollbackFailedChannelCreations(VyrTaskHandle task, LStrHandle channelNames,
                                                      LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrSetCJCParameters(VyrTaskHandle task, LStrHandle activeChannel, int32_t cjcSource,
                                        LStrHandle cjcChannel, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrSetCustomChannelAttributeBool(VyrTaskHandle task, LStrHandle channels, LStrHandle attributeName,
                                                     uint32_t value, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrSetCustomChannelAttributeI32(VyrTaskHandle task, LStrHandle channels, LStrHandle attributeName,
                                                    int32_t value, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrSetCustomChannelAttributeF64(VyrTaskHandle task, LStrHandle channels, LStrHandle attributeName,
                                                    double value, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrSetCustomChannelAttributeString(VyrTaskHandle task, LStrHandle channels,
                                                       LStrHandle attributeName, LStrHandle value,
                                                       LStrHandle extendedErrorInfo);
/* Power channels calculated from a voltage input and a current input (one
   per pair of the two lists), measured through an external shunt; traced
   with the two physical channels first, then channelNameIn. */
QZOXKAI_API int32_t VyrCreateAICalculatedPowerChan(
    uint32_t* hostContext, RefnumCookie task, LStrHandle voltagePhysicalChannel, LStrHandle currentPhysicalChannel,
    LStrHandle channelNameIn, int32_t terminalConfig, double voltageMinVal, double voltageMaxVal,
    double currentMinVal, double currentMaxVal, int32_t units, int32_t shuntResistorLoc, double extShuntResistorVal,
    LStrHandle customScaleName, LStrHandle channelNamesOut, LStrHandle extendedErrorInfo);
/* Channels of any kind by channel type, usage type and line grouping; the
   channel names come before the physical channels. VyrCreateChannel is the
   form without a host context. */
QZOXKAI_API int32_t VyrCreateChannel140(uint32_t* hostContext, RefnumCookie task, LStrHandle channelNameIn,
                                        LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                        uint32_t lineGroupingType, LStrHandle customScale, LStrHandle channelNamesOut,
                                        LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrCreateChannel(RefnumCookie task, LStrHandle channelNameIn, LStrHandle physicalChannelName,
                                     int32_t usageType, uint32_t channelType, uint32_t lineGroupingType,
                                     LStrHandle customScale, LStrHandle channelNamesOut,
                                     LStrHandle extendedErrorInfo);
/* Analog-input channels described by the data sheets (TEDS) of the sensors
   on their physical channels, by usage type, channel type and line grouping;
   the channel names come before the physical channels. VyrCreateChannelAITeds
   is the form without a host context. */
QZOXKAI_API int32_t VyrCreateChannelAITeds140(uint32_t* hostContext, RefnumCookie task, LStrHandle channelNameIn,
                                              LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                              uint32_t lineGroupingType, LStrHandle customScale,
                                              LStrHandle channelNamesOut, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrCreateChannelAITeds(RefnumCookie task, LStrHandle channelNameIn,
                                           LStrHandle physicalChannelName, int32_t usageType, uint32_t channelType,
                                           uint32_t lineGroupingType, LStrHandle customScale,
                                           LStrHandle channelNamesOut, LStrHandle extendedErrorInfo);

/* Typed attribute accessors: get, set and reset of one attribute (its
   identifier an argument) by object class and value type. The selector
   (activeProperty) names the channels or devices addressed and stays in the
   task as its active-channel string. */
#include "typedAccessorExports.h"

/* Hand-written per-attribute accessors (handWrittenAttributes.tsv): the
   absolute times of a task's timing and the calibration dates of its
   analog-input channels, as the host's time (the fraction of a second, then
   the signed whole seconds) passed unchanged; and the desired values, as
   the caller last set them, of channel and timing attributes. */
#include "handWrittenAttributeExports.h"

/* The channels a task's reads deliver (the read attribute 0x1823, as
   channel-list text; any identifier is taken), the task's name (0x1276),
   and single values as one byte, 1 for any value but 0: 0x2304 of the
   selected channels, 0x2307 and 0x2308 of a physical channel named within a
   configuration session; 0x304E of a device as getCapabilitiesI32EnumVtrAP. */
QZOXKAI_API int32_t get1823(VyrTaskHandle task, LStrHandle* channels, uint32_t attributeID,
                            LStrHandle* channelsToRead, LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t set1823(VyrTaskHandle task, LStrHandle* channels, uint32_t attributeID,
                            LStrHandle* channelsToRead, LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t reset1823(VyrTaskHandle task, LStrHandle* channels, uint32_t attributeID,
                              LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t get1276(VyrTaskHandle task, uint32_t attributeID, LStrHandle* value,
                            LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t get2304(VyrTaskHandle task, LStrHandle* activeProperty, uint32_t attributeID, uint8_t* value,
                            LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t get2307(void* session, LStrHandle* objectName, uint32_t attributeID, uint8_t* value,
                            LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t get2308(void* session, LStrHandle* objectName, uint32_t attributeID, uint8_t* value,
                            LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t get304E(void* session, LStrHandle* activeProperty, uint32_t attributeID, UHandle* value,
                            LStrHandle* extendedErrorInfo);

/* Reads of analog, digital and counter samples as plain numbers
   (readExports.tsv): digital lines as Booleans (one byte, 1 true), digital
   ports as 8-, 16- or 32-bit integers of their lines' bits, the first line
   lowest. `data` is the caller's host numeric array handle, sized here: 2-D
   arrays are laid out [channel][sample], or [channel][line] with every row
   as wide as the widest channel (the rest false). numSampsPerChan -1 reads every sample
   available (a finite task: every sample still to come). A negative
   incomingStatus empties the output and returns 0 with nothing else done;
   each form that takes one has a twin without it (the _130 forms' twins
   unsuffixed, the counter pulse reads' twins _110). The counter pulse reads
   give pairs: frequency and duty cycle, high and low time, high and low ticks;
   an array of them holds each pair's two values side by side (duty cycle
   before frequency, high before low). A null output of a one-sample read is
   refused before anything is read. The error text goes into the caller's
   extendedErrorInfo handle. */
#include "readExports.h"

/* Power reads (powerReads.tsv): the {voltage, current} samples of the task's
   power channels into two outputs of the same shape, voltage and current:
   2-D arrays [channel][sample], 1-D arrays of one sample per channel or of
   one channel's samples, or two values. numSampsPerChan -1 reads every
   sample available. Both arrays are sized to what was read, also when an
   error ended the read after some samples; the 2-D form of i16 gives the
   device's two codes. The error text goes into the caller's
   extendedErrorInfo handle. */
#include "powerReadExports.h"

/* Power waveform reads: for every power channel a voltage and a current
   waveform (of one channel, two waveforms; of every channel, two
   iHostWaveformArray objects of one waveform per channel), with the
   channel's t0 and dt as the waveform attribute mode asks (10140; 10141 also
   the named attributes, given to both), otherwise dt 1.0. */
QZOXKAI_API int32_t VyrPowerReadNChanNSamp1DWfm(VyrTaskHandle task, int32_t numSampsPerChan, double timeout,
                                                void* voltage, void* current, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrPowerRead1ChanNSampWfm(VyrTaskHandle task, int32_t numSampsPerChan, double timeout,
                                              void* voltage, void* current, LStrHandle extendedErrorInfo);

/* Scaled writes of analog samples, digital ports and digital lines
   (writeExports.tsv): timeout seconds for space in the device's buffer (-1
   no limit), autoStart starts a task that does not run once the samples are
   in. `data` is the caller's host numeric array handle ([channel][sample],
   or [channel][line] for the 2-D Boolean form), or the address of one value.
   *numSamplesWritten receives the samples per channel taken; the error text
   goes into the caller's extendedErrorInfo handle. */
#include "writeExports.h"

/* Waveform reads (waveformReads.tsv): numSampsPerChan samples per channel
   (-1: all available) within timeout seconds into one host waveform (an
   iHostWaveform, hWaveform) or into an array of waveforms, one per channel
   (an iHostWaveformArray, waveformArray), of f64 values or of one byte per
   line state. Each waveform receives its channel's t0 and dt when the task's
   waveform attribute mode (read attribute 0x1225) is 10140, also the named
   attributes when it is 10141; otherwise dt is 1.0. */
#include "waveformReadExports.h"

/* Cached-sample reads (cachedSampleReads.tsv): each answers -223842 (the
   task's sample cache cannot be read) with its text in the caller's
   extendedErrorInfo handle; the further arguments are left as they are. */
#include "cachedSampleReadExports.h"

/* Generated attribute accessors (generatedAccessors.tsv): get, set and reset
   of one attribute each, named by the operation and the attribute identifier
   in hexadecimal (get186C reads attribute 0x186C). attributeID must be the
   export's own; activeProperty is traced only. The system-scope getters
   ignore their first argument; the channel-scope accessors (get21E0, get18F5,
   set18F5) take the channels as activeChannels. A string-array value is the
   caller's host string array, replaced whole. */
#include "generatedAccessorExports.h"

#ifdef __cplusplus
}

/* The C++ entry points other components of the driver call. */
namespace nQZOXKAI100 {
/* The library's packed version; the status is not touched. */
QZOXKAI_API uint32_t getCurrentVersion(int32_t& status);
/* The oldest packed version the library is still compatible with. */
QZOXKAI_API uint32_t getOldestCompatibleVersion(int32_t& status);
/* Checks that the caller's range [lower, upper] meets this library's; the
   result goes into the status by the set rule; a failure is also traced. */
QZOXKAI_API void compareVersion(uint32_t upper, uint32_t lower, int32_t& status, const char* component);
}  // namespace nQZOXKAI100

namespace nQZMDBG100 {
class tStatus2;
}
namespace nQZDPAI100 {
template <class tChar>
class iItemAdder;
}

/* Hands the localized term `termId` of the host's language to `adder`;
 * nothing when `status` holds an error. */
QZOXKAI_API void getAuxiliaryTermStringFromZelt(uint32_t termId, nQZDPAI100::iItemAdder<char16_t>& adder,
                                                nQZMDBG100::tStatus2& status);
#endif

#endif
