// The generated attribute accessors: one export per attribute and operation
// (get186C, set186C, reset186C), each a row of codegen/generatedAccessors.tsv
// that names its attribute, its traced names, its value shape, the base line
// L of its errors and where its value comes from.
//
// Every export runs the task frame (oxkframe.h; system-scope getters the
// task-less one, without lock) in this order:
//   1. traced parameters: "taskName" (not in system scope), the selector
//      ("activeProperty", or "activeChannels" in channel scope; none for task
//      lists and system scope), "attributeID" (type 100 on get, 99 on set and
//      reset), and on set the value under its label;
//   2. under the task's lock, the checks: a null value pointer gives
//      kErrorNullOutput at L and nothing is read or written through it (a
//      scalar getter first presets the value it is given: 0, -1 for an
//      enumeration); an identifier other than the export's gives
//      kErrorAttributeClassMismatch, at L + 6 in scalar getters and at L
//      otherwise, before anything else is asked;
//   3. the work: the framework's entry point of the export's name, or the
//      task's reader or writer, or the task's own copy of a read attribute,
//      with the shape's conversion of the value;
//   4. the traced results: on get the value under its label, then the error
//      text and the status.
// The errors name the component, the source oxkgeneratedAttributes and a
// line that follows from L; framework failures arrive as the framework gave
// them, and a warning returns its code without error text.
#pragma once

#include <cstdint>
#include <string>

#include <qzoxkai_nr_mbcs.h>
#include <qzpal/tVector.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/tTask.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/accessors/oxkaccessorFrame.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace nQZOXKAI100::nGenerated {

using nQZMSAI100::tTask;
using tNames = nQZPAL100::tVector<std::u16string>;

// What a row gives the frame.
struct tRow {
  const char* cookie;
  const char* label;  // "" for a reset
  uint32_t identifier;
  uint32_t line;      // L
};

enum tScope { kTaskScope, kTaskListScope, kSystemScope, kChannelScope };

// Raises `code` at `line` of oxkgeneratedAttributes (by the set rule).
void raiseAt(int32_t code, uint32_t line, tStatus2& status);
// The names into the caller's host string array, replaced whole; after an
// error in the status, an empty array.
void namesToHost(const tNames& names, LStrArrayHandle& array, tStatus2& status);
// As above for the caller's array variable, which may be null: the host
// then cannot size it (kErrorOutOfMemory at the conversion's place of a
// string array not rebuilt), and nothing is written through it.
void namesToHost(const tNames& names, LStrArrayHandle* array, tStatus2& status);

// --- Value shapes ---
//
// `get(value, status, call)` hands the framework's value to `call` and
// converts it into the host's; `set(value, status, call)` converts the
// host's value for `call`. `trace` gives the value under the row's label.

// The host value as the work takes it.
template <class T>
struct tPassedOn {
  using tHost = T;
  template <class Call>
  static void get(tHost& value, tStatus2&, Call&& call) {
    call(value);
  }
  template <class Call>
  static void set(const tHost& value, tStatus2&, Call&& call) {
    call(value);
  }
};

template <class T, tTraceType Trace, int Preset>
struct tScalarShape : tPassedOn<T> {
  using tHost = T;
  static constexpr bool kScalar = true;
  static void preset(tHost& value) { value = T(Preset); }
  static void trace(tTraceDescriptors& d, const char* label, const tHost* value) {
    if (value) d.scalar(label, *value, Trace);
  }
};
using tU32Shape = tScalarShape<uint32_t, kTraceU32, 0>;
using tEnumShape = tScalarShape<int32_t, kTraceEnumResult, -1>;

// A u32 the framework holds as a u64.
struct tU32U64Shape : tScalarShape<uint32_t, kTraceU32, 0> {
  template <class Call>
  static void get(tHost& value, tStatus2& status, Call&& call) {
    uint64_t wide = 0;
    call(wide);
    nAccessor::narrowTo32(wide, value, status);  // also when the framework failed
  }
  template <class Call>
  static void set(const tHost& value, tStatus2&, Call&& call) {
    call(uint64_t(value));
  }
};

// A host Boolean byte; the framework's u32, nonzero meaning true.
struct tBoolShape : tScalarShape<uint8_t, kTraceBool, 0> {
  template <class Call>
  static void get(tHost& value, tStatus2&, Call&& call) {
    uint32_t local = 0;
    call(local);
    value = local != 0 ? 1 : 0;  // also when the framework failed
  }
  template <class Call>
  static void set(const tHost& value, tStatus2&, Call&& call) {
    call(uint32_t(value != 0 ? 1 : 0));
  }
};

// A host string: the work reads or writes it itself.
struct tTextShape : tPassedOn<LStrHandle> {
  static constexpr bool kScalar = false;
  static void trace(tTraceDescriptors& d, const char* label, const tHost* value) {
    d.text(label, value ? *value : nullptr);
  }
};

// A host string array, replaced whole by the names the framework gives. It
// has no null test: the framework is asked, and a null array is one the
// host cannot size.
struct tListShape {
  using tHost = LStrArrayHandle;
  static constexpr bool kScalar = false;
  static constexpr bool kTestsNull = false;
  static void trace(tTraceDescriptors& d, const char* label, const tHost* value) {
    d.stringArray(label, value ? reinterpret_cast<UHandle>(*value) : nullptr);
  }
  template <class Call>
  static void get(tHost* value, tStatus2& status, Call&& call) {
    tNames names;
    call(names);
    namesToHost(names, value, status);
  }
};

// --- The frame ---

namespace detail {

template <tScope Scope>
void traceSelector(tTraceDescriptors& d, LStrHandle* selector) {
  if constexpr (Scope == kTaskScope) d.text("activeProperty", selector ? *selector : nullptr);
  if constexpr (Scope == kChannelScope) d.text("activeChannels", selector ? *selector : nullptr);
}

template <tScope Scope, class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t run(const tRow& row, void* target, LStrHandle* errorText, TraceParams&& params, Work&& work,
            TraceResults&& results = {}) {
  if constexpr (Scope == kSystemScope)
    return runExport(row.cookie, nullptr, errorText, params, work, results);
  else
    return runTaskExport(row.cookie, static_cast<tTask*>(target), errorText, params, work, results);
}

// Whether a getter of the shape refuses a null value pointer before anything
// else (every shape but the list's).
template <class Shape>
constexpr bool testsNull() {
  if constexpr (requires { Shape::kTestsNull; })
    return Shape::kTestsNull;
  else
    return true;
}

// The identifier check: kErrorAttributeClassMismatch at `line` for another.
inline bool identifierMatches(const tRow& row, uint32_t attributeID, uint32_t line, tStatus2& status) {
  if (attributeID == row.identifier) return true;
  raiseAt(kErrorAttributeClassMismatch, line, status);
  return false;
}

// Runs the work with the task (null in system scope) and, in channel scope,
// the selection.
template <tScope Scope, class Work, class... Args>
void callWork(Work& work, void* target, LStrHandle* selector, Args&&... args) {
  tTask* task = Scope == kSystemScope ? nullptr : static_cast<tTask*>(target);
  if constexpr (Scope == kChannelScope)
    work(task, selector, args...);
  else
    work(task, args...);
}

}  // namespace detail

template <tScope Scope, class Shape, class Work>
int32_t runGet(const tRow& row, void* target, LStrHandle* selector, uint32_t attributeID,
               typename Shape::tHost* value, LStrHandle* errorText, Work work) {
  return detail::run<Scope>(
      row, target, errorText,
      [&](tTraceDescriptors& d) {
        detail::traceSelector<Scope>(d, selector);
        d.scalar("attributeID", attributeID, kTraceGetAttributeId);
      },
      [&](tStatus2& status) {
        auto ask = [&](auto& framework) { detail::callWork<Scope>(work, target, selector, framework, status); };
        if constexpr (!detail::testsNull<Shape>()) {
          if (!detail::identifierMatches(row, attributeID, row.line, status)) return;
          Shape::get(value, status, ask);
        } else {
          if constexpr (Shape::kScalar) {
            if (!value) return raiseAt(kErrorNullOutput, row.line, status);
            Shape::preset(*value);
            if (!detail::identifierMatches(row, attributeID, row.line + 6, status)) return;
          } else {
            // A text has no null test of its own: the identifier first, then
            // a null value refused at the same line.
            if (!detail::identifierMatches(row, attributeID, row.line, status)) return;
            if (!value) return raiseAt(kErrorNullOutput, row.line, status);
          }
          Shape::get(*value, status, ask);
        }
      },
      [&](tTraceDescriptors& d) { Shape::trace(d, row.label, value); });
}

template <tScope Scope, class Shape, class Work>
int32_t runSet(const tRow& row, void* target, LStrHandle* selector, uint32_t attributeID,
               const typename Shape::tHost* value, LStrHandle* errorText, Work work) {
  return detail::run<Scope>(
      row, target, errorText,
      [&](tTraceDescriptors& d) {
        detail::traceSelector<Scope>(d, selector);
        d.scalar("attributeID", attributeID, kTraceSetAttributeId);
        Shape::trace(d, row.label, value);
      },
      [&](tStatus2& status) {
        if (!detail::identifierMatches(row, attributeID, row.line, status)) return;
        if (!value) return raiseAt(kErrorNullOutput, row.line, status);
        Shape::set(*value, status, [&](auto framework) {
          detail::callWork<Scope>(work, target, selector, framework, status);
        });
      });
}

template <tScope Scope, class Work>
int32_t runReset(const tRow& row, void* target, LStrHandle* selector, uint32_t attributeID, LStrHandle* errorText,
                 Work work) {
  return detail::run<Scope>(
      row, target, errorText,
      [&](tTraceDescriptors& d) {
        detail::traceSelector<Scope>(d, selector);
        d.scalar("attributeID", attributeID, kTraceSetAttributeId);
      },
      [&](tStatus2& status) {
        if (!detail::identifierMatches(row, attributeID, row.line, status)) return;
        detail::callWork<Scope>(work, target, selector, status);
      });
}

// --- The works that are not one framework call ---

// The reader's and writer's properties (a task without a reader or writer:
// kErrorNoReaderOrWriter at tTask 33 or 48).
void readerRawDataWidth(tTask& task, uint32_t& value, tStatus2& status);
void readerRawDataWidthInBits(tTask& task, uint32_t& value, tStatus2& status);
// Channels of classes 1 to 4, summed while the status holds no error.
void readerNumberOfChannels(tTask& task, uint32_t& value, tStatus2& status);
// Bytes per channel of digital lines: class 2, format 17.
void readerLineBytesPerChannel(tTask& task, uint32_t& value, tStatus2& status);
void writerRawDataWidth(tTask& task, uint32_t& value, tStatus2& status);
void writerNumberOfChannels(tTask& task, uint32_t& value, tStatus2& status);
void writerLineBytesPerChannel(tTask& task, uint32_t& value, tStatus2& status);

// The waveform-attribute mode (read attribute 0x1225) and the read-all-
// available flag (0x1215): the getters answer from the task's copy; the
// setters and resets change the attribute through the attribute protocol
// and then the copy, so that the copy always holds what the attribute does.
void getWaveformAttributeMode(tTask& task, int32_t& value, tStatus2& status);
void setWaveformAttributeMode(tTask& task, int32_t mode, tStatus2& status);
void resetWaveformAttributeMode(tTask& task, tStatus2& status);
void getReadAllAvailable(tTask& task, uint32_t& value, tStatus2& status);
void setReadAllAvailable(tTask& task, uint32_t value, tStatus2& status);
void resetReadAllAvailable(tTask& task, tStatus2& status);

// Channel scope. Qualified: the selection, white-space filtered and, unless
// it holds a session's text already, followed by the task's session text,
// as one name. Through channels: the selection becomes the task's
// active-channel string and the channel-list cache names the channels. A
// failed get leaves the caller's string empty.
using tQualifiedGet = void (*)(tTask*, const std::u16string&, std::u16string&, tStatus2&);
using tChannelsGet = void (*)(tTask*, const nQZMSAI100::tChannelNameList&, std::u16string&, tStatus2&);
using tChannelsSet = void (*)(tTask*, const nQZMSAI100::tChannelNameList&, const std::u16string&, tStatus2&);
void getQualified(tTask& task, LStrHandle* selection, LStrHandle& value, uint32_t attributeID, tStatus2& status,
                  tQualifiedGet get);
void getThroughChannels(tTask& task, LStrHandle* selection, LStrHandle& value, uint32_t attributeID,
                        tStatus2& status, tChannelsGet get);
// Refuses two or more names (kErrorMoreThanOneTerminal with items 43 and 49)
// without asking the framework.
void setThroughChannels(tTask& task, LStrHandle* selection, const LStrHandle& value, uint32_t attributeID,
                        tStatus2& status, tChannelsSet set);

}  // namespace nQZOXKAI100::nGenerated
