// The typed attribute accessors: get, set and reset of one attribute of a
// task's channels, timing, devices, reader, writer or of the task itself, by
// object class and value type. The attribute identifier is an argument, so
// one export serves every attribute of its class whose value has its type.
//
// Every export runs the task frame (oxkframe.h) around its work, in this
// order:
//   1. traced parameters: "taskName", "activeProperty" (the selector's
//      bytes), "attributeID" (type 100 on get, 99 on set and reset), and on
//      set the value;
//   2. a get presets its scalar output (-1 for enumerations and units, zero
//      otherwise) before the task's lock is taken, so a get that fails for
//      any reason returns that value;
//   3. under the lock, a value or output pointer that is null gives kErrorNullOutput
//      and nothing else runs; the selector replaces the task's active-channel
//      string (emptied when it holds no text; a null selector is none) and
//      names the channels or devices; the worker runs; its value is
//      converted to or from the host's;
//   4. the traced results: on get the value, then the error text and status.
// A text, list or array output is emptied when the call fails. An exception
// out of the work (storage a standard container could not get) is the
// frame's to turn into the status.
//
// An attribute of another class than the export's (the bare kErrorWrongClass of the
// attribute protocol) is reported as kErrorAttributeClassMismatch naming the attribute, after the
// 32-bit exports' retry with the 64-bit class. The 64-bit retry of a get
// writes the low 32 bits of the value and reports a value that does not fit
// as kErrorValueBeyond32Bits (raised from this file for I32, the bare code for U32).
//
// The parts an export is made of are policies: a selector (how the selector
// becomes the list the worker takes) and a value kind (the host value, its
// trace and its conversion). The exports themselves are rows of the tables
// codegen/typedAccessors*.tsv, each a call of runGetAccessor,
// runSetAccessor or runResetAccessor with its policies and workers.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/timingAttributes.h>
#include <qzvyx/valueConversion.h>
#include <qzstatus/statusSources.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tTask;

// The source the accessors' own errors name.
inline constexpr const char* kAccessorSource = nStatusSource::kGeneratedAttributes;
namespace nAccessor {

using tNameList = nQZPAL100::tVector<std::u16string>;

// Replaces the task's active-channel string with the selector's text, or
// empties it when the selector holds none.
void replaceActiveChannelString(tTask& task, LStrHandle* activeProperty, tStatus2& status);

// The selectors: select() runs under the task's lock (given the attribute
// the export addresses), names() is what the worker takes.
//
// Channels: the task's channel-list cache turns the active-channel string
// into channel names, which the cache keeps.
struct tChannelSelector {
  static constexpr bool kTakesSelector = true;
  void select(tTask& task, LStrHandle* activeProperty, tAttributeID attributeID, tStatus2& status);
  const tNameList& names() const { return *_names; }

 private:
  const tNameList* _names = &nQZMSAI100::emptyDeviceListW();
};

// Devices (timing and multi-device attributes): a fresh list of the names
// the active-channel string gives. For `select` an attribute that none of
// the task's timing objects holds gives kErrorAttributeNotSupported naming
// it, where the get workers would find nothing to read and report success;
// `selectNames` only makes the list.
struct tDeviceSelector {
  static constexpr bool kTakesSelector = true;
  void select(tTask& task, LStrHandle* activeProperty, tAttributeID attributeID, tStatus2& status);
  void selectNames(tTask& task, LStrHandle* activeProperty, tStatus2& status);
  const tNameList& names() const { return _names; }

 private:
  tNameList _names;
};

// The task alone: the selector is traced and otherwise not used.
struct tTaskSelector {
  static constexpr bool kTakesSelector = true;
  void select(tTask&, LStrHandle*, tAttributeID, tStatus2&) {}
  const tNameList& names() const { return nQZMSAI100::emptyDeviceListW(); }
};

// The task alone, for exports without a selector: nothing is traced for it.
struct tNoSelector : tTaskSelector {
  static constexpr bool kTakesSelector = false;
};

// --- Shared steps ---

void raiseNullValuePointer(tStatus2& status, uint32_t line);
// The bare kErrorWrongClass of a cast (or any kErrorWrongClass) becomes
// kErrorAttributeClassMismatch naming the attribute.
void reportClassMismatch(tAttributeID attributeID, tStatus2& status);
// Whether a first attempt's status asks for the 64-bit retry; clears it then.
bool retryAs64Bit(tStatus2& status);

// A value of 64 bits narrowed to the host's 32: the low 32 bits always, and
// kErrorValueBeyond32Bits when it does not fit (raised from this file for i32, whose range is
// symmetric: -2147483648 is refused too; the bare code for u32).
void narrowTo32(int64_t value, int32_t& out, tStatus2& status);
void narrowTo32(uint64_t value, uint32_t& out, tStatus2& status);

// A host text: converted from the system code page, then white-space
// filtered; an absent handle is the empty text.
void readFilteredText(LStrHandle handle, tAttributeWString& out, tStatus2& status);
// A text written into the caller's host string (the status bridged).
void writeText(std::u16string_view text, LStrHandle& handle, tStatus2& status);
// The caller's host string set to length 0.
void emptyText(LStrHandle* handle);
// The names of a text that must name one terminal at most: kErrorMoreThanOneTerminal with the
// attribute (item 43) and the number of names (item 49) for two or more.
void checkOneTerminal(const tAttributeWString& text, tAttributeID attributeID, tStatus2& status);
// Names joined into one list text, and a list text split into names with
// its ranges expanded.
void joinNames(const tWStringVector& names, std::u16string& text, tStatus2& status);
void splitNames(const tAttributeWString& text, tWStringVector& names, tStatus2& status);
// The caller's numeric array with dimension size 0, when it exists.
void emptyNumericArray(UHandle* handle);
// kErrorU64Conversion from the u64 conversion gets items 43 (the attribute) and 44 (the value).
void describeU64Conversion(tAttributeID attributeID, double value, tStatus2& status);

// --- Value kinds ---
//
// Each kind has the host value `tHost` (the export takes a pointer to it),
// preset(), traceValue() for the set parameter and the get result, get(),
// set() and clearAfterFailure(); get and set take the worker (and, for the
// 32-bit retry, the 64-bit worker) as the last arguments.

// What every scalar kind shares: the host value, its preset and its trace.
// A failed get leaves the preset, so nothing is cleared after it.
template <class T, tTraceType TraceType, int Preset>
struct tScalarBase {
  using tHost = T;
  static void preset(tHost& value) { value = T(Preset); }
  static void traceValue(tTraceDescriptors& d, const tHost* value) {
    if (value) d.scalar("*paramValue", *value, TraceType);
  }
  static void clearAfterFailure(tHost&) {}
};

// A one-byte Boolean held as a u32 0 or 1.
struct tBoolKind : tScalarBase<uint8_t, kTraceBool, 0> {
  template <class Names, class Worker>
  static void get(auto& task, const Names& names, tAttributeID id, tHost& value, tStatus2& status, Worker worker) {
    uint32_t local = 0;
    worker(task, names, id, local, status);
    value = local != 0 ? 1 : 0;
  }
  template <class Names, class Worker>
  static void set(auto& task, const Names& names, tAttributeID id, const tHost& value, tStatus2& status,
                  Worker worker) {
    const uint32_t local = value != 0 ? 1 : 0;
    worker(task, names, id, local, status);
  }
};

// A scalar the host and the framework hold alike; with a second worker, the
// 32-bit retry with the 64-bit class.
template <class T, tTraceType TraceType, int Preset>
struct tScalarKind : tScalarBase<T, TraceType, Preset> {
  using tHost = T;
  template <class Names, class Worker>
  static void get(auto& task, const Names& names, tAttributeID id, tHost& value, tStatus2& status, Worker worker) {
    worker(task, names, id, value, status);
  }
  template <class Names, class Worker, class Worker64>
  static void get(auto& task, const Names& names, tAttributeID id, tHost& value, tStatus2& status, Worker worker,
                  Worker64 worker64) {
    worker(task, names, id, value, status);
    if (!retryAs64Bit(status)) return;
    std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t> wide = 0;
    worker64(task, names, id, wide, status);
    narrowTo32(wide, value, status);
  }
  template <class Names, class Worker>
  static void set(auto& task, const Names& names, tAttributeID id, const tHost& value, tStatus2& status,
                  Worker worker) {
    worker(task, names, id, value, status);
  }
  template <class Names, class Worker, class Worker64>
  static void set(auto& task, const Names& names, tAttributeID id, const tHost& value, tStatus2& status,
                  Worker worker, Worker64 worker64) {
    worker(task, names, id, value, status);
    if (!retryAs64Bit(status)) return;
    // Sign-extended for i32, zero-extended for u32.
    const std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t> wide = value;
    worker64(task, names, id, wide, status);
  }
};

// A u32 the framework holds as a u64: the low 32 bits on get, no range
// check; zero-extended on set.
struct tU32U64Kind : tScalarBase<uint32_t, kTraceU32, 0> {
  template <class Names, class Worker>
  static void get(auto& task, const Names& names, tAttributeID id, tHost& value, tStatus2& status, Worker worker) {
    uint64_t wide = 0;
    worker(task, names, id, wide, status);
    value = uint32_t(wide);
  }
  template <class Names, class Worker>
  static void set(auto& task, const Names& names, tAttributeID id, const tHost& value, tStatus2& status,
                  Worker worker) {
    const uint64_t wide = value;
    worker(task, names, id, wide, status);
  }
};

// A double the framework holds as a u64, through its conversions.
struct tF64U64Kind : tScalarBase<double, kTraceF64, 0> {
  template <class Names, class Worker>
  static void get(auto& task, const Names& names, tAttributeID id, tHost& value, tStatus2& status, Worker worker) {
    uint64_t wide = 0;
    worker(task, names, id, wide, status);
    nQZMSAI100::u64_convertToF64(wide, &value, status);
  }
  template <class Names, class Worker>
  static void set(auto& task, const Names& names, tAttributeID id, const tHost& value, tStatus2& status,
                  Worker worker) {
    uint64_t wide = 0;
    nQZMSAI100::f64_convertToU64(value, &wide, status);
    describeU64Conversion(id, value, status);
    worker(task, names, id, wide, status);  // changes nothing after an error
  }
};

// One text. `OneTerminal`: a set must name one terminal at most.
// A value kind whose framework value is of another type than the host's: a
// get takes the framework's value and `Derived::toHost` writes it into the
// host's (emptying it after an error); a set reads the host's value through
// `Derived::fromHost` and calls the worker only when that worked.
template <class Derived, class Host, class Framework>
struct tConvertedKind {
  template <class Names, class Worker>
  static void get(auto& target, const Names& names, tAttributeID id, Host& value, tStatus2& status, Worker worker) {
    Framework framework;
    worker(target, names, id, framework, status);
    Derived::toHost(framework, value, status);
  }
  template <class Names, class Worker>
  static void set(auto& target, const Names& names, tAttributeID id, const Host& value, tStatus2& status,
                  Worker worker) {
    Framework framework;
    Derived::fromHost(value, id, framework, status);
    if (status.isNotFatal()) worker(target, names, id, framework, status);
  }
};

template <bool OneTerminal>
struct tTextKind : tConvertedKind<tTextKind<OneTerminal>, LStrHandle, tAttributeWString> {
  using tHost = LStrHandle;
  static void preset(tHost&) {}
  static void traceValue(tTraceDescriptors& d, const tHost* value) { d.text("paramValue", value ? *value : nullptr); }
  static void toHost(const tAttributeWString& text, tHost& value, tStatus2& status) {
    if (status.isFatal()) return emptyText(&value);
    writeText(text.view(), value, status);
  }
  static void fromHost(const tHost& value, tAttributeID id, tAttributeWString& text, tStatus2& status) {
    readFilteredText(value, text, status);
    if (OneTerminal) checkOneTerminal(text, id, status);
  }
  static void clearAfterFailure(tHost& value) { emptyText(&value); }
};

// A list of names that the host sees as one list text.
struct tNameListTextKind : tConvertedKind<tNameListTextKind, LStrHandle, tWStringVector> {
  using tHost = LStrHandle;
  static void preset(tHost&) {}
  static void traceValue(tTraceDescriptors& d, const tHost* value) { d.text("paramValue", value ? *value : nullptr); }
  static void toHost(const tWStringVector& list, tHost& value, tStatus2& status) {
    std::u16string text;
    joinNames(list, text, status);
    if (status.isFatal()) return emptyText(&value);
    writeText(text, value, status);
  }
  static void fromHost(const tHost& value, tAttributeID, tWStringVector& list, tStatus2& status) {
    tAttributeWString text;
    readFilteredText(value, text, status);
    splitNames(text, list, status);
  }
  static void clearAfterFailure(tHost& value) { emptyText(&value); }
};

// A host 1-D numeric array of f64 (type code 10, elements from byte 8) or
// i32 (type code 3, elements from byte 4). `ElementsFirst`: the trace gives
// the elements before the dimension size.
template <class E, tTraceType ElementTrace, bool ElementsFirst>
struct tNumericVectorKind
    : tConvertedKind<tNumericVectorKind<E, ElementTrace, ElementsFirst>, UHandle, nQZPAL100::tVector<E>> {
  using tHost = UHandle;
  static void preset(tHost&) {}
  static void traceValue(tTraceDescriptors& d, const tHost* value) {
    UHandle array = value ? *value : nullptr;
    if (!array || !*array) return;
    if (!ElementsFirst) return d.numericArray("paramValue", array, 1, int32_t(sizeof(E)), ElementTrace);
    d.arrayElements("paramValue", tTraceDescriptors::hostArrayElements(array, 1, int32_t(sizeof(E))),
                    tTraceDescriptors::hostArrayElementCount(array, 1), int32_t(sizeof(E)), ElementTrace);
    d.arraySizes("paramValue", tTraceDescriptors::hostArraySizes(array), 1);
  }
  static void toHost(const nQZPAL100::tVector<E>& vector, tHost& value, tStatus2& status) {
    if (status.isFatal()) return emptyNumericArray(&value);
    tStatusBridge bridge(status);
    const std::span<const E> elements(vector.data(), vector.size());
    if constexpr (std::is_same_v<E, double>)
      convertF64VectorToHostArray(elements, &value, bridge);
    else
      convertI32VectorToHostArray(elements, &value, bridge);
  }
  static void fromHost(const UHandle& handle, tAttributeID, nQZPAL100::tVector<E>& out, tStatus2& status);
  static void clearAfterFailure(tHost& value) { emptyNumericArray(&value); }
};

// A host 1-D array of host strings, one per name.
struct tStringArrayKind : tConvertedKind<tStringArrayKind, LStrArrayHandle, tWStringVector> {
  using tHost = LStrArrayHandle;
  static void preset(tHost&) {}
  static void traceValue(tTraceDescriptors& d, const tHost* value) {
    d.stringArray("paramValue", value ? reinterpret_cast<UHandle>(*value) : nullptr);
  }
  static void clearAfterFailure(tHost& value) {
    resizeHostStringArray(reinterpret_cast<tHostStringArrayHandle*>(&value), 0);
  }
  // The names into the caller's array; an empty array after an error.
  static void toHost(const tWStringVector& names, tHost& array, tStatus2& status);
  // The names as the host gives them: not white-space filtered.
  static void fromHost(const tHost& array, tAttributeID, tWStringVector& names, tStatus2& status);
};

template <class Selector>
void traceSelector(tTraceDescriptors& d, LStrHandle* activeProperty) {
  if constexpr (Selector::kTakesSelector) d.text("activeProperty", activeProperty ? *activeProperty : nullptr);
}

}  // namespace nAccessor

// The three shapes. `workers`: the worker, then for the 32-bit retry the
// 64-bit worker.
template <class Selector, class Kind, class... Workers>
int32_t runGetAccessor(const char* tracedName, void* taskHandle, LStrHandle* activeProperty, uint32_t attributeID,
                       typename Kind::tHost* paramValue, LStrHandle* errorText, Workers... workers) {
  using namespace nAccessor;
  tTask* task = static_cast<tTask*>(taskHandle);
  if (paramValue) Kind::preset(*paramValue);
  const int32_t code = runTaskExport(
      tracedName, task, errorText,
      [&](tTraceDescriptors& d) {
        traceSelector<Selector>(d, activeProperty);
        d.scalar("attributeID", attributeID, kTraceGetAttributeId);
      },
      [&](tStatus2& status) {
        if (!paramValue) return raiseNullValuePointer(status, QZ_OWN_LINE);
        Selector selector;
        selector.select(*task, activeProperty, attributeID, status);
        if (status.isNotFatal())
          Kind::get(*task, selector.names(), attributeID, *paramValue, status, workers...);
        else
          Kind::clearAfterFailure(*paramValue);
        reportClassMismatch(attributeID, status);
      },
      [&](tTraceDescriptors& d) { Kind::traceValue(d, paramValue); });
  // A task that was not live ran no work: its outputs are emptied here.
  if (code < 0 && paramValue) Kind::clearAfterFailure(*paramValue);
  return code;
}

// The selection of a set or a reset: on the timing scope only the names, so
// that the workers walk what they find (none: success, nothing changed);
// only a get refuses an attribute that nothing addressed holds.
template <class Selector>
void selectToChange(Selector& selector, tTask& task, LStrHandle* activeProperty, uint32_t attributeID,
                    tStatus2& status) {
  if constexpr (std::is_same_v<Selector, nAccessor::tDeviceSelector>)
    selector.selectNames(task, activeProperty, status);
  else
    selector.select(task, activeProperty, attributeID, status);
}

template <class Selector, class Kind, class... Workers>
int32_t runSetAccessor(const char* tracedName, void* taskHandle, LStrHandle* activeProperty, uint32_t attributeID,
                       const typename Kind::tHost* paramValue, LStrHandle* errorText, Workers... workers) {
  using namespace nAccessor;
  tTask* task = static_cast<tTask*>(taskHandle);
  return runTaskExport(
      tracedName, task, errorText,
      [&](tTraceDescriptors& d) {
        traceSelector<Selector>(d, activeProperty);
        d.scalar("attributeID", attributeID, kTraceSetAttributeId);
        Kind::traceValue(d, paramValue);
      },
      [&](tStatus2& status) {
        if (!paramValue) return raiseNullValuePointer(status, QZ_OWN_LINE);
        Selector selector;
        selectToChange(selector, *task, activeProperty, attributeID, status);
        if (status.isNotFatal()) Kind::set(*task, selector.names(), attributeID, *paramValue, status, workers...);
        reportClassMismatch(attributeID, status);
      });
}

// `reset`: the reset worker; `reset64`, when given, the 64-bit retry.
template <class Selector, class Reset, class... Reset64>
int32_t runResetAccessor(const char* tracedName, void* taskHandle, LStrHandle* activeProperty, uint32_t attributeID,
                         LStrHandle* errorText, Reset reset, Reset64... reset64) {
  using namespace nAccessor;
  tTask* task = static_cast<tTask*>(taskHandle);
  return runTaskExport(
      tracedName, task, errorText,
      [&](tTraceDescriptors& d) {
        traceSelector<Selector>(d, activeProperty);
        d.scalar("attributeID", attributeID, kTraceSetAttributeId);
      },
      [&](tStatus2& status) {
        Selector selector;
        selectToChange(selector, *task, activeProperty, attributeID, status);
        if (status.isNotFatal()) {
          reset(*task, selector.names(), attributeID, status);
          if constexpr (sizeof...(Reset64) == 1)
            if (retryAs64Bit(status)) (reset64(*task, selector.names(), attributeID, status), ...);
        }
        reportClassMismatch(attributeID, status);
      });
}

}  // namespace nQZOXKAI100
