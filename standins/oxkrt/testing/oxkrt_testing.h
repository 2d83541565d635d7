// Test control of the host run-time stand-in: fault injection, the host's
// answers and settings, the host's clean-up actions, and what was called.
// Only tests and example host programs include this.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <oxkrt/hostFunctions.h>
#include <oxkrt/hostWaveform.h>
#include <qzwin32.h>

namespace oxkrtTesting {

// Restores every answer, setting and fault injection to its default, clears
// the call records and the registered clean-up procedures. Live handles,
// paths, refnums and objects stay.
OXKRT_API void reset();

// The handle of this host run-time module, for SetOXKRTModule (a test that
// links a module variant names it as the host this way).
OXKRT_API HMODULE module();

// --- Memory manager ---

// Fails the n-th allocation from now (1 = the next one); 0 turns it off. Every
// DSNewHandle, DSNewHClr, DSNewPClr, DSSetHandleSize and NumericArrayResize
// call counts as one allocation.
OXKRT_API void failAllocation(long n);
// Allocations counted since the start of the process.
OXKRT_API long allocationCount();
// Handles and pointer blocks that are live now (for leak checks).
OXKRT_API long liveHandleCount();
OXKRT_API long livePointerCount();
// The byte size of a live handle; -1 for anything else.
OXKRT_API int64_t handleSize(UHandle handle);
// When on, every DSSetHandleSize and NumericArrayResize that changes a size
// moves the block, so that a caller keeping a stale block pointer is caught.
OXKRT_API void setMoveOnResize(bool on);

// --- Text and version ---

// The language name GetLangStr gives (at most 255 bytes; default "English").
OXKRT_API void setLanguage(const std::string& language);
// The text gOXKRTVersion points to (default "26.1.0"; at most 63 bytes).
OXKRT_API void setVersionText(const std::string& text);

// --- Paths ---

// The application path FAppPath gives (default: the folder of the program).
OXKRT_API void setApplicationPath(const std::string& path);
OXKRT_API long livePathCount();
// Makes the next `count` conversions of a path into text (FPathToDSString,
// FPathToFileSystemDSString), or of text into a path (FStringToPath), fail
// with `code` and leave their output alone (0 counts: convert again).
OXKRT_API void failPathToText(int count, MgErr code = kHostOutOfMemory);
OXKRT_API void failTextToPath(int count, MgErr code = kHostOutOfMemory);

// --- Application settings ---

// Application reference 0 is always known; any other becomes known when one of
// these names it. An unknown reference gets 1424, an absent setting 20.
OXKRT_API void setConfigSetting(TargetAppRef target, const std::string& key, const std::string& value);
OXKRT_API void removeConfigSetting(TargetAppRef target, const std::string& key);
// Makes every read of the key for the reference answer `result` (0 = normal).
OXKRT_API void setConfigSettingResult(TargetAppRef target, const std::string& key, MgErr result);
// The URL TargetURL gives for the reference (default "localhost" for known ones).
OXKRT_API void setTargetURL(TargetAppRef target, const std::string& url);

// --- Refnum sessions ---

// A refnum the host program holds under a name, with no session yet (a task
// refnum named in a program before any task exists). Its cookie is also the
// refObjPtr that registers a session for it; it survives the unregistration
// of its session.
OXKRT_API RefnumCookie newRefnum(const std::string& name);
// The cookie of the refnum registered for a refObjPtr that was not a cookie
// itself; 0 when none.
OXKRT_API RefnumCookie cookieForRefObjPtr(uint64_t refObjPtr);
OXKRT_API long liveRefnumCount();

struct tSessionRegistration {
  std::string function;  // "UDRegisterSesn", "UDRegisterSesnKind" or "UDRegisterSesnKind4"
  std::string name, className, typeName, library;
  void* session;
  int32_t kind;  // 0 for UDRegisterSesn, which takes none
  uint64_t refObjPtr;
  int32_t mode, flags, reserved;
  std::string createProc, createWithContextProc, destroyProc, registerEventProc, unregisterEventProc;
  int32_t result;  // the cookie, or the refusal
};
OXKRT_API std::vector<tSessionRegistration> sessionRegistrations();
// The refObjPtr of every UDUnregisterSesn call, with its result.
struct tSessionUnregistration {
  uint64_t refObjPtr;
  int32_t result;
};
OXKRT_API std::vector<tSessionUnregistration> sessionUnregistrations();
// A negative value makes every registration (or unregistration) refuse with
// it; 0 restores normal answers.
OXKRT_API void setRegistrationResult(int32_t result);
OXKRT_API void setUnregistrationResult(int32_t result);

// The host's refnum clean-up for one refnum: calls the destroy procedure named
// at its registration, found by export in the loaded library that the
// registration's library pattern names, with the session; then the refnum
// loses its session. 0 when the procedure ran (its result in
// *procedureResult); -1 for an unknown refnum or one without a session, 20
// when the library or procedure is not found.
OXKRT_API MgErr runRefnumCleanup(RefnumCookie cookie, int32_t* procedureResult);
// The module name a library pattern stands for (default: "qzoxkaiu.*" is
// "qzoxkai_nr_mbcs.dll"); other patterns name the pattern's stem + ".dll".
OXKRT_API void mapLibraryPattern(const std::string& pattern, const std::string& moduleName);

// --- Clean-up procedures (RTSetCleanupProc) ---

struct tCleanupCall {
  CleanupProcPtr procedure;
  uintptr_t argument;
  int32_t mode;
  MgErr result;
};
OXKRT_API std::vector<tCleanupCall> cleanupCalls();
// A non-zero value makes every registration of a procedure refuse with it.
OXKRT_API void setCleanupRegistrationResult(MgErr result);
// Procedures registered now (one per calling thread and mode).
OXKRT_API long cleanupProcedureCount();
// Runs every registered procedure once on a thread of its own, as the host
// does when the user aborts a program, and waits for it. Returns how many ran;
// *lastResult (may be null) receives the last one's result.
OXKRT_API long runCleanupProcedures(int32_t* lastResult);
// The same on a background thread that first waits until a procedure is
// registered (at most timeoutMs); returns at once. joinCleanupRun waits for it
// and returns how many ran (0 when none was registered in time).
OXKRT_API void runCleanupProceduresWhenRegistered(uint32_t timeoutMs);
OXKRT_API long joinCleanupRun(int32_t* lastResult);

// --- Events and classes (OMEventFired, OMIsUdrClassRegistered,
// OMFlushPendingEvents, OMGetClassPropListIds) ---

struct tObjectManagerCall {
  std::string function;
  void* refnum;            // OMEventFired, OMFlushPendingEvents
  std::string library;     // the class-name / type-library argument ("QZVYR", "Types.udr")
  std::string className;   // the type / class argument ("Task")
  int32_t code;            // the event code, or the kind of the other calls
  // OMEventFired's event data, decoded by event code: 0x3120 (done) an error
  // cluster {Boolean status, i32 code, source text}; 0x3124 and 0x3125 a u32
  // sample count.
  bool hasData;
  uint32_t sampleCount;
  bool errorStatus;
  int32_t errorCode;
  std::string errorSource;
  bool nullData = true;    // OMEventFired: the event data pointer was null (or no pointer to it)
  std::thread::id thread;  // the thread that made the call
};
OXKRT_API std::vector<tObjectManagerCall> objectManagerCalls();
// What OMEventFired answers (default 0: posted); a non-zero result refuses
// every post from then on, which is still recorded.
OXKRT_API void setEventFiredResult(MgErr result);
// Runs `hook` inside each OMEventFired after it is recorded, on the posting
// thread, as a host runs the program's callback of the event (null: none).
OXKRT_API void onEventFired(std::function<void()> hook);
// OMIsUdrClassRegistered's answer (default 1: registered).
OXKRT_API void setClassRegisteredAnswer(int32_t answer);
OXKRT_API void setFlushPendingEventsResult(MgErr result);
// The identifiers OMGetClassPropListIds gives for a class (none set: the
// handle stays as it was).
OXKRT_API void setClassPropertyIds(const std::string& library, const std::string& className,
                                   const std::vector<uint32_t>& ids);

// --- The C interface for host programs (GetCInterfaceFunctionTable) ---

// Whether the host offers its C-interface table (default true).
OXKRT_API void setCInterfaceOffered(bool offered);
// Makes entry 4, 5, 34 or 35 of the table refuse with `result` from now on
// (0 restores it).
OXKRT_API void failCInterfaceEntry(int32_t entry, int32_t result);

// What a fake VI's controls held when it ran: control 10 as a Boolean or a
// text, control 11 as an i32.
struct tFakeVIRun {
  std::string path;
  uint32_t option;
  bool boolean10;
  std::string text10;
  int32_t integer11;
  bool editsBlocked;  // the user-edit block of the caller reference in control 11, as the run began
};
// A VI the host can open at `path`. Its control 10 is a Boolean or a string
// and control 11 an i32; every run is recorded and then calls `action` (may
// be null) on the running thread. A VI whose file name is
// "BlockAllowUserEdits.vit" is the host's blocker: its run sets the user-edit
// block of the caller reference in control 11 to its Boolean control 10.
OXKRT_API void registerFakeVI(const std::string& path, bool booleanControl10,
                              std::function<void(const tFakeVIRun&)> action = nullptr);
OXKRT_API std::vector<tFakeVIRun> fakeVIRuns();
// The user-edit block the blocker set for a caller reference.
OXKRT_API bool userEditsBlocked(int32_t callerReference);
// Thread contexts made by entry 1 and not yet released by entry 2; VIs open
// now; call contexts made by entry 4 and not yet released.
OXKRT_API long liveCInterfaceContexts();
OXKRT_API long openFakeVICount();
OXKRT_API long liveCallContexts();

// --- Variants and class instances ---

OXKRT_API long liveVariantCount();
// The host's disposal of a variant (null and unknown ones are ignored).
OXKRT_API void disposeVariant(OxkVariant variant);
// Live waveforms and arrays of waveforms, those inside arrays included.
OXKRT_API long liveClassInstanceCount();
// The class code of a live waveform or array (kHostClass...); 0 otherwise.
OXKRT_API int32_t classInstanceCode(void* instance);
// Makes the host's GetOXKClassInstanceClass answer `classCode` for an object
// the test made itself (a waveform of its own); 0 forgets it.
OXKRT_API void knowForeignInstance(const void* instance, int32_t classCode);
// The host program's disposal of an instance: drops one reference, as
// release does (null and unknown ones are ignored).
OXKRT_API void disposeClassInstance(void* instance);

// --- Host waveforms and arrays of waveforms (CreateOXKClassInstance) ---

// Every operation of the two interfaces, and CreateOXKClassInstance itself.
enum class tWaveformOperation {
  createInstance,
  getWaveformType, retain, release, resizeY, getT0, setT0, getDt, setDt, getSampleCount,
  setTextAttribute, getTextAttribute, setIntegerAttributeB, getIntegerAttributeB, setF64Attribute,
  getF64Attribute, setIntegerAttributeA, getIntegerAttributeA, resizeDigitalData, acquireRecord,
  releaseRecord,
  arrayGetWaveformType, arrayRetain, arrayRelease, getCount, getElement, setElement, resizeArray,
};

// Makes the n-th call of the operation from now (1 = the next one; calls on
// any object count) answer `code`; 0 turns it off. A negative code fails the
// call: it does nothing else (CreateOXKClassInstance gives null). A positive
// code is a warning: the call does its work and answers the warning when the
// work succeeds.
OXKRT_API void failWaveformOperation(tWaveformOperation operation, long n,
                                     MgErr code = kHostWaveformInjectedFailure);
// The same by the count of the calls of every operation but those that give
// back (release, releaseRecord, arrayRelease), and that count.
OXKRT_API void failWaveformCall(long n, MgErr code = kHostWaveformInjectedFailure);
OXKRT_API long waveformCallCount();

// One call of an operation, its arguments decoded: values (the count, access,
// index, type code, samples and lines, in argument order, or an integer
// attribute's value), number (an f64 attribute or dt), name and text.
struct tWaveformCall {
  tWaveformOperation operation;
  const void* object;  // the waveform or array called (null for createInstance)
  int64_t values[3];
  double number;
  std::string name, text;
  MgErr result;
};
OXKRT_API std::vector<tWaveformCall> waveformCalls();

using tWaveformAttribute = std::variant<std::string, double, int32_t, uint32_t>;

struct tWaveformContent {
  int32_t classCode;
  uint32_t typeCode;
  long references;
  tHostTimestamp t0;
  double dt;
  int32_t samples;
  uint32_t lines;                // digital: lines per sample
  std::vector<double> values;    // analog
  std::vector<uint8_t> states;   // digital, [sample][line]
  std::map<std::string, tWaveformAttribute> attributes;  // A kind as int32_t, B kind as uint32_t
  uint32_t recordAccess;         // the access of the record that is out; 0 when none
};
// False, and *content untouched, for anything but a live waveform.
OXKRT_API bool waveformContent(const void* waveform, tWaveformContent* content);

struct tWaveformArrayContent {
  int32_t classCode;
  uint32_t typeCode;
  long references;
  std::vector<iHostWaveform*> elements;
};
OXKRT_API bool waveformArrayContent(const void* array, tWaveformArrayContent* content);

// Test data into a live waveform without going through its operations (no
// failure, no call record): the values, dt and t0. False when the waveform is
// not live, is of the other type or has a record out.
OXKRT_API bool setAnalogWaveform(void* waveform, const std::vector<double>& values, double dt = 1.0,
                                 tHostTimestamp t0 = {});
OXKRT_API bool setDigitalWaveform(void* waveform, uint32_t lines, const std::vector<uint8_t>& states,
                                  double dt = 1.0, tHostTimestamp t0 = {});

// The host's time in seconds, in long double.
inline long double secondsOf(const tHostTimestamp& t) {
  return static_cast<long double>(t.seconds) + static_cast<long double>(t.fraction) * 0x1p-64L;
}

}  // namespace oxkrtTesting
