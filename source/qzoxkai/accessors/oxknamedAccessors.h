// The accessors of objects by name: one export per attribute and operation
// (get231E, set1861), each a row of a codegen/namedAccessors*.tsv table that
// names its attribute, its traced names, its value family and the line L of
// its checks. Every export runs the frame's named-object kind (oxkframe.h,
// kNamedObjectExportForm) in this order:
//   1. traced parameters: the object's name under the row's object label
//      ("activeDevice"), "attributeID" (type 100 on get, 99 on set), and on
//      set the value under its label (a scalar only when its pointer is not
//      null; a text always, empty for a null pointer);
//   2. a status and its watcher for the caller's error text;
//   3. a scalar getter presets its value (0, 0.0, -1, the byte 0); then the
//      checks: a null value pointer kErrorNullOutput at L, an identifier
//      other than the row's kErrorAttributeClassMismatch at L + 4; either
//      ends the call with nothing converted, the framework not called and
//      the outputs as the caller left them (but for the preset). A text,
//      list or array getter whose row says so (kNullOutputAfterCall) lets a
//      null output through the checks: the framework is called into a
//      local that is dropped, and its error, else kErrorNullOutput at L, is
//      the result. Nothing is ever read or written through a null pointer;
//   4. the name: the host's text, white-space filtered and qualified with
//      the caller's session by the frame (readSessionQualifiedName): a
//      session pointer that names no session is the framework's
//      kErrorInvalidSession, and the outputs are reset as after a failure;
//   5. the framework's entry point of the export's name, once, with the
//      family's value; then the family turns it into the host's: after an
//      error a string output is the empty text, a string array has no
//      elements, a numeric array a count of 0 in its old block; a warning is
//      converted as success and returned without text;
//   6. traced results: the value under its label (arrays only when pointer,
//      handle and block exist: the count under "label.size", up to 5 texts
//      as "label[k]" cut to 31 characters, or up to 8 numeric elements under
//      the row's naming, enumeration arrays elements first), the error text
//      and the status.
// A setter reads its value as the row passes it: a scalar by value (a copy
// read at the call) or by constant reference (the caller's own variable; a
// Boolean a local 0 or 1); a text as a name is read and either filtered as
// a name (tSetString) or only trimmed at its ends (tSetText: a description
// or units are text, "0,5 V" stays as it is); an f64 list from the host
// array (a null handle or block the empty list, a negative count
// kErrorOutOfMemory from the conversion), traced as the count and up to 8
// elements.
// The errors name the component and the source oxkgeneratedAttributes
// (nGenerated::raiseAt); the framework's arrive as it gave them.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include <qzoxkai_nr_mbcs.h>
#include <qzpal/tVector.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/channelStrings.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/accessors/oxkgeneratedAccessors.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace nQZOXKAI100::nNamed {

using nQZMSAI100::tWideString;
template <class T>
using tList = nQZPAL100::tVector<T>;

// What a numeric array's elements are traced under at 8 or more elements.
enum tArrayNaming : uint8_t { kElementsByLabel, kElementsBySizeName };

// How a text, list or array getter takes a null output: refused by the
// checks, before the framework is asked, or after the framework's call.
enum tNullOutput : uint8_t { kNullOutputRefused, kNullOutputAfterCall };

// What a row gives the frame.
struct tRow {
  const char* cookie;  // the traced call name: the operation and the property
  const char* object;  // the label the object's name is traced under
  const char* label;   // the value's
  uint32_t identifier;
  uint32_t line;       // L
  tArrayNaming naming;
  tNullOutput nullOutput = kNullOutputRefused;
  const char* source = kAccessorSource;  // what the frame's own raises name
};

// The line of the identifier check after the row's L.
inline constexpr uint32_t kIdentifierLineOffset = 4;

// --- The value families ---
//
// Each gives the pointer the export takes (tValue), the framework's entry
// point (tEntry), whether it is a get and a scalar get (presets, then the
// frame's checks), `call` (the entry point with the family's framework
// value, then the host's value from it), `notFound` (the outputs after a
// failure before the call) and `trace` (the value under the row's label).

template <class T, tTraceType Trace, int Preset>
struct tGetScalar {
  using tValue = T*;
  using tEntry = void (*)(const tWideString&, T&, tStatus2&);
  static constexpr bool kGet = true, kScalar = true;
  static void preset(T& value) { value = T(Preset); }
  static void call(tEntry entry, const tWideString& name, T& value, tStatus2& status) { entry(name, value, status); }
  static void notFound(tValue) {}
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) {
    if (value) d.scalar(row.label, *value, Trace);
  }
};
using tGetU32 = tGetScalar<uint32_t, kTraceU32, 0>;
using tGetF64 = tGetScalar<double, kTraceF64, 0>;
using tGetEnum = tGetScalar<int32_t, kTraceEnumResult, -1>;

// A host Boolean byte from the framework's u32: 1 for any non-zero value,
// also after a failed call.
struct tGetBool {
  using tValue = uint8_t*;
  using tEntry = void (*)(const tWideString&, uint32_t&, tStatus2&);
  static constexpr bool kGet = true, kScalar = true;
  static void preset(uint8_t& value) { value = 0; }
  static void call(tEntry entry, const tWideString& name, uint8_t& value, tStatus2& status) {
    uint32_t framework = 0;
    entry(name, framework, status);
    value = framework != 0 ? 1 : 0;
  }
  static void notFound(tValue) {}
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) {
    if (value) d.scalar(row.label, *value, kTraceBool);
  }
};

// The caller's host string; the empty text after a failure.
struct tGetString {
  using tValue = LStrHandle*;
  using tEntry = void (*)(const tWideString&, tWideString&, tStatus2&);
  static constexpr bool kGet = true, kScalar = false;
  static void call(tEntry entry, const tWideString& name, LStrHandle& value, tStatus2& status);
  static void notFound(tValue value);
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) { d.text(row.label, value ? *value : nullptr); }
};

// The caller's host string array, replaced whole; none after a failure.
struct tGetStringArray {
  using tValue = LStrArrayHandle*;
  using tEntry = void (*)(const tWideString&, tList<tWideString>&, tStatus2&);
  static constexpr bool kGet = true, kScalar = false;
  static void call(tEntry entry, const tWideString& name, LStrArrayHandle& value, tStatus2& status);
  static void notFound(tValue value);
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) {
    if (value) d.stringArray(row.label, reinterpret_cast<UHandle>(*value));
  }
};

// The count and the elements of a 1-D host numeric array (the elements at
// byte 4, or at byte 8 for 8-byte elements), or false when the pointer, the
// handle or its block is missing.
bool hostArrayParts(const UHandle* value, int32_t*& count, uint8_t*& elements, int32_t width = 4);
// The count, then (up to 8 of) the elements, or the elements first.
void traceNumericArray(tTraceDescriptors& d, const tRow& row, const UHandle* value, tTraceType elements,
                       bool elementsFirst, int32_t width = 4);

// The caller's host numeric array of u32 (type code 7), i32 (3), u8 (5) or
// f64 (10) elements; after a failure its count is 0 in its old block.
template <class T>
struct tGetNumericArray {
  using tValue = UHandle*;
  using tEntry = void (*)(const tWideString&, tList<T>&, tStatus2&);
  static constexpr bool kGet = true, kScalar = false;
  static constexpr int32_t kWidth = int32_t(sizeof(T)) == 8 ? 8 : int32_t(sizeof(T)) == 1 ? 1 : 4;
  static void call(tEntry entry, const tWideString& name, UHandle& value, tStatus2& status);
  static void notFound(tValue value) {
    int32_t* count = nullptr;
    uint8_t* elements = nullptr;
    if (hostArrayParts(value, count, elements, kWidth)) *count = 0;
  }
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) {
    if constexpr (std::is_same_v<T, int32_t>)
      traceNumericArray(d, row, value, kTraceEnumArray, true);
    else if constexpr (std::is_same_v<T, uint8_t>)
      traceNumericArray(d, row, value, kTraceU8Array, false, 1);
    else if constexpr (std::is_same_v<T, double>)
      traceNumericArray(d, row, value, kTraceF64Array, false, 8);
    else
      traceNumericArray(d, row, value, kTraceU32Array, false);
  }
};
using tGetU32Array = tGetNumericArray<uint32_t>;
using tGetEnumArray = tGetNumericArray<int32_t>;
using tGetU8Array = tGetNumericArray<uint8_t>;
using tGetF64Array = tGetNumericArray<double>;
extern template struct tGetNumericArray<uint32_t>;
extern template struct tGetNumericArray<int32_t>;
extern template struct tGetNumericArray<uint8_t>;
extern template struct tGetNumericArray<double>;

// A list of names joined into one channel-list text by the framework (the
// join is called whatever the status), then as a text getter's result.
struct tGetJoinedList {
  using tValue = LStrHandle*;
  using tEntry = void (*)(const tWideString&, tList<tWideString>&, tStatus2&);
  static constexpr bool kGet = true, kScalar = false;
  static void call(tEntry entry, const tWideString& name, LStrHandle& value, tStatus2& status);
  static void notFound(tValue value) { tGetString::notFound(value); }
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) { tGetString::trace(d, row, value); }
};

// A scalar set: the value read through the pointer at the call and passed
// by value, or the caller's own variable passed by constant reference.
template <class T, tTraceType Trace, bool ByReference>
struct tSetScalar {
  using tValue = const T*;
  using tEntry = std::conditional_t<ByReference, void (*)(const tWideString&, const T&, tStatus2&),
                                    void (*)(const tWideString&, T, tStatus2&)>;
  static constexpr bool kGet = false, kScalar = false;
  static void call(tEntry entry, const tWideString& name, const T& value, tStatus2& status) {
    entry(name, value, status);
  }
  static void notFound(tValue) {}
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) {
    if (value) d.scalar(row.label, *value, Trace);
  }
};
using tSetU32 = tSetScalar<uint32_t, kTraceU32, false>;
using tSetEnum = tSetScalar<int32_t, kTraceEnumResult, false>;
using tSetEnumByReference = tSetScalar<int32_t, kTraceEnumResult, true>;
using tSetF64 = tSetScalar<double, kTraceF64, false>;
using tSetF64ByReference = tSetScalar<double, kTraceF64, true>;

// The framework's u32: 1 for any non-zero host byte, by value or as a
// local passed by constant reference.
template <bool ByReference>
struct tSetBoolean {
  using tValue = const uint8_t*;
  using tEntry = std::conditional_t<ByReference, void (*)(const tWideString&, const uint32_t&, tStatus2&),
                                    void (*)(const tWideString&, uint32_t, tStatus2&)>;
  static constexpr bool kGet = false, kScalar = false;
  static void call(tEntry entry, const tWideString& name, const uint8_t& value, tStatus2& status) {
    const uint32_t framework = value != 0 ? 1 : 0;
    entry(name, framework, status);
  }
  static void notFound(tValue) {}
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) {
    if (value) d.scalar(row.label, *value, kTraceBool);
  }
};
using tSetBool = tSetBoolean<false>;
using tSetBoolByReference = tSetBoolean<true>;

// The caller's host f64 array as a list: a null handle or block the empty
// list, a negative count kErrorOutOfMemory from the host conversion (the
// list then empty); the framework is called with it either way.
struct tSetF64Array {
  using tValue = const UHandle*;
  using tEntry = void (*)(const tWideString&, const tList<double>&, tStatus2&);
  static constexpr bool kGet = false, kScalar = false;
  static void call(tEntry entry, const tWideString& name, const UHandle& value, tStatus2& status);
  static void notFound(tValue) {}
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) {
    traceNumericArray(d, row, value, kTraceF64Array, false, 8);
  }
};

// The caller's text converted as a name is (one trailing NUL dropped) and
// white-space filtered by the framework; never qualified.
struct tSetString {
  using tValue = LStrHandle*;
  using tEntry = void (*)(const tWideString&, const tWideString&, tStatus2&);
  static constexpr bool kGet = false, kScalar = false;
  static void call(tEntry entry, const tWideString& name, const LStrHandle& value, tStatus2& status);
  static void notFound(tValue) {}
  static void trace(tTraceDescriptors& d, const tRow& row, tValue value) { d.text(row.label, value ? *value : nullptr); }
};

// The caller's text converted as a name is (one trailing NUL dropped), with
// only the white space at its ends removed; never qualified.
struct tSetText : tSetString {
  static void call(tEntry entry, const tWideString& name, const LStrHandle& value, tStatus2& status);
};

// A framework call whose result nobody takes (a null output let through to
// the call): into a local, dropped.
template <class V>
void callDiscarding(void (*entry)(const tWideString&, V&, tStatus2&), const tWideString& name, tStatus2& status) {
  V dropped{};
  entry(name, dropped, status);
}

// --- The frame ---

template <class Family>
int32_t run(const tRow& row, void* session, LStrHandle* objectName, uint32_t attributeID,
            typename Family::tValue value, LStrHandle* errorText, typename Family::tEntry entry) {
  if constexpr (Family::kScalar)
    if (value) Family::preset(*value);
  constexpr bool kMayCallWithoutOutput = Family::kGet && !Family::kScalar;
  const bool nullAfterCall = kMayCallWithoutOutput && row.nullOutput == kNullOutputAfterCall;
  const tNamedObject<> object{.session = session,
                              .name = objectName,
                              .tracedName = row.object,
                              .checks = {.checksOutput = !nullAfterCall,
                                         .output = value,
                                         .nullLine = row.line,
                                         .ownAttributeID = row.identifier,
                                         .attributeID = attributeID,
                                         .attributeLine = row.line + kIdentifierLineOffset},
                              .source = row.source};
  return runFrame<kNamedObjectExportForm>(
      {.tracedName = row.cookie, .errorTextAddress = errorText, .source = row.source}, object,
      [&](tTraceDescriptors& d) {
        d.scalar("attributeID", attributeID, Family::kGet ? kTraceGetAttributeId : kTraceSetAttributeId);
        if constexpr (!Family::kGet) Family::trace(d, row, value);
      },
      workOrNotFound(
          [&](tStatus2& status, const tCaseInsensitiveWString& name) {
            if constexpr (kMayCallWithoutOutput) {
              if (!value) {
                callDiscarding(entry, name.str(), status);
                if (status.isNotFatal()) status.setCode(kErrorNullOutput, kComponent, row.source, row.line);
                return;
              }
            }
            Family::call(entry, name.str(), *value, status);
          },
          [&](tStatus2&) { Family::notFound(value); }),
      [&](tTraceDescriptors& d) {
        if constexpr (Family::kGet) Family::trace(d, row, value);
      });
}

}  // namespace nQZOXKAI100::nNamed
