// The task's own attributes through typed values, and the reader's and
// writer's attribute objects.
#include <qzvyx/taskAttributes.h>

#include <memory>
#include <new>
#include <utility>

#include <qzvyx/iTaskReader.h>
#include <qzvyx/iTaskWriter.h>
#include <qzvyx/timingAttributes.h>

#include "attributes/attributeValueAccess.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "taskAttributes";

// The field values an attribute is put back to when a commit fails.
template <class A>
struct tSavedFields {
  explicit tSavedFields(const A& a)
      : flag(a.flag), state(a.state), desired(a.desiredValue), coerced(a.coercedValue) {}
  // Copying a value can fail without an exception, so the copies must be checked here before they
  // are relied on for a restore.
  bool allocationFailed() const {
    return nQZMEL200::attributeValueAllocationFailed(desired) || nQZMEL200::attributeValueAllocationFailed(coerced);
  }
  // Moves the saved values out, so one saved set serves a single restore.
  void restore(A& a) {
    a.flag = flag;
    a.state = state;
    a.desiredValue = std::move(desired);
    a.coercedValue = std::move(coerced);
  }
  uint32_t flag, state;
  typename A::value_type desired, coerced;
};

// The owner's commit of an attribute that commits at once; the fields are
// put back when it fails.
template <class A>
uint32_t commitOrRestore(A& typed, tSavedFields<A>& saved, tStatus2& status) {
  // The strategy sees the new fields already in place, which is why a failure has to put the old
  // ones back. The 0 returned then keeps callers from reporting a change.
  uint32_t changed = typed._invokeCommittalStrategy(status);
  if (status.isFatal()) {
    saved.restore(typed);
    return 0;
  }
  return changed;
}

}  // namespace

// Replaces whatever the status held with the code alone, without file, description or other
// detail.
void setBareCode(tStatus2& status, int32_t code) {
  status.clear();
  status._allocateImplementationObject(code, nullptr, nullptr, 0, nullptr);
}

void readAttributeInto(iAttribute& attribute, tValue& value, tStatus2& status) {
  if (status.isFatal()) return;
  bool known = withTypedAttribute(attribute, [&](auto& typed) {
    using T = typename std::remove_reference_t<decltype(typed)>::value_type;
    // The caller's value names the wanted type by what it already holds; there is no conversion.
    // This return leaves only the lambda, so `known` still becomes true.
    if (!value.get<T>()) return setBareCode(status, kErrorWrongClass);
    // Retrieval comes before the read of coercedValue because it may refresh that field; after a
    // failed retrieval the caller's value stays as it was.
    typed._invokeRetrievalStrategy(status);
    if (status.isFatal()) return;
    if constexpr (std::is_same_v<T, uint32_t>) {
      // Booleans and plain numbers are both stored as uint32_t, so only the catalogue tells them
      // apart: a stored 1 comes back as kBool when its entry says so, and as kU32 otherwise, also
      // when there is no entry.
      const tAttributeCatalogueEntry* entry = findAttributeCatalogueEntry(typed.identifier);
      value = tValue(typed.coercedValue, entry && entry->type == tAttributeValueType::kBool
                                             ? tAttributeValueType::kBool
                                             : tAttributeValueType::kU32);
    } else {
      value = tValue(typed.coercedValue);
    }
    if (value.allocationFailed()) setError(status, kErrorOutOfMemory, kFile, __LINE__);
  });
  if (!known) setBareCode(status, kErrorWrongClass);
}

namespace {

// Puts the value in as desired and coerced value (through the coercer, when
// asked) in `state`, then commits an attribute that commits at once, with
// every field put back when the commit fails. Every copy is made before the
// attribute is touched. Nonzero when the attribute changed.
template <class A>
uint32_t replaceValue(A& typed, const typename A::value_type& value, uint32_t state, bool coerce, tStatus2& status) {
  using T = typename A::value_type;
  T desired(value), coerced(value);
  tSavedFields<A> saved(typed);
  if (nQZMEL200::attributeValueAllocationFailed(desired) || nQZMEL200::attributeValueAllocationFailed(coerced) ||
      saved.allocationFailed()) {
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
    return 0;
  }
  // Only the local copy is coerced, so a coercer that fails leaves the attribute untouched, and
  // desiredValue keeps what was asked for even where coercedValue differs.
  if (coerce && typed.coercer) typed.coercer->coerce(coerced, typed.identifier, typed.coercerContext, status);
  if (status.isFatal()) return 0;
  typed.desiredValue = std::move(desired);
  typed.coercedValue = std::move(coerced);
  typed.state = state;
  typed.flag = 0;
  // Without a committal strategy the result is 1 even if the new value equals the old one; with
  // one, the strategy decides whether anything changed.
  return typed.committalStrategy ? commitOrRestore(typed, saved, status) : 1;
}

}  // namespace

uint32_t writeAttributeFrom(iAttribute& attribute, const tValue& value, tStatus2& status) {
  if (status.isFatal()) return 0;
  uint32_t changed = 0;
  bool known = withTypedAttribute(attribute, [&](auto& typed) {
    using T = typename std::remove_reference_t<decltype(typed)>::value_type;
    const T* given = value.get<T>();
    if (!given) return setBareCode(status, kErrorWrongClass);
    // The owner is asked only about attributes without a committal strategy; those with one go
    // straight on to replaceValue and its commit.
    if (!typed.committalStrategy && typed.owner && typed.owner->refusesChanges(status))
      return typed.setStatusAndDescription(kErrorAttributeChangeRefused, status);
    // refusesChanges may itself have made the status fatal while returning false, hence the second
    // test.
    if (status.isNotFatal()) changed = replaceValue(typed, *given, nQZMEL200::kAttributeStateSet, true, status);
  });
  if (!known) setBareCode(status, kErrorWrongClass);
  return changed;
}

uint32_t resetAttributeToDefault(iAttribute& attribute, tStatus2& status) {
  if (status.isFatal()) return 0;
  uint32_t changed = 0;
  bool known = withTypedAttribute(attribute, [&](auto& typed) {
    // The default goes in uncoerced as both desired and coerced value, and the state records that
    // it is a default rather than a set value. A commit that fails brings back the earlier value
    // and state.
    changed = replaceValue(typed, typed.defaultValue, nQZMEL200::kAttributeStateDefault, false, status);
  });
  if (!known) setBareCode(status, kErrorWrongClass);
  return changed;
}

// --- Output channels and attribute owners ---

bool tTaskModel::hasChannelsOfDirection(bool output) const {
  std::lock_guard lock(_mutex);
  for (const tChannel& channel : _channels.channels()) {
    // Every kind other than these three counts as input. A task with only a counter output channel
    // gives true for output and false for input; a task without channels gives false for both.
    bool isOutput = channel.kind == kChannelAnalogOutput || channel.kind == kChannelDigitalOutput ||
                    channel.kind == kChannelCounterOutput;
    if (isOutput == output) return true;
  }
  return false;
}

std::unique_ptr<tAttributeOwner> newAttributeOwner(tAttributeOwnerKind kind, tAttributeOwner* parent,
                                                  tStatus2& status) {
  if (status.isFatal()) return nullptr;
  std::unique_ptr<tAttributeOwner> owner(new (std::nothrow) tAttributeOwner(kind, parent));
  if (!owner) {
    setError(status, kErrorOutOfMemory, kFile, __LINE__);
    return nullptr;
  }
  owner->createCatalogueAttributes(status);
  // If creating the attributes fails, the partly filled owner is destroyed on return and the
  // caller gets null with the fatal status.
  return status.isFatal() ? nullptr : std::move(owner);
}


// --- The framework's calls ---

namespace {

// The task's own attribute of that identifier: kErrorAttributeNotSupported naming it when the
// task has none.
iAttribute* taskAttribute(tTaskUse& use, tAttributeID attributeID, tStatus2& status) {
  // The model must be prepared before the lookup. Null comes back from here with no error added by
  // this function, while a failed lookup raises its own.
  if (!use || !use.model().prepareAttributeUse(status)) return nullptr;
  iAttribute* attribute = use.model().taskAttributes().getAttribute(attributeID);
  if (!attribute) tErrorReport().property(attributeID).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
  return attribute;
}

}  // namespace

// `value` must come in holding the type to be read, as readAttributeInto requires. `use` lives to
// the end of the function and so covers both the lookup and the read.
void getTaskAttribute(tTask& task, tAttributeID attributeID, tValue& value, tStatus2& status) {
  tCallLogEntry("getTaskAttribute").task("task", &task).number("attributeID", uint64_t(attributeID));
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  if (iAttribute* attribute = taskAttribute(use, attributeID, status)) {
    readAttributeInto(*attribute, value, status);
    // Only a successful read is recorded, so a failed query leaves the last queried attribute as
    // it was.
    if (status.isNotFatal()) use.model().setLastQueriedAttribute(attributeID);
  }
}

void setTaskAttribute(tTask& task, tAttributeID attributeID, const tValue& value, tStatus2& status) {
  tCallLogEntry("setTaskAttribute").task("task", &task).number("attributeID", uint64_t(attributeID));
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  if (iAttribute* attribute = taskAttribute(use, attributeID, status))
    if (writeAttributeFrom(*attribute, value, status)) use.model().attributesChanged(status);
}

void resetTaskAttribute(tTask& task, tAttributeID attributeID, tStatus2& status) {
  tCallLogEntry("resetTaskAttribute").task("task", &task).number("attributeID", uint64_t(attributeID));
  if (status.isFatal()) return;
  tTaskUse use(&task, status);
  if (iAttribute* attribute = taskAttribute(use, attributeID, status))
    if (resetAttributeToDefault(*attribute, status)) use.model().attributesChanged(status);
}

iAttribute* getWriteAttributePtr(tTask& task, tAttributeID attributeID, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  tTaskUse use(&task, status);
  if (!use || !use.model().prepareAttributeUse(status)) return nullptr;
  // getWriter gives null when the task has no output channel, so such a task ends in
  // kErrorNoReaderOrWriter rather than in an attribute error.
  iTaskWriter* writer = task.getWriter();
  if (!writer) {
    setError(status, kErrorNoReaderOrWriter, kFile, __LINE__);
    return nullptr;
  }
  return writer->getAttributePtr(attributeID, status);
}

iAttribute* getReadAttributePtr(tTask& task, tAttributeID attributeID, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  tTaskUse use(&task, status);
  if (!use || !use.model().prepareAttributeUse(status)) return nullptr;
  // The input counterpart: a task with output channels alone has no reader to offer and gets the
  // same error code.
  iTaskReader* reader = task.getReader();
  if (!reader) {
    setError(status, kErrorNoReaderOrWriter, kFile, __LINE__);
    return nullptr;
  }
  return reader->getAttribute(attributeID, status);
}

}  // namespace nQZMSAI100
