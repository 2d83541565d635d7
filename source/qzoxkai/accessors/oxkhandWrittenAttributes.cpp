// The time exports and the desired-value getters, each on its frame (see
// the header); the exports themselves are rows of
// codegen/handWrittenAttributes.tsv.
#include "source/qzoxkai/accessors/oxkhandWrittenAttributes.h"

#include <cstring>

#include <qzvyx/singleValues.h>
#include <qzvyx/taskAttributes.h>

#include "source/qzoxkai/accessors/oxkaccessorFrame.h"
#include "source/qzoxkai/accessors/oxkobjectAccessors.h"
#include "source/qzoxkai/reads/oxkread.h"
#include "source/qzoxkai/attributes/oxkchannelAttributes.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace nQZOXKAI100 {
namespace {

using nAccessor::tChannelSelector;
using nAccessor::tDeviceSelector;

// The time exports: no "taskName", the lock taken inside the work, the
// returns traced with the error text the row says
// (kTaskWorkLocksNoNameTraceForm, kTaskWorkLocksNoNameCallersTextForm). The
// desired-value getters: "taskName" and the lock as the generated accessors
// have them, the caller's text as it came in (kTaskExportCallersTextForm).
inline constexpr const char* kDesiredErrorTextName = "extendedErrorInfoHdlPtr";
// Shared by the three 1823 exports and by the time exports whose row does not set tracesMadeText;
// the desired-value getters label the same argument with kDesiredErrorTextName.
inline constexpr const char* kCallersErrorTextName = "extendedErrorInfo";

tTask* asTask(VyrTaskHandle task) { return static_cast<tTask*>(task); }

// The four words of a time in memory order, as the host and the trace see them.
void wordsOf(const tHostTimestamp& time, uint32_t words[4]) { std::memcpy(words, &time, 4 * sizeof(uint32_t)); }
// A time goes into the trace as raw 32-bit words, not as seconds and fraction. The setter traces
// them before its work, from the caller's input, and the getter afterwards, from what was written
// back.
void traceWords(tTraceDescriptors& d, const tHostTimestamp& time) {
  uint32_t words[4];
  wordsOf(time, words);
  static const char* const kNames[4] = {"absoluteTime.t1", "absoluteTime.t2", "absoluteTime.t3", "absoluteTime.t4"};
  for (int i = 0; i < 4; ++i) d.scalar(kNames[i], words[i], kTraceI32);
}
// The members are assigned by name, so this direction does not depend on the order in which
// tSSTimeAbsolute declares them.
tSSTimeAbsolute frameworkTime(const tHostTimestamp& time) {
  tSSTimeAbsolute t;
  t.fraction = time.fraction;
  t.seconds = time.seconds;
  return t;
}
// The braces fill tHostTimestamp by position: the fraction has to stay its first member and the
// seconds its second. A change of that order would swap the two here and also change which words
// traceWords shows first.
tHostTimestamp hostTime(const tSSTimeAbsolute& time) { return {time.fraction, time.seconds}; }

// The label follows what runTimeWork makes of the selector: device names for a timing attribute,
// channel names otherwise.
const char* selectorName(const tTimeExport& e) {
  return e.scope == tAttributeScope::kTiming ? "activeDevice" : "activeProperty";
}

template <class Params, class Work, class Results>
int32_t runTimeFrame(const tTimeExport& e, VyrTaskHandle task, LStrHandle* errorText, Params&& params, Work&& work,
                     Results&& results) {
  // The form is a template argument, so the row's run-time flag has to choose between two
  // instantiations. Both get the same three callables; the second also needs the label under which
  // the caller's error text is traced.
  if (e.tracesMadeText)
    return runFrame<kTaskWorkLocksNoNameTraceForm>(
        {.tracedName = e.tracedName, .errorTextAddress = errorText, .source = kHandWrittenSource}, asTask(task),
        params, work, results);
  return runFrame<kTaskWorkLocksNoNameCallersTextForm>(
      {.tracedName = e.tracedName, .errorTextAddress = errorText, .source = kHandWrittenSource,
       .errorTextName = kCallersErrorTextName},
      asTask(task), params, work, results);
}

// A reset is the operation that may come without a value; a get is the one that hands the
// attribute identifier to the device selection.
enum class tTimeOperation : uint8_t { kGet, kSet, kReset };

// The identifier test and, for a get or set, the null test (no line is
// given for it: it names its own); then the worker under the task's lock with the selected names. Only a get refuses
// timing objects without the attribute: a set or reset walks none.
template <class Run>
void runTimeWork(const tTimeExport& e, VyrTaskHandle task, LStrHandle* selector, uint32_t attributeID,
                 tTimeOperation operation, const void* value, tStatus2& status, Run&& run) {
  // Tested ahead of the lock and of the value, so a call with another identifier neither waits for
  // the task nor touches the caller's time.
  if (attributeID != e.attributeID)
    return (void)status.setCode(kErrorAttributeClassMismatch, kComponent, kHandWrittenSource, e.line);
  // A reset passes nullptr by design, so it is exempt. Since this test precedes the callback, the
  // callbacks of get and set can dereference their value without a test of their own.
  if (operation != tTimeOperation::kReset && !value)
    return (void)QZ_SET_STATUS_FROM(status, kErrorNullOutput, kHandWrittenSource);
  // The frame forms used for the time exports leave locking to the work. The lock lives until this
  // function returns and so covers both the selection and the callback; if it cannot be had, the
  // callback does not run and a getter's value stays as the caller passed it.
  tTaskMutexLock lock(asTask(task), status);
  if (status.isFatal()) return;
  tTask& framework = *asTask(task);
  if (e.scope == tAttributeScope::kTiming) {
    tDeviceSelector devices;
    if (operation == tTimeOperation::kGet)
      devices.select(framework, selector, attributeID, status);
    else
      devices.selectNames(framework, selector, status);
    // Called even when the selection has just failed. The getter relies on this: its callback sees
    // the fatal status and writes a zero time. An early return here would leave the caller's old
    // value in place. The names belong to the local selector, so the callback must not keep them.
    run(framework, devices.names(), true);
  } else {
    // The three operations select channels in the same way, with the identifier passed along; the
    // distinction between a get and the others exists for timing attributes alone. The false tells
    // the callback to use the channel functions.
    tChannelSelector channels;
    channels.select(framework, selector, attributeID, status);
    run(framework, channels.names(), false);
  }
}

void traceSelectorAndID(tTraceDescriptors& p, const char* selectorTraceName, LStrHandle* selector,
                        uint32_t attributeID, tTraceType idType) {
  // The selector is a pointer to a handle and may itself be null. Parameters are traced without an
  // earlier check, so the test has to be made here.
  p.text(selectorTraceName, selector ? *selector : nullptr);
  p.scalar("attributeID", attributeID, idType);
}

}  // namespace

// The row e supplies the identifier, the scope and the trace form, while the three lambdas supply
// what a get does. They capture by reference, which holds because the frame is run before this
// function returns.
int32_t runGetTimeExport(const tTimeExport& e, VyrTaskHandle task, LStrHandle* selector, uint32_t attributeID,
                         tHostTimestamp* value, LStrHandle* errorText) {
  auto params = [&](tTraceDescriptors& p) {
    traceSelectorAndID(p, selectorName(e), selector, attributeID, kTraceGetAttributeId);
    // Only the address is traced on the way in, because the time is an output and has no
    // meaningful content yet; its words follow in the results.
    p.scalar("dateValuePtr", value, kTraceReference);
  };
  auto work = [&](tStatus2& status) {
    runTimeWork(e, task, selector, attributeID, tTimeOperation::kGet, value, status,
                [&](tTask& t, const auto& names, bool timing) {
      // The framework fills a local time, and the caller's variable is written once, at the end,
      // whether the call succeeded or not. A partly filled time from a failed call therefore never
      // reaches the host.
      tSSTimeAbsolute local;
      if (timing)
        getTimingAttributeTime(t, names, attributeID, local, status);
      else
        getChannelAttributeTime(t, names, attributeID, local, status);
      // Zero after any failure from here on.
      if (status.isFatal()) local = tSSTimeAbsolute{};
      *value = hostTime(local);
    });
  };
  auto results = [&](tTraceDescriptors& r) {
    // The work refuses a null value but cannot change the pointer, so it is tested again. After a
    // refusal ahead of the callback nothing was written, and the words are those the caller's
    // variable already held.
    if (value) traceWords(r, *value);
  };
  return runTimeFrame(e, task, errorText, params, work, results);
}

int32_t runSetTimeExport(const tTimeExport& e, VyrTaskHandle task, LStrHandle* selector, uint32_t attributeID,
                         const tHostTimestamp* value, LStrHandle* errorText) {
  auto params = [&](tTraceDescriptors& p) {
    traceSelectorAndID(p, selectorName(e), selector, attributeID, kTraceSetAttributeId);
    p.scalar("dateValuePtr", value, kTraceReference);
    // Here the time is an input, so its words are traced together with its address. The null test
    // of runTimeWork comes later than this, hence the separate one.
    if (value) traceWords(p, *value);
  };
  auto work = [&](tStatus2& status) {
    runTimeWork(e, task, selector, attributeID, tTimeOperation::kSet, value, status,
                [&](tTask& t, const auto& names, bool timing) {
      // Converted once for both branches, and under the lock, since the callback runs inside
      // runTimeWork.
      const tSSTimeAbsolute local = frameworkTime(*value);
      if (timing)
        setTimingAttributeTime(t, names, attributeID, local, status);
      else
        setChannelAttributeTime(t, names, attributeID, local, status);
    });
  };
  // A set gives nothing back apart from its status and error text, so there are no results of its
  // own to trace.
  return runTimeFrame(e, task, errorText, params, work, tTraceNothing{});
}

int32_t runResetTimeExport(const tTimeExport& e, VyrTaskHandle task, LStrHandle* selector, uint32_t attributeID,
                           LStrHandle* errorText) {
  auto params = [&](tTraceDescriptors& p) {
    // A reset traces its identifier with the same type as a set; kTraceGetAttributeId is kept for
    // the getters.
    traceSelectorAndID(p, selectorName(e), selector, attributeID, kTraceSetAttributeId);
  };
  auto work = [&](tStatus2& status) {
    // The nullptr goes with kReset, which skips the null test. With kSet or kGet the same argument
    // would be refused with kErrorNullOutput.
    runTimeWork(e, task, selector, attributeID, tTimeOperation::kReset, nullptr, status,
                [&](tTask& t, const auto& names, bool timing) {
      if (timing)
        resetTimingAttributeTime(t, names, attributeID, status);
      else
        resetChannelAttributeTime(t, names, attributeID, status);
    });
  };
  return runTimeFrame(e, task, errorText, params, work, tTraceNothing{});
}

namespace {

// Whatever is neither double nor int32_t falls through to kTraceU32. That fits the three overloads
// of runDesiredExport, but a fourth value type would need its own case or be traced as unsigned.
template <class T>
constexpr tTraceType kDesiredTraceType = std::is_same_v<T, double> ? kTraceF64
                                         : std::is_same_v<T, int32_t> ? kTraceI32
                                                                      : kTraceU32;

// The type is settled at compile time, so each instantiation contains just the framework calls
// that take its T. For double and uint32_t the run-time flag then picks between the timing and the
// channel function.
template <class T>
void desiredWorker(tTask& task, const tDeviceNameList& names, tAttributeID id, T& value, tStatus2& status,
                   bool timing) {
  if constexpr (std::is_same_v<T, double>) {
    if (timing)
      getTimingAttributeDesiredF64(task, names, id, value, status);
    else
      getChannelAttributeDesiredF64(task, names, id, value, status);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    if (timing)
      getTimingAttributeDesiredU32(task, names, id, value, status);
    else
      getChannelAttributeDesiredU32(task, names, id, value, status);
  } else {
    getChannelAttributeDesiredI32(task, names, id, value, status);
  }
}

// T is deduced from the value pointer. Unlike runTimeWork, the work takes no lock, because
// kTaskExportCallersTextForm already holds it; nor does it compare attributeID with the row, but
// passes it as given to the selector and the worker.
template <class T>
int32_t runDesired(const tDesiredExport& e, VyrTaskHandle task, LStrHandle* activeProperty, uint32_t attributeID,
                   T* value, LStrHandle* errorText) {
  auto params = [&](tTraceDescriptors& p) {
    // The row decides whether the identifier is traced before or after the selector. The two
    // conditions are opposites, so it appears exactly once.
    if (e.attributeIDFirst) p.scalar("attributeID", attributeID, kTraceGetAttributeId);
    p.text("activeProperty", activeProperty ? *activeProperty : nullptr);
    if (!e.attributeIDFirst) p.scalar("attributeID", attributeID, kTraceGetAttributeId);
  };
  auto work = [&](tStatus2& status) {
    // Tested before any name is selected, so a call without a value asks the framework nothing.
    if (!value) return (void)status.setCode(kErrorNullOutput, kComponent, kHandWrittenSource, e.line);
    tTask& framework = *asTask(task);
    // The worker writes here and not into the caller's variable, which makes it possible to leave
    // that variable alone after a failure.
    T local{};
    if (e.scope == tAttributeScope::kTiming) {
      tDeviceSelector devices;
      devices.select(framework, activeProperty, attributeID, status);
      // A failed selection is not tested for here: the worker receives the status as it stands,
      // and the test after both branches decides whether the result counts.
      desiredWorker(framework, devices.names(), attributeID, local, status, true);
    } else {
      tChannelSelector channels;
      channels.select(framework, activeProperty, attributeID, status);
      desiredWorker(framework, channels.names(), attributeID, local, status, false);
    }
    // After a failure the caller keeps the old value. This differs from the time getters, which
    // write a zero time, so the two must not be brought onto one path without care for callers
    // that read the value after an error.
    if (status.isNotFatal()) *value = local;
  };
  auto results = [&](tTraceDescriptors& r) {
    if (value) r.scalar("*paramValue", *value, kDesiredTraceType<T>);
  };
  return runFrame<kTaskExportCallersTextForm>({.tracedName = e.tracedName, .errorTextAddress = errorText,
                                               .source = kHandWrittenSource, .errorTextName = kDesiredErrorTextName},
                                              asTask(task), params, work, results);
}

}  // namespace

// These overloads are the entry points for the rows: the template behind them sits in an unnamed
// namespace and cannot be reached from another source. Each does no more than fix T through the
// type of its value pointer.
int32_t runDesiredExport(const tDesiredExport& e, VyrTaskHandle task, LStrHandle* activeProperty,
                         uint32_t attributeID, double* value, LStrHandle* errorText) {
  return runDesired(e, task, activeProperty, attributeID, value, errorText);
}
int32_t runDesiredExport(const tDesiredExport& e, VyrTaskHandle task, LStrHandle* activeProperty,
                         uint32_t attributeID, int32_t* value, LStrHandle* errorText) {
  return runDesired(e, task, activeProperty, attributeID, value, errorText);
}
int32_t runDesiredExport(const tDesiredExport& e, VyrTaskHandle task, LStrHandle* activeProperty,
                         uint32_t attributeID, uint32_t* value, LStrHandle* errorText) {
  return runDesired(e, task, activeProperty, attributeID, value, errorText);
}

// --- The channels to read, the task's name and the single-value getters ---

namespace {

// The channels to read: "taskName" and the lock, the caller's text as it
// came in (kTaskExportCallersTextForm). The task's name: no "taskName", the
// lock, the text made for the trace (kTaskExportNoNameTraceForm); get2304
// the same untraced (kTaskExportStatusOnlyForm); get2307 and get2308 on the
// named-object kind, untraced (kNamedObjectStatusOnlyForm).

constexpr uint32_t kTaskNameIDLine = 52;
// Reported as the place of get2304's identifier error. It is a fixed value and does not follow the
// position of the test in this source.
constexpr uint32_t k2304IDLine = 86;
// The lines of get2307 and get2308: the null test, the identifier test, then
// the session's text, the name's text and the qualified name that cannot be
// made.
constexpr uint32_t k2307Lines[5] = {121, 125, 132, 135, 146};
// The same five places in the same order as k2307Lines, each 50 higher: 121 becomes 171 and 146
// becomes 196. getByQualifiedName picks them by index, so the order matters and an entry cannot be
// left out.
constexpr uint32_t k2308Lines[5] = {171, 175, 182, 185, 196};
// The one identifier get1276 accepts; any other gives kErrorAttributeClassMismatch.
constexpr uint32_t kTaskNameAttribute = 0x1276;

// The first error wins: a status that is already fatal keeps its code and place, so a later check
// cannot hide the cause.
void raise(tStatus2& status, int32_t code, uint32_t line) {
  if (status.isNotFatal()) status.setCode(code, kComponent, kHandWrittenSource, line);
}
// A null value pointer, for which no line is given: it names its own.
void raiseNullValue(tStatus2& status) {
  // Follows the same first-error rule as raise.
  if (status.isNotFatal()) QZ_SET_STATUS_FROM(status, kErrorNullOutput, kHandWrittenSource);
}

// The read attribute of the channels to read: kErrorWrongClass as the bare
// code when the reader has none of that class.
tStringVectorAttribute* channelsToReadAttribute(tTask& task, tStatus2& status) {
  // A null result goes together with an error in the status, so callers need only stop. Both do:
  // set1823 returns, and reset1823 skips its reset.
  iAttribute* attribute = nQZMSAI100::getReadAttributePtr(task, nQZMSAI100::kAttributeChannelsToRead, status);
  if (status.isFatal()) return nullptr;
  return castToAttribute<tStringVectorAttribute>(attribute, status);
}

// The host byte of a single value: 1 for any value but 0.
void writeByte(uint8_t* value, uint32_t framework) { *value = framework != 0 ? 1 : 0; }

// A single value of the object the session-qualified name names; the frame
// refuses a null value, then another identifier, before the name is read.
// The byte is 0 after a name the frame could not qualify.
int32_t getByQualifiedName(void* session, LStrHandle* objectName, uint32_t attributeID, uint8_t* value,
                           LStrHandle* extendedErrorInfo, uint32_t identifier, const uint32_t (&lines)[5],
                           void (*get)(const std::u16string&, uint32_t&, tStatus2&)) {
  // The frame makes the checks and builds the name, so everything it needs for its errors is
  // handed over as data: lines[0] for the null value, lines[1] for the identifier, and lines[2] to
  // lines[4] for the three steps of qualifying the name.
  const tNamedObject<> object{.session = session,
                              .name = objectName,
                              .checks = {.checksOutput = true,
                                         .output = value,
                                         .nullLine = lines[0],
                                         .ownAttributeID = identifier,
                                         .attributeID = attributeID,
                                         .attributeLine = lines[1],
                                         .qualifyLines = {lines[2], lines[3], lines[4]}}};
  return runFrame<kNamedObjectStatusOnlyForm>(
      {.errorTextAddress = extendedErrorInfo, .source = kHandWrittenSource}, object, tTraceNothing{},
      workOrNotFound(
          [&](tStatus2& status, const tCaseInsensitiveWString& name) {
            // Starts at 0, so a framework call that fails without setting it gives the host byte
            // 0.
            uint32_t framework = 0;
            get(name.str(), framework, status);
            // Written without looking at the status, so the byte is defined after a failed call
            // too. The pointer is known to be good because the frame refuses a null one first.
            writeByte(value, framework);
          },
          [&](tStatus2&) { writeByte(value, 0); }));
}

}  // namespace

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

// The names come from the task's reader, are joined into one text, become the task's
// active-channel string and are then copied to the caller. This getter therefore changes the task:
// a later call that works from the active string sees these names.
QZOXKAI_API int32_t get1823(VyrTaskHandle task, LStrHandle* channels, uint32_t attributeID, LStrHandle* channelsToRead,
                            LStrHandle* extendedErrorInfo) {
  auto params = [&](tTraceDescriptors& p) { p.text("channels", channels ? *channels : nullptr); };
  // A call whose task lock could not be had empties the caller's string too,
  // before its returns are traced.
  bool ran = false;
  // Called from the results and again after the frame, so the string is emptied whether or not the
  // results were traced. Setting ran makes it act once: if the lock failed and the results ran,
  // the second call finds ran true and does nothing.
  auto emptyUnlessRan = [&] {
    if (!ran) nAccessor::emptyText(channelsToRead);
    ran = true;
  };
  auto work = [&](tStatus2& status) {
    // Set before anything can fail: once the work has started, its own last step does the
    // emptying, and emptyUnlessRan must not wipe a string that was filled.
    ran = true;
    if (!channelsToRead) return raiseNullValue(status);
    tTask& t = *asTask(task);
    if (iTaskReader* reader = getTaskReader(&t, status)) {
      tWStringVector names;
      reader->getChannelsToRead(0, names, status);
      std::u16string text;
      if (status.isNotFatal()) nAccessor::joinNames(names, text, status);
      if (status.isNotFatal()) {
        // A reference, so the assignment below replaces the task's own string and not a copy.
        std::u16string& active = nQZMSAI100::getActiveChannelString(t);
        active = std::move(text);
        // Has to read active, because text was moved from in the step before.
        nAccessor::writeText(active, *channelsToRead, status);
      }
    }
    // Catches a failure of any step above: no reader, names that could not be read or joined, or a
    // string that could not be written. In the last case the active string has already been
    // replaced and stays so.
    if (status.isFatal()) nAccessor::emptyText(channelsToRead);
  };
  auto results = [&](tTraceDescriptors& r) {
    emptyUnlessRan();
    r.text("channelsToRead", channelsToRead ? *channelsToRead : nullptr);
  };
  const int32_t code =
      runFrame<kTaskExportCallersTextForm>({.tracedName = "getReadChannelsToRead", .errorTextAddress = extendedErrorInfo,
                                     .source = kHandWrittenSource, .errorTextName = kCallersErrorTextName},
                                    asTask(task), params, work, results);
  // Covers a frame that ended without running either the work or the results. The code was stored
  // first, so this cannot affect what is returned.
  emptyUnlessRan();
  return code;
}

QZOXKAI_API int32_t set1823(VyrTaskHandle task, LStrHandle* channels, uint32_t attributeID, LStrHandle* channelsToRead,
                            LStrHandle* extendedErrorInfo) {
  auto params = [&](tTraceDescriptors& p) {
    p.text("channels", channels ? *channels : nullptr);
    p.text("channelsToRead", channelsToRead ? *channelsToRead : nullptr);
  };
  auto work = [&](tStatus2& status) {
    if (!channelsToRead) return raiseNullValue(status);
    tTask& t = *asTask(task);
    tCaseInsensitiveWString text;
    hostStringToWideString(*channelsToRead, text, status);
    if (status.isFatal()) return;
    std::u16string& active = nQZMSAI100::getActiveChannelString(t);
    // The active string takes the caller's text as a whole before it is split into names, and it
    // stays replaced when a later step fails.
    active = text.str();
    tWStringVector names;
    nAccessor::splitNames(tAttributeWString(active.c_str()), names, status);
    // The attribute is looked up only when the split succeeded, so a bad list ends the work with
    // the split's own error and the attribute unchanged.
    tStringVectorAttribute* attribute = status.isNotFatal() ? channelsToReadAttribute(t, status) : nullptr;
    if (!attribute) return;
    // The same names in the same order, ignoring case, change nothing.
    const bool unchanged = attribute->state == nQZMEL200::kAttributeStateSet && !attribute->committalStrategy &&
                           attributeValuesEqual(attribute->desiredValue, names);
    // With {a, b} already set and no committal strategy, {A, b} stops here while {b, a} goes on.
    // With a strategy present even equal names are set again, so that the commit takes place. The
    // task loses its verified state only when the set returns true.
    if (!unchanged && setVectorAttributeWithCommit(*attribute, names, status))
      nQZMSAI100::setAttributeStateNotVerified(t, status);
  };
  return runFrame<kTaskExportCallersTextForm>({.tracedName = "setReadChannelsToRead",
                                               .errorTextAddress = extendedErrorInfo,
                                               .source = kHandWrittenSource,
                                               .errorTextName = kCallersErrorTextName},
                                              asTask(task), params, work);
}

QZOXKAI_API int32_t reset1823(VyrTaskHandle task, LStrHandle* channels, uint32_t attributeID,
                              LStrHandle* extendedErrorInfo) {
  auto params = [&](tTraceDescriptors& p) { p.text("channels", channels ? *channels : nullptr); };
  auto work = [&](tStatus2& status) {
    tTask& t = *asTask(task);
    tStringVectorAttribute* attribute = channelsToReadAttribute(t, status);
    // The attribute state is marked as not verified only when the reset returns true. Unlike
    // get1823 and set1823, this leaves the active-channel string as it is.
    if (attribute && resetAttributeCommitted(*attribute, status)) nQZMSAI100::setAttributeStateNotVerified(t, status);
  };
  return runFrame<kTaskExportCallersTextForm>({.tracedName = "resetReadChannelsToRead",
                                               .errorTextAddress = extendedErrorInfo, .source = kHandWrittenSource,
                                               .errorTextName = kCallersErrorTextName},
                                              asTask(task), params, work);
}

QZOXKAI_API int32_t get1276(VyrTaskHandle task, uint32_t attributeID, LStrHandle* value, LStrHandle* extendedErrorInfo) {
  auto params = [&](tTraceDescriptors& p) { p.scalar("attributeID", attributeID, kTraceGetAttributeId); };
  auto work = [&](tStatus2& status) {
    // The identifier is tested before the value, so a call that is wrong in both reports the
    // mismatch.
    if (attributeID != kTaskNameAttribute) return raise(status, kErrorAttributeClassMismatch, kTaskNameIDLine);
    if (!value) return raiseNullValue(status);
    nAccessor::writeText(asTask(task)->getName(), *value, status);
  };
  // The value may still be null here, since the work refuses it but the trace of the results makes
  // its own test.
  auto results = [&](tTraceDescriptors& r) { r.text("taskNameValue", value ? *value : nullptr); };
  return runFrame<kTaskExportNoNameTraceForm>({.tracedName = "getTaskName", .errorTextAddress = extendedErrorInfo,
                                               .source = kHandWrittenSource},
                                              asTask(task), params, work, results);
}

QZOXKAI_API int32_t get2304(VyrTaskHandle task, LStrHandle* activeProperty, uint32_t attributeID, uint8_t* value,
                            LStrHandle* extendedErrorInfo) {
  return runFrame<kTaskExportStatusOnlyForm>(
      {.errorTextAddress = extendedErrorInfo, .source = kHandWrittenSource}, asTask(task), tTraceNothing{},
      [&](tStatus2& status) {
        if (attributeID != 0x2304) return raise(status, kErrorAttributeClassMismatch, k2304IDLine);
        if (!value) return raiseNullValue(status);
        tTask& t = *asTask(task);
        nAccessor::tChannelSelector channels;
        channels.select(t, activeProperty, attributeID, status);
        uint32_t framework = 0;
        // Skipped after a failed selection, which leaves framework at 0. The byte is written below
        // in either case, so past the two checks the caller gets 0 and not an old value; a call
        // refused by a check leaves the byte alone.
        if (status.isNotFatal()) nQZMSAI100::get2304(&t, channels.names(), framework, status);
        writeByte(value, framework);
      });
}

// Binds the identifier, the error places and the framework function; get2307 and get2308 differ in
// nothing else, so a change in behaviour belongs in getByQualifiedName.
QZOXKAI_API int32_t get2307(void* session, LStrHandle* objectName, uint32_t attributeID, uint8_t* value,
                            LStrHandle* extendedErrorInfo) {
  return getByQualifiedName(session, objectName, attributeID, value, extendedErrorInfo, 0x2307, k2307Lines,
                            nQZMSAI100::get2307);
}

QZOXKAI_API int32_t get2308(void* session, LStrHandle* objectName, uint32_t attributeID, uint8_t* value,
                            LStrHandle* extendedErrorInfo) {
  return getByQualifiedName(session, objectName, attributeID, value, extendedErrorInfo, 0x2308, k2308Lines,
                            nQZMSAI100::get2308);
}

// The device's capability 0x304E; any other identifier is refused at once,
// with nothing traced and no error text.
QZOXKAI_API int32_t get304E(void* session, LStrHandle* activeProperty, uint32_t attributeID, UHandle* value,
                            LStrHandle* extendedErrorInfo) {
  // Returned before anything is forwarded, so value and extendedErrorInfo are left as the caller
  // passed them.
  if (attributeID != 0x304E) return kErrorAttributeClassMismatch;
  return getCapabilitiesI32EnumVtrAP(session, activeProperty, attributeID, value, extendedErrorInfo);
}
