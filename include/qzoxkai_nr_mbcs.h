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
   expiration states of their outputs are among the generated exports. */
QZOXKAI_API int32_t VyrWatchdogControl(VyrTaskHandle task, uint32_t watchdogAction, LStrHandle* errorText);
QZOXKAI_API int32_t VyrWatchdogControl1620(VyrTaskHandle task, uint32_t watchdogAction, int32_t incomingStatus,
                                           LStrHandle* errorText);

/* Storage sessions: a configuration store opened by URL ("127.0.0.1:INIFILESTORAGE=<path>",
   a path, or "" for the default store) and held as a session token; a writer
   opened on a session and held as a writer token. A failed open leaves
   0xCCFFFFFF (session) or 0xCCCCFFFF (writer) in the token when no token
   could be issued; unknown tokens give -50020. Releasing a session leaves
   its writers' tokens live; a writer released unsaved discards its edits. */
QZOXKAI_API int32_t VyrStorage_getSession(LStrHandle url, uint32_t* sessionToken, LStrHandle* errorText);
QZOXKAI_API int32_t VyrStorage_releaseSession(uint32_t sessionToken, LStrHandle* errorText);
QZOXKAI_API int32_t VyrStorage_getSessionWriter(uint32_t sessionToken, uint32_t* writerToken, LStrHandle* errorText);
QZOXKAI_API int32_t VyrStorage_releaseSessionWriter(uint32_t writerToken, LStrHandle* errorText);
// Configuration-interface sessions: an editor's in-memory copy of the store
// at `url` (a NUL-terminated text of the system code page; null: ""),
// saved into it per object or whole, or reverted; neither the opening nor
// the release writes error text. The exports on an open session are rows
// of codegen/storageSessionExports.tsv.
QZOXKAI_API int32_t VyrStorage_getConfigUISession(const char* url, uint32_t options, uint32_t* sessionToken);
QZOXKAI_API int32_t VyrStorage_releaseConfigUISession(uint32_t sessionToken);
// Returns once the device (its GUID text) saved in the store at `url` has
// loaded as a configured device, after `timeout` ms with the timeout error.
QZOXKAI_API int32_t VyrStorage_waitForDeviceToLoad(LStrHandle url, LStrHandle deviceGuid, uint32_t timeout,
                                                   LStrHandle* errorText);
QZOXKAI_API int32_t VyrStorage_getConfigUIInMemoryStorageWriterToken(uint32_t sessionToken, uint32_t* writerToken,
                                                                    LStrHandle* errorText);
QZOXKAI_API int32_t VyrStorage_getConfigUISourceStorageSessionToken(uint32_t sessionToken, uint32_t* storageToken,
                                                                   LStrHandle* errorText);
/* Hardware invoke: BROV chassis and modules added to and deleted from the
   default store by name, each saved at once. Every text is the caller's
   handle variable, trimmed of blanks (a null pointer or handle: empty). */
QZOXKAI_API int32_t VyrHardwareInvokeAddBROVChassis(LStrHandle* chassisName, LStrHandle* productName,
                                                    uint32_t chassisNumber, LStrHandle* communicatingDevice,
                                                    int32_t communicationMode, LStrHandle* errorText);
QZOXKAI_API int32_t VyrHardwareInvokeDeleteBROVChassis(LStrHandle* chassisName, LStrHandle* errorText);
QZOXKAI_API int32_t VyrHardwareInvokeAddBROVModule(LStrHandle* chassisName, LStrHandle* moduleName, uint32_t slot,
                                                   LStrHandle* productName, LStrHandle* digitizingDevice,
                                                   int32_t digitizationMode, LStrHandle* connectedDevice,
                                                   LStrHandle* errorText);
QZOXKAI_API int32_t VyrHardwareInvokeDeleteBROVModule(LStrHandle* chassisName, uint32_t slot, LStrHandle* errorText);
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
   task refuses) and the cold-junction source and channel of thermocouple
   channels (an empty activeChannel: all of them). */
QZOXKAI_API int32_t VyrRollbackFailedChannelCreations(VyrTaskHandle task, LStrHandle channelNames,
                                                      LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrSetCJCParameters(VyrTaskHandle task, LStrHandle activeChannel, int32_t cjcSource,
                                        LStrHandle cjcChannel, LStrHandle extendedErrorInfo);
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
/* The TEDS configuration of physical channels: a channel's TEDS from a file
   (a path of "/" takes it from the sensor), directly or on a hardware
   configuration a handle names; a sensor written from a file or a byte
   array; sensors scanned into the configuration; a channel's TEDS cleared;
   whether a channel has one and its template; unsaved changes reverted or
   saved. Names are trimmed, paths white-space filtered. */
QZOXKAI_API int32_t VyrConfigureTeds(LStrHandle physicalChannel, LStrHandle filePath, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrConfigureRemoteTeds(uint32_t mhwConfiguration, LStrHandle physicalChannel,
                                           LStrHandle filePath, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrWriteToTedsFromFile(LStrHandle physicalChannel, LStrHandle filePath,
                                           uint32_t basicTEDSOptions, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrWriteToTedsFromArray(LStrHandle physicalChannel, UHandle bitstream, uint32_t basicTEDSOptions,
                                            LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrScanForHardwareTeds(LStrHandle system, LStrHandle device, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrClearTeds(LStrHandle physicalChannel, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrClearRemoteTeds(LStrHandle system, LStrHandle physicalChannel, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrIsTedsConfigured(LStrHandle hostname, LStrHandle physicalChannel, uint32_t* isTedsConfigured,
                                        uint32_t* templateID, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrRevertTedsChanges(LStrHandle device, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrSaveTeds(LStrHandle hostname, LStrHandle physicalChannel, LStrHandle extendedErrorInfo);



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



/* Power waveform reads: for every power channel a voltage and a current
   waveform (of one channel, two waveforms; of every channel, two
   iHostWaveformArray objects of one waveform per channel), with the
   channel's t0 and dt as the waveform attribute mode asks (10140; 10141 also
   the named attributes, given to both), otherwise dt 1.0. */
QZOXKAI_API int32_t VyrPowerReadNChanNSamp1DWfm(VyrTaskHandle task, int32_t numSampsPerChan, double timeout,
                                                void* voltage, void* current, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrPowerRead1ChanNSampWfm(VyrTaskHandle task, int32_t numSampsPerChan, double timeout,
                                              void* voltage, void* current, LStrHandle extendedErrorInfo);





/* Power-up states of digital lines: a state and a pull selection per line,
   given as parallel arrays of channels and values, and a logic family per
   device. The error text arrives by address. */
QZOXKAI_API int32_t VyrSetPowerUpStatesDigital(LStrHandle* deviceID, LStrArrayHandle* channels, UHandle* values,
                                               LStrHandle* errorText);
QZOXKAI_API int32_t VyrGetPowerUpStatesDigital(LStrHandle* deviceID, LStrArrayHandle* channels, UHandle* values,
                                               LStrHandle* errorText);
QZOXKAI_API int32_t VyrSetRemotePowerUpStatesDigital(LStrHandle targetMachine, LStrHandle* deviceID,
                                                     LStrArrayHandle* channels, UHandle* values,
                                                     LStrHandle* errorText);
QZOXKAI_API int32_t VyrGetRemotePowerUpStatesDigital(LStrHandle targetMachine, LStrHandle* deviceID,
                                                     LStrArrayHandle* channels, UHandle* values,
                                                     LStrHandle* errorText);
QZOXKAI_API int32_t VyrSetPowerUpStatesDigitalPullUpPullDown(LStrHandle targetMachine, LStrHandle* deviceID,
                                                             LStrArrayHandle* channels, UHandle* values,
                                                             LStrHandle* errorText);
QZOXKAI_API int32_t VyrGetPowerUpStatesDigitalPullUpPullDown(LStrHandle targetMachine, LStrHandle* deviceID,
                                                             LStrArrayHandle* channels, UHandle* values,
                                                             LStrHandle* errorText);
QZOXKAI_API int32_t VyrSetPowerUpStatesDigitalLogicFamily(LStrHandle* targetMachine, LStrHandle* deviceID,
                                                          int32_t logicFamily, LStrHandle* errorText);
QZOXKAI_API int32_t VyrGetPowerUpStatesDigitalLogicFamily(LStrHandle* targetMachine, LStrHandle* deviceID,
                                                          int32_t* logicFamily, LStrHandle* errorText);

/* Power-up states of analog outputs: a value per output, voltage and current
   outputs apart, or a value and an output type per output. */
QZOXKAI_API int32_t VyrSetPowerUpStatesStaticAO(LStrHandle targetMachine, LStrHandle deviceID,
                                                LStrArrayHandle* voltageChannels, UHandle* voltageValues,
                                                LStrArrayHandle* currentChannels, UHandle* currentValues,
                                                LStrHandle errorText);
QZOXKAI_API int32_t VyrGetPowerUpStatesStaticAO(LStrHandle targetMachine, LStrHandle deviceID,
                                                LStrArrayHandle* voltageChannels, UHandle* voltageValues,
                                                LStrArrayHandle* currentChannels, UHandle* currentValues,
                                                LStrHandle errorText);
QZOXKAI_API int32_t VyrSetSubsetPowerUpStatesWithOutputTypeStaticAO(LStrHandle targetMachine,
                                                                    LStrArrayHandle* channels, UHandle* values,
                                                                    UHandle* types, LStrHandle errorText);
QZOXKAI_API int32_t VyrGetSubsetPowerUpStatesWithOutputTypeStaticAO(LStrHandle targetMachine,
                                                                    LStrHandle physChanString,
                                                                    LStrArrayHandle* names, UHandle* values,
                                                                    UHandle* types, LStrHandle errorText);
QZOXKAI_API int32_t VyrSetAnalogPowerUpStatesWithOutputType(LStrHandle targetMachine, LStrArrayHandle* channels,
                                                            UHandle* types, UHandle* values, LStrHandle errorText);
QZOXKAI_API int32_t VyrGetAnalogPowerUpStatesWithOutputType(LStrHandle targetMachine, LStrHandle physChanString,
                                                            LStrArrayHandle* names, UHandle* types, UHandle* values,
                                                            LStrHandle errorText);

/* Chassis synchronisation connections: added and removed as a string array;
   configured automatically, or the configured ones without a cable found, by
   a blocking scan of the chassis and ports a text names, which the host's
   abort of the calling program ends. */
QZOXKAI_API int32_t VyrAddJVAKSyncConnections(LStrArrayHandle* connections, LStrHandle errorText);
QZOXKAI_API int32_t VyrRemoveJVAKSyncConnections(LStrArrayHandle* connections, LStrHandle errorText);
QZOXKAI_API int32_t VyrAutoConfigureJVAKSyncConnections(LStrHandle chassisDevicesPorts, double timeout,
                                                        LStrArrayHandle* configuredConnectionsOut,
                                                        LStrHandle errorText);
QZOXKAI_API int32_t VyrAreConfiguredJVAKSyncConnectionsDisconnected(LStrHandle chassisDevicesPorts, double timeout,
                                                                    uint8_t* disconnectedPortsExistOut,
                                                                    LStrArrayHandle* disconnectedPortsOut,
                                                                    LStrHandle errorText);

/* Calibration of a device: self-calibration, the external-calibration
   sessions opened with the device's password (calHandle names one; its
   steps are in calibrationExports.h), the restore of the last external
   constants, the password's change and whether the device can be calibrated.
   extendedErrorInfo is the caller's handle (null: no text). Passwords are
   never traced. */
QZOXKAI_API int32_t VyrSelfCalibrate(LStrHandle deviceID, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrInitExtCal(LStrHandle deviceID, LStrHandle password, uint32_t* calHandle,
                                  LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrCloseExtCal(uint32_t calHandle, uint32_t calAction, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrCloseExtCal1620(uint32_t calHandle, uint32_t calAction, int32_t incomingStatus,
                                       LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrRestoreLastExternCalConst(LStrHandle deviceID, LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrChangeExtCalPassword(LStrHandle deviceID, LStrHandle password, LStrHandle newPassword,
                                            LStrHandle extendedErrorInfo);
QZOXKAI_API int32_t VyrGetCalSupported(LStrHandle deviceID, uint8_t* calSupportedValue, LStrHandle extendedErrorInfo);
/* The analog-input adjustment of the dynamic-signal line without shorted
   inputs: VyrAdjustKLBAICal1_11 with inputsShorted 0. */
QZOXKAI_API int32_t VyrAdjustKLBAICal(uint32_t calHandle, double referenceVoltage, LStrHandle extendedErrorInfo);
/* The dates of a device's last self- and external calibration (16 bytes,
   four u32 words) and the temperature of its last external one, by the
   device's name in the caller's configuration session. */
QZOXKAI_API int32_t get1862(void* session, LStrHandle* objectName, uint32_t attributeID, uint32_t* value,
                            LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t get1865(void* session, LStrHandle* objectName, uint32_t attributeID, uint32_t* value,
                            LStrHandle* extendedErrorInfo);
QZOXKAI_API int32_t set1867(void* session, LStrHandle* objectName, uint32_t attributeID, double* value,
                            LStrHandle* extendedErrorInfo);

/* Device services outside any task; each takes the caller's error-text
   handle itself, last. Routes between terminals ("/Dev1/PFI0"), names
   trimmed at both ends; modifySignal 0 as it is, 1 inverted. */
QZOXKAI_API int32_t VyrConnectTerminals(LStrHandle sourceTerminal, LStrHandle destinationTerminal,
                                        uint32_t modifySignal, LStrHandle errorText);
QZOXKAI_API int32_t VyrDisconnectTerminals(LStrHandle sourceTerminal, LStrHandle destinationTerminal,
                                           LStrHandle errorText);
QZOXKAI_API int32_t VyrTristateOutputTerminal(LStrHandle outputTerminal, LStrHandle errorText);
/* Switches: the path between two channels, and relay positions (10437 open,
   10438 closed) and closure counts, of one relay or a list (the other switch
   operations are rows of codegen/switchOperations.tsv). */
QZOXKAI_API int32_t VyrSwitchFindPath(LStrHandle switchChannel1, LStrHandle switchChannel2, LStrHandle desiredPath,
                                      int32_t* pathStatus, LStrHandle errorText);
QZOXKAI_API int32_t VyrSwitchGetSingleRelayPosition(LStrHandle relay, int32_t* relayPosition, LStrHandle errorText);
QZOXKAI_API int32_t VyrSwitchGetSingleRelayCount(LStrHandle relay, uint32_t* count, LStrHandle errorText);
QZOXKAI_API int32_t VyrSwitchGetMultipleRelayPositions(LStrHandle relays, UHandle positions, LStrHandle errorText);
QZOXKAI_API int32_t VyrSwitchGetMultipleRelayCounts(LStrHandle relays, UHandle counts, LStrHandle errorText);
/* Meta-routing sessions, never traced: a route described by attributes and
   made by its commit. */
QZOXKAI_API int32_t VyrmetaRoutingOpen(uint32_t* session, LStrHandle errorText);
QZOXKAI_API int32_t VyrmetaRoutingGetU32Attribute(uint32_t session, uint32_t attribute, uint32_t* value,
                                                  LStrHandle errorText);
QZOXKAI_API int32_t VyrmetaRoutingSetU32Attribute(uint32_t session, uint32_t attribute, uint32_t value,
                                                  LStrHandle errorText);
QZOXKAI_API int32_t VyrmetaRoutingGetStringAttribute(uint32_t session, uint32_t attribute, LStrHandle value,
                                                     LStrHandle errorText);
QZOXKAI_API int32_t VyrmetaRoutingSetStringAttribute(uint32_t session, uint32_t attribute, LStrHandle value,
                                                     LStrHandle errorText);
QZOXKAI_API int32_t VyrmetaRoutingClose(uint32_t session, LStrHandle errorText);
/* Network devices, names white-space filtered: an add (the device's name,
   given or the driver's, into deviceNameOut), delete, reserve, unreserve. */
QZOXKAI_API int32_t VyrAddNetworkDevice(LStrHandle ipAddressOrHostname, uint8_t attemptReservation,
                                        LStrHandle deviceName, double timeout, LStrHandle* deviceNameOut,
                                        LStrHandle errorText);
QZOXKAI_API int32_t VyrDeleteNetworkDevice(LStrHandle deviceName, LStrHandle errorText);
QZOXKAI_API int32_t VyrReserveNetworkDevice(LStrHandle deviceName, uint8_t overrideReservation, LStrHandle errorText);
QZOXKAI_API int32_t VyrUnreserveNetworkDevice(LStrHandle deviceName, LStrHandle errorText);
/* Filter preferences: per filter kind a filter value and a list of names
   that the framework keeps; the attributes of a host property class that a
   value shows, as the host's property identifiers in the host's order; the
   configured devices. Each old form is its 120 form with filter kind 0.
   Never traced, no error text: the status code alone. */
QZOXKAI_API int32_t VyrexGetFilteredIDs(LStrHandle* className, uint32_t* filterValue, UHandle* identifiers);
QZOXKAI_API int32_t VyrexGetFilteredIDs120(LStrHandle* className, uint32_t* filterValue, UHandle* identifiers,
                                           uint32_t filterKind);
QZOXKAI_API int32_t VyrexGetConfDevices(LStrArrayHandle* names);
QZOXKAI_API int32_t VyrexGetConfDevices120(uint32_t filterKind, LStrArrayHandle* names);
QZOXKAI_API int32_t VyrexSetFilterPref(uint32_t filterValue, LStrArrayHandle names);
QZOXKAI_API int32_t VyrexSetFilterPref120(uint32_t filterKind, uint32_t filterValue, LStrArrayHandle names);
QZOXKAI_API int32_t VyrexGetFilterPref(uint32_t* filterValue, LStrArrayHandle* names);
QZOXKAI_API int32_t VyrexGetFilterPref120(uint32_t filterKind, uint32_t* filterValue, LStrArrayHandle* names);

/* The host editor's I/O controls: the names a control lists (0 produced, 1
   unchanged, 7 failed), the names and fields by filter, a control's GUID,
   its right-click menu items and their handling, whether its target is this
   machine, and the host the configuration assistant targets. */
QZOXKAI_API int32_t GetIOControlNames(uint32_t applicationReference, ConstPStr controlType, UHandle* names,
                                      UHandle* items, OxkVariant* control, int32_t force);
QZOXKAI_API int32_t GetVyrexIOControlNames(LStrHandle* controlType, LStrHandle* storageURL, uint32_t projectFilter,
                                           uint32_t classBitField, LStrHandle* device, LStrArrayHandle* names,
                                           UHandle* identifiers, UHandle* flags, UHandle* groups,
                                           LStrHandle* errorText);
QZOXKAI_API int32_t GetVyrexIOControlGUID(LStrHandle* name, LStrHandle* controlType, LStrHandle* storageURL,
                                          LStrHandle* guid, LStrHandle* errorText);
QZOXKAI_API int32_t GetIOControlRtClickMenuItems(uint32_t applicationReference, uint32_t unused,
                                                 ConstPStr controlType, OxkVariant* control, LStrHandle* text,
                                                 int32_t flags, UHandle* items);
QZOXKAI_API uint32_t HandleIOControlMenuItem(uint32_t applicationReference, uint32_t callerReference,
                                             ConstPStr controlType, OxkVariant* control, LStrHandle* text,
                                             int32_t itemId, int32_t unused);
QZOXKAI_API uint32_t GetInfo(uint32_t applicationReference, void* unused2, void* unused3, void* unused4,
                             int32_t selector);
QZOXKAI_API int32_t VyrGetTargetHostnameForAssistant(LStrHandle* storageURL, LStrHandle* hostName,
                                                     LStrHandle* errorText);

/* Device-class data of a store, never traced: classes by product number and
   type, a class's product display names (first, second) with their class
   IDs, the plug-in devices and the chassis-family modules that can be
   simulated, a base class's sub-classes (the class attributes are rows of
   codegen/deviceClassAttributes.tsv). Class IDs are 36 lowercase
   characters without braces; the caller's error-text handle comes last. */
QZOXKAI_API int32_t VyrSDC_getClassIDFromProductNumber(LStrHandle storeURL, uint32_t productNumber, uint32_t* found,
                                                       LStrHandle classID, LStrHandle errorText);
QZOXKAI_API int32_t VyrSDC_getClassIDsFromProductType(LStrHandle storeURL, LStrHandle productType,
                                                      LStrArrayHandle* classIDs, LStrHandle errorText);
QZOXKAI_API int32_t VyrSDC_getProductDisplayNamesFromClassID(LStrHandle storeURL, LStrHandle classID,
                                                             LStrArrayHandle* firstNames, LStrArrayHandle* secondNames,
                                                             LStrArrayHandle* classIDs, LStrHandle errorText);
QZOXKAI_API int32_t VyrSDC_getPluginDevicesSupportingSimulation(LStrHandle storeURL, LStrArrayHandle* firstNames,
                                                                LStrArrayHandle* secondNames,
                                                                LStrArrayHandle* classIDs, LStrHandle errorText);
QZOXKAI_API int32_t VyrSDC_getjVAKModulesSupportingSimulation(LStrHandle storeURL, LStrHandle familyClassID,
                                                              LStrArrayHandle* sortedNames, LStrArrayHandle* names,
                                                              LStrArrayHandle* classIDs, LStrHandle errorText);
QZOXKAI_API int32_t VyrSDC_getSubClassGUIDsFromBaseClass(LStrHandle storeURL, LStrHandle baseClassID,
                                                         LStrArrayHandle* subClassIDs, LStrHandle errorText);

/* The store's lists, as one text each (names joined by ", "): the saved
   tasks and global channels (the filter is traced only), the configured
   devices, their canonical terminals with each terminal's device beside it,
   and the global channels in case-insensitive order with each one's device
   beside it. The status code alone reports the outcome; the first three are
   traced. */
QZOXKAI_API int32_t VyrGetTaskNames(LStrHandle* taskNames);
QZOXKAI_API int32_t VyrGetChannelNames(LStrHandle* channelNames, uint32_t filter);
QZOXKAI_API int32_t VyrGetTerminalInfos(LStrHandle* terminalNames, LStrHandle* deviceNames);
QZOXKAI_API int32_t VyrGetDeviceInfos(LStrHandle* deviceNames);
QZOXKAI_API int32_t VyrGetChannelInfos(LStrHandle* channelNames, LStrHandle* deviceNames);

/* A GUID as the host holds it: 16 bytes, the first three fields little-endian. */
typedef struct VyrGUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
} VyrGUID;

/* Name controls, never traced: query lists over the default store's tasks,
   global channels or scales (a handle the framework makes when *query is
   null and checks at every call; *isCurrent is the framework's answer even
   with an error), the objects they hold by index, a global channel's type,
   and a device's terminals (with error text). The fixed control GUIDs, the
   GUIDs by name and the task and global-channel name lists are rows of
   codegen/nameControls.tsv. */
QZOXKAI_API int32_t VyrexIsCurrentQuery(int32_t storageClass, int32_t sorted, void** query, uint32_t* isCurrent);
QZOXKAI_API int32_t VyrexGetInfoObjectI32(void* query, int32_t index, uint32_t info, int32_t* value);
QZOXKAI_API int32_t VyrexGetInfoObjectGUID(void* query, int32_t index, uint32_t info, VyrGUID* guid);
QZOXKAI_API int32_t VyrexGetInfoObjectStr(void* query, int32_t index, uint32_t info, LStrHandle* text);
QZOXKAI_API int32_t VyrexDestroyQuery(void* query);
QZOXKAI_API int32_t VyrexGetChannelType(LStrHandle* name, int32_t* type);
QZOXKAI_API int32_t VyrexGetTerminals(LStrHandle* device, LStrHandle* filter, uint32_t first, uint32_t second,
                                      LStrArrayHandle* names, LStrHandle* errorText);

/* The exports of the tables, each group under what it is: generated from
   the tables of codegen/ by their writers. */
#include "generatedExports.h"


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

/* The I/O-control entry points behind GetIOControlNames,
   GetIOControlRtClickMenuItems and HandleIOControlMenuItem, on wide texts and
   the caller's status. */
namespace nQZOXKAI100 {
QZOXKAI_API int32_t GetIOCtrlNames(uint32_t applicationReference, const char16_t* controlType,
                                   const char16_t* storageURL, UHandle* names, UHandle* items, OxkVariant* control,
                                   int32_t force, void* unused, nQZMDBG100::tStatus2& status);
QZOXKAI_API void GetRtClickMenuItems(uint32_t applicationReference, uint32_t unused, const char16_t* controlType,
                                     OxkVariant* control, const char16_t* text, int32_t flags, UHandle* items,
                                     nQZMDBG100::tStatus2& status);
QZOXKAI_API uint32_t HandleIOCtrlMenuItem(uint32_t applicationReference, uint32_t callerReference,
                                          const char16_t* controlType, OxkVariant* control, const char16_t* text,
                                          int32_t itemId, int32_t unused, nQZMDBG100::tStatus2& status);
}  // namespace nQZOXKAI100
#endif

#endif
