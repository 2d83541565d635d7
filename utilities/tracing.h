// API-call tracing to the optional tracing tool.
//
// The gate decides whether a call is traced. It is a pointer to the trace-mode
// word (a call is traced while the word is non-zero), which starts at a
// constant 1, an examined flag, and one critical section that guards the
// one-time examination of the tool. The first call that finds the word
// non-zero examines the tool: when it cannot be loaded from this library's
// own directory, the pointer moves to a constant 0 and tracing is off for
// good; a tool of version 2.7 or later hands over its live mode word, which
// then decides call by call; an older one leaves tracing on for good. While
// tracing is off, a call pays one pointer load and one word load.
//
// A traced call, as the export frame runs it:
//
//   tTraceCall trace("VyrCfgSampClkTiming");          // gate and cookie
//   traceTaskNameUnderLock(trace, task);               // "taskName" when not empty
//   trace.params.scalar("rate", rate, kTraceF64);
//   trace.params.enumeration("activeEdge", kAttrActiveEdge, activeEdge);
//   trace.endParams();
//   ... take the task lock, do the work ...
//   trace.results.text("extendedErrorInfoForPeekr", errorText);
//   trace.functionReturn(code);                        // the status, then the end
//
// Every member does nothing when the call is not traced (no cookie), so the
// frame calls them unconditionally; trace.on() says whether to build values
// that only the trace needs. Parameters and results are indexed apart, from 0,
// in the order they are given.
//
// The task's "taskName" needs the framework's task and its lock, which this
// layer does not see: source/qzoxkai/frame/taskNameTrace.h traces it.
#pragma once

#include <atomic>
#include <cstdint>

#include <oxkrt/hostDataTypes.h>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// How the tool prints a traced value.
enum tTraceType : int32_t {
  kTraceU32 = 1,
  kTraceU32Array = 2,
  kTraceI32 = 3,            // also every array dimension size
  kTraceI32Array = 4,
  kTraceU16 = 5,
  kTraceU16Array = 6,
  kTraceI16Array = 8,
  kTraceBool8 = 9,          // a one-byte Boolean (done and late flags, some auto-start flags)
  kTraceU8 = 9,             // a u8, printed as the one-byte Boolean is
  kTraceU8Array = 10,
  kTraceI8Array = 12,
  kTraceReference = 15,     // a 64-bit reference, object pointer or timestamp
  kTraceF64 = 19,
  kTraceF64Array = 20,
  kTraceBool = 21,          // one or four bytes, as the export holds it
  kTraceBoolArray = 22,
  kTraceStatus = 23,        // the function's return
  kTraceAddress = 65,       // the address an output argument holds
  kTraceText = 79,
  kTraceF64Interval = 81,   // waveform intervals and a few scalar arguments
  kTraceU64 = 95,
  kTraceSetAttributeId = 99,   // attribute identifier of a set or reset accessor
  kTraceGetAttributeId = 100,  // attribute identifier of a get accessor; also a unique identifier
  kTraceEnumResult = 101,      // an enumeration value (i32) as a result
  kTraceEnumArray = 102,
  kTraceEnumArgument = 103,    // an attribute identifier and value pair
};

// --- The gate ---

inline constexpr int32_t kTraceModeOn = 1;
inline constexpr int32_t kTraceModeOff = 0;

// Read on every call with acquire ordering; written only inside the
// examination's critical section with release ordering, the pointer first.
extern std::atomic<const int32_t*> gTraceModePointer;
extern std::atomic<uint8_t> gTracingExamined;

// Examines the tool once per process (nothing when `record` holds an error or
// the tool was examined already). Reports nothing into `record`: an absent
// tool only turns tracing off.
void checkTracingOnce(tStatusRecord& record);

// Runs the examination and reads the mode word again.
bool examineTracingAndReadMode();

// Whether tracing is on for this call.
inline bool isTracingOn() {
  const int32_t* mode = gTraceModePointer.load(std::memory_order_acquire);
  // The tool changes its live word while the process runs.
  if (__atomic_load_n(mode, __ATOMIC_RELAXED) == 0) return false;
  if (gTracingExamined.load(std::memory_order_acquire) == 0) return examineTracingAndReadMode();
  return true;
}

// The tool's cookie for a call by its traced name; 0 when the call is not
// traced. Only after isTracingOn() said yes.
uint64_t getTraceCookie(const char* tracedName);

// --- Descriptors ---

// A traced name built from a base, an optional "[%d]" index and an optional
// field suffix (".DeltaX", ".data"), cut to 31 characters as the tool takes
// them: "channels[3]", "waveforms[0].DeltaX".
class tTraceName {
 public:
  explicit tTraceName(const char* base, int32_t index = -1, const char* suffix = nullptr);
  const char* c_str() const { return _text; }
  operator const char*() const { return _text; }

 private:
  char _text[32];
};

// The descriptors of one side of a call: its parameters or its results.
class tTraceDescriptors {
 public:
  // The number given so far (the next index).
  int32_t count() const { return _next; }
  // Whether these are the call's results (else its parameters).
  bool results() const { return _results; }

  // A value of `width` bytes.
  void scalar(const char* name, const void* value, int32_t width, tTraceType type) {
    if (*_cookie) giveScalar(name, value, width, type);
  }
  template <class T>
  void scalar(const char* name, const T& value, tTraceType type) {
    if (*_cookie) giveScalar(name, &value, static_cast<int32_t>(sizeof(T)), type);
  }
  // Text (type 79): `count` bytes; null or empty text is traced as a zero
  // byte of size 0.
  void text(const char* name, const void* bytes, int32_t count) {
    if (*_cookie) giveText(name, bytes, count);
  }
  // A host string: the bytes after its count; a null handle or block, or a
  // negative count, is traced as empty text.
  void text(const char* name, LStrHandle string) {
    if (*_cookie) giveText(name, string);
  }
  // An enumeration argument (type 103): the enumeration's attribute
  // identifier and the value, so that the tool can print the value's name.
  void enumeration(const char* name, uint32_t attributeId, int32_t value) {
    if (*_cookie) giveEnumeration(name, attributeId, value);
  }
  // An array's dimension sizes (type 3): "name.size" for one dimension,
  // "name.size[0]", "name.size[1]", ... for more.
  void arraySizes(const char* name, const int32_t* sizes, int32_t rank) {
    if (*_cookie) giveArraySizes(name, sizes, rank);
  }
  // An array's elements under its own name: at most the first 8 of
  // `count` elements of `width` bytes. An element of several fields side by
  // side (a pair) is traced as `fields` values of `width` bytes each.
  void arrayElements(const char* name, const void* elements, int64_t count, int32_t width,
                     tTraceType type, int32_t fields = 1) {
    if (*_cookie) giveArrayElements(name, elements, count, width, type, fields);
  }
  // A numeric array's elements as the accessors by name and the power-up
  // states trace them: at most the first 8 of `count`, under `name` while
  // there are fewer than 8, under "name.size" from 8 on.
  void arrayElementsSizeNamedWhenFull(const char* name, const void* elements, int64_t count, int32_t width,
                                      tTraceType type) {
    if (*_cookie) giveArrayElementsSizeNamedWhenFull(name, elements, count, width, type);
  }
  // A host numeric array (dimension sizes, then its elements at the next
  // offset that is a multiple of the field size, at most 8): its sizes,
  // then its elements. Nothing when the handle or its block is missing.
  void numericArray(const char* name, UHandle array, int32_t rank, int32_t width, tTraceType type,
                    int32_t fields = 1) {
    if (*_cookie) giveNumericArray(name, array, rank, width, type, fields);
  }
  // A host string array (an i32 count, then one host string handle per
  // element from byte 8): "name.size", then "name[0]" ... for at most the
  // first 5 elements. Nothing when the handle or its block is missing.
  void stringArray(const char* name, UHandle array) {
    if (*_cookie) giveStringArray(name, array);
  }

  // The dimension sizes and the elements of a host numeric array, for the
  // families that trace them apart (or in the other order).
  static const int32_t* hostArraySizes(UHandle array);
  static const void* hostArrayElements(UHandle array, int32_t rank, int32_t width);
  // The number of elements, or some number above 8 when there are more.
  static int64_t hostArrayElementCount(UHandle array, int32_t rank);

 private:
  friend class tTraceCall;
  tTraceDescriptors(const uint64_t* cookie, bool results) : _cookie(cookie), _results(results) {}
  // The work of the members above, once there is a cookie.
  void give(const char* name, const void* value, int32_t elementSize, int32_t size, tTraceType type);
  void giveScalar(const char* name, const void* value, int32_t width, tTraceType type);
  void giveText(const char* name, const void* bytes, int32_t count);
  void giveText(const char* name, LStrHandle string);
  void giveEnumeration(const char* name, uint32_t attributeId, int32_t value);
  void giveArraySizes(const char* name, const int32_t* sizes, int32_t rank);
  void giveArrayElements(const char* name, const void* elements, int64_t count, int32_t width,
                         tTraceType type, int32_t fields);
  void giveNumericArray(const char* name, UHandle array, int32_t rank, int32_t width, tTraceType type,
                        int32_t fields);
  void giveStringArray(const char* name, UHandle array);
  void giveArrayElementsSizeNamedWhenFull(const char* name, const void* elements, int64_t count, int32_t width,
                                          tTraceType type);

  const uint64_t* _cookie;
  int32_t _next = 0;
  bool _results;
};

// One traced call.
class tTraceCall {
 public:
  // Runs the gate and, when tracing is on, gets the cookie for `tracedName`;
  // a null name is a call that is never traced.
  explicit tTraceCall(const char* tracedName) {
    if (tracedName && isTracingOn()) _cookie = getTraceCookie(tracedName);
  }
  tTraceCall(const tTraceCall&) = delete;
  tTraceCall& operator=(const tTraceCall&) = delete;

  bool on() const { return _cookie != 0; }
  uint64_t cookie() const { return _cookie; }

  // Ends the parameters with their count.
  void endParams() {
    if (_cookie) giveEndParams();
  }
  // The function's return (the status, with the success flag for a status
  // >= 0) as the last result, then the end of the results with their count,
  // the function's return included.
  void functionReturn(const int32_t& status) {
    if (_cookie) giveFunctionReturn(status);
  }

  tTraceDescriptors params{&_cookie, false};
  tTraceDescriptors results{&_cookie, true};

 private:
  void giveEndParams();
  void giveFunctionReturn(const int32_t& status);

  uint64_t _cookie = 0;
};

// --- For tests of the library's parts (not exported from the module) ---
namespace tracingTesting {

// Looks for the tool in `directory` instead of this library's own directory
// (null: the own directory again). Only before the examination counts.
void setToolDirectory(const char* directory);
// How often the examination's critical section was entered.
uint64_t criticalSectionEntries();
// Whether the examination found a usable tool.
bool toolBound();

}  // namespace tracingTesting

}  // namespace nQZOXKAI100
