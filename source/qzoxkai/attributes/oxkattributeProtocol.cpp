/*
 * Sets and resets the values of attributes, in plain, committed and observable variants. A set
 * stores the caller's value as the desired value and the coercer's result as the coerced one; a
 * reset copies the default into both. The new values are copied and checked before the attribute
 * is touched, so a failed copy leaves it as it was. The other variants build on the plain
 * operation: they save the old contents where they may have to be put back, then call the
 * observer, if the attribute has one, and last the committal strategy, whose result replaces the
 * plain one.
 */
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

namespace {

void raiseOutOfMemory(tStatus2& status, const nStatusLine::tPlace& place) {
  QZ_RAISE_AT(status, kErrorOutOfMemory, place);
}

// A copy of a value of an attribute whose values `S` serialises: a text of
// the channel-name or scale-name strategy fails at that strategy's place,
// any other value as checkAttributeAllocation says.
template <class S, class T>
void checkCopy(const T& value, tStatus2& status) {
  // The branch is chosen at compile time from value type and strategy. Only the recorded place
  // differs; the error is out of memory in each case.
  if constexpr (std::is_same_v<T, tAttributeWString> &&
                std::is_same_v<S, nQZMEL200::tChannelNameAttributeSerializationStrategy>) {
    if (value.allocationFailed()) raiseOutOfMemory(status, nStatusLine::kAttributeChannelNameCopy);
  } else if constexpr (std::is_same_v<T, tAttributeWString> &&
                       std::is_same_v<S, nQZMEL200::tScaleNameAttributeSerializationStrategy>) {
    if (value.allocationFailed()) raiseOutOfMemory(status, nStatusLine::kAttributeScaleNameCopy);
  } else {
    checkAttributeAllocation(value, status);
  }
}

// The fields of an observable attribute that are not values, but for its
// coercer and coercer context.
template <class A>
void copyOtherFields(A& to, const A& from) {
  // The snapshot refers to the same owner, strategies and observer as the attribute; only the
  // values are copied separately.
  to.identifier = from.identifier;
  to.owner = from.owner;
  to.committalStrategy = from.committalStrategy;
  to.retrievalStrategy = from.retrievalStrategy;
  to.flag = from.flag;
  to.state = from.state;
  to.observer = from.observer;
}

// Copies every field of an attribute but its coercer into a previous-value
// copy; the values through checked copies.
template <class A>
void takeSnapshot(A& previous, const A& attribute, tStatus2& status) {
  copyOtherFields(previous, attribute);
  using S = typename A::strategy_type;
  // A failed copy does not stop the remaining ones. The caller learns of it from the status, which
  // then keeps the set or reset from changing the attribute.
  nQZMEL200::copyAttributeValue(previous.defaultValue, attribute.defaultValue);
  checkCopy<S>(previous.defaultValue, status);
  nQZMEL200::copyAttributeValue(previous.desiredValue, attribute.desiredValue);
  checkCopy<S>(previous.desiredValue, status);
  nQZMEL200::copyAttributeValue(previous.coercedValue, attribute.coercedValue);
  checkCopy<S>(previous.coercedValue, status);
}

// Puts every field of the snapshot back (moving the values: nothing to fail).
template <class A>
void restoreSnapshot(A& attribute, A& previous) {
  // The snapshot's values are moved out, so afterwards it is fit only for deletion, which the
  // callers of notifyAndCommit do next.
  copyOtherFields(attribute, previous);
  attribute.defaultValue = std::move(previous.defaultValue);
  attribute.desiredValue = std::move(previous.desiredValue);
  attribute.coercedValue = std::move(previous.coercedValue);
}

// The common end of the observable set and reset: the observer, its undo,
// then the commit.
template <class A>
uint32_t notifyAndCommit(A& attribute, A* previous, uint32_t result, tStatus2& status) {
  // The status check also ensures that the snapshot is complete, because a failed copy makes the
  // status fatal. The result is not looked at: the observer is called even when the set found
  // nothing to change.
  if (attribute.observer && status.isNotFatal()) {
    attribute.observer->attributeChanged(*previous, attribute, status);
    if (status.isFatal()) {
      // An observer can veto the change by failing. The old contents come back, the result says
      // that nothing changed, and the fatal status keeps the commit below from running.
      restoreSnapshot(attribute, *previous);
      result = 0;
    }
  }
  if (attribute.committalStrategy && status.isNotFatal()) result = attribute._invokeCommittalStrategy(status);
  return result;
}

// Each entry is the first and last identifier of a run, both included. The lookup is a binary
// search, so the runs must be in ascending order and must not overlap.
const uint32_t kTriggerTimingRuns[][2] = {
#include "triggerTimingAttributes.inc"
};

}  // namespace

void checkAttributeAllocation(const tAttributeWString& value, tStatus2& status) {
  if (value.allocationFailed()) raiseOutOfMemory(status, nStatusLine::kAttributeTextCopy);
}
void checkAttributeAllocation(const tI32Vector& value, tStatus2& status) {
  if (value.allocationFailed()) raiseOutOfMemory(status, nStatusLine::kAttributeI32VectorCopy);
}
void checkAttributeAllocation(const tF64Vector& value, tStatus2& status) {
  if (value.allocationFailed()) raiseOutOfMemory(status, nStatusLine::kAttributeF64VectorCopy);
}
void checkAttributeAllocation(const tWStringVector& value, tStatus2& status) {
  // A list of texts can fail in two ways, in the text of an element or in the list's own storage,
  // and each has its own place.
  for (const tAttributeWString& element : value)
    if (element.allocationFailed()) raiseOutOfMemory(status, nStatusLine::kAttributeTextElementCopy);
  if (value.allocationFailed()) raiseOutOfMemory(status, nStatusLine::kAttributeTextVectorCopy);
}

void setBareStatusCode(tStatus2& status, int32_t code) {
  // Whatever the status held, a fatal error included, is dropped, and the code is then set without
  // source or line.
  status.clear();
  status._allocateImplementationObject(code, nullptr, nullptr, 0, nullptr);
}

// Returns 1 when the value was stored, and 0 when it was refused, failed or changed nothing.
template <class T, class S>
uint32_t setAttributeValue(tAttribute<T, S>& attribute, uint32_t state, const T& value, tStatus2& status) {
  if (status.isFatal()) return 0;
  // The owner is asked only for attributes without a committal strategy; the others go straight on
  // to the comparison.
  if (!attribute.committalStrategy && attribute.owner && attribute.owner->refusesChanges(status)) {
    attribute.setStatusAndDescription(kErrorAttributeChangeRefused, status);
    return 0;
  }
  // The question to the owner can itself fail without the answer being a refusal.
  if (status.isFatal()) return 0;
  // The comparison is with the desired value, not the coerced one. If 12 was set and coerced to
  // 10, setting 12 again in the same state returns 0, while setting 10 runs the coercer and stores
  // the new value.
  if (attribute.state == state && attributeValuesEqual(value, attribute.desiredValue)) return 0;
  // Both copies first: a failed one leaves the attribute alone. The coercer
  // sees the candidate also when a copy failed, with the status saying so.
  T desired(value);
  checkCopy<S>(desired, status);
  T candidate(value);
  checkCopy<S>(candidate, status);
  if (attribute.coercer) attribute.coercer->coerce(candidate, attribute.identifier, attribute.coercerContext, status);
  if (status.isFatal()) return 0;
  attribute.state = state;
  attribute.flag = 0;
  attribute.desiredValue = std::move(desired);
  attribute.coercedValue = std::move(candidate);
  return 1;
}

template <class T, class S>
uint32_t setAttributeCommitted(tAttribute<T, S>& attribute, uint32_t state, const T& value, tStatus2& status) {
  // Without a strategy there is nothing to commit and so nothing to undo, and the saved copies
  // below are spared.
  if (!attribute.committalStrategy) return setAttributeValue(attribute, state, value, status);
  if (status.isFatal()) return 0;
  const uint32_t savedFlag = attribute.flag;
  const uint32_t savedState = attribute.state;
  // The old values are copied before the change, because a copy that failed later would leave
  // nothing to go back to.
  T savedDesired(attribute.desiredValue);
  checkCopy<S>(savedDesired, status);
  T savedCoerced(attribute.coercedValue);
  checkCopy<S>(savedCoerced, status);
  if (status.isFatal()) return 0;
  // The return value is ignored, so the strategy is invoked even if the value was unchanged. The
  // single status check below then covers a failure of the set as well as of the commit.
  setAttributeValue(attribute, state, value, status);
  uint32_t result = attribute._invokeCommittalStrategy(status);
  if (status.isFatal()) {
    attribute.flag = savedFlag;
    attribute.state = savedState;
    attribute.desiredValue = std::move(savedDesired);
    attribute.coercedValue = std::move(savedCoerced);
    return 0;
  }
  return result;
}

// Neither the coercer nor the owner is consulted, and there is no test for an unchanged value: a
// reset that does not fail returns 1, even on an attribute already at its default.
template <class T, class S>
uint32_t resetAttributeValue(tAttribute<T, S>& attribute, tStatus2& status) {
  if (status.isFatal()) return 0;
  T desired(attribute.defaultValue);
  checkCopy<S>(desired, status);
  T coerced(attribute.defaultValue);
  checkCopy<S>(coerced, status);
  if (status.isFatal()) return 0;
  attribute.state = nQZMEL200::kAttributeStateDefault;
  attribute.flag = 0;
  attribute.desiredValue = std::move(desired);
  attribute.coercedValue = std::move(coerced);
  return 1;
}

template <class T, class S>
uint32_t resetAttributeCommitted(tAttribute<T, S>& attribute, tStatus2& status) {
  uint32_t result = resetAttributeValue(attribute, status);
  // The strategy's result replaces the 1 of the reset; without a strategy that 1 is returned.
  if (attribute.committalStrategy && status.isNotFatal()) result = attribute._invokeCommittalStrategy(status);
  return result;
}

// Returns null both for a status that was fatal on entry and for a failed allocation. The caller
// owns the object and deletes it.
template <class A>
A* constructAttribute(tAttributeID identifier, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  A* attribute = new (std::nothrow) A(identifier);
  // No line is given for a previous-value copy that cannot be made.
  if (!attribute) QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kAttributeSource);
  return attribute;
}

template <class T, class S>
uint32_t setObservableAttributeCommitted(tAttributeObservable<T, S>& attribute, const T& value, tStatus2& status) {
  using A = tAttributeObservable<T, S>;
  if (status.isFatal()) return 0;
  // The identifier is fetched before constructAttribute's body runs, so a failure there is seen by
  // its status check and gives null.
  A* previous = constructAttribute<A>(attribute.getID(status), status);
  if (previous && status.isNotFatal()) takeSnapshot(*previous, attribute, status);
  // Called even if the snapshot could not be made: the status is then fatal and the call returns 0
  // at once, so the attribute never changes without a complete snapshot.
  uint32_t result = setAttributeValue(attribute, nQZMEL200::kAttributeStateSet, value, status);
  if (previous) result = notifyAndCommit(attribute, previous, result, status);
  delete previous;
  return result;
}

template <class T, class S>
uint32_t resetObservableAttribute(tAttributeObservable<T, S>& attribute, tStatus2& status) {
  using A = tAttributeObservable<T, S>;
  if (status.isFatal()) return 0;
  A* previous = constructAttribute<A>(attribute.getID(status), status);
  // As in the observable set, the snapshot has to be taken before the reset, since the observer is
  // handed the old and the new contents together.
  if (previous && status.isNotFatal()) takeSnapshot(*previous, attribute, status);
  uint32_t result = resetAttributeValue(attribute, status);
  if (previous) result = notifyAndCommit(attribute, previous, result, status);
  delete previous;
  return result;
}

bool isTriggerTimingAttribute(uint32_t identifier) noexcept {
  const auto* end = std::end(kTriggerTimingRuns);
  // Finds the first run that starts after the identifier; only the run before it can contain the
  // identifier. With runs 10 to 12 and 20 to 25, 22 is checked against 25 and found, 15 against 12
  // and not found, and 5 has no run before it.
  const auto* run = std::upper_bound(std::begin(kTriggerTimingRuns), end, identifier,
                                     [](uint32_t id, const uint32_t(&r)[2]) { return id < r[0]; });
  return run != std::begin(kTriggerTimingRuns) && identifier <= run[-1][1];
}

// The operations of every class the framework makes: the plain ones for
// each value type and strategy, the observable ones for the observable
// classes, and previous-value copies of both.
#define QZ_INSTANTIATE_tAttribute(T, S)                                                               \
  template uint32_t setAttributeValue(tAttribute<T, S>&, uint32_t, const T&, tStatus2&);              \
  template uint32_t setAttributeCommitted(tAttribute<T, S>&, uint32_t, const T&, tStatus2&);          \
  template uint32_t resetAttributeValue(tAttribute<T, S>&, tStatus2&);                                \
  template uint32_t resetAttributeCommitted(tAttribute<T, S>&, tStatus2&);
#define QZ_INSTANTIATE_tAttributeObservable(T, S)                                                     \
  template uint32_t setObservableAttributeCommitted(tAttributeObservable<T, S>&, const T&, tStatus2&); \
  template uint32_t resetObservableAttribute(tAttributeObservable<T, S>&, tStatus2&);
// The class name is pasted into the name of the macro to use, so a further class in the list needs
// a QZ_INSTANTIATE_ macro of its own.
#define QZ_INSTANTIATE_ATTRIBUTE_CLASS(Class, T, S, suffix)                                           \
  QZ_INSTANTIATE_##Class(T, nQZMEL200::S)                                                             \
  template nQZMEL200::Class<T, nQZMEL200::S>* constructAttribute<nQZMEL200::Class<T, nQZMEL200::S>>(  \
      tAttributeID, tStatus2&);
// The templates are defined in this source file, so code elsewhere can link only to the
// combinations instantiated by this list.
QZVYX_ATTRIBUTE_CLASSES(QZ_INSTANTIATE_ATTRIBUTE_CLASS)
#undef QZ_INSTANTIATE_ATTRIBUTE_CLASS
#undef QZ_INSTANTIATE_tAttributeObservable
#undef QZ_INSTANTIATE_tAttribute

}  // namespace nQZOXKAI100
