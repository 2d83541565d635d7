// The attribute protocol: how the library reads and changes the framework's
// attribute objects itself.
//
// An attribute reached as an iAttribute is first cast to its class by class
// identity; then its coerced value is read (after its retrieval strategy),
// or a value is set: refused while the owner refuses changes (unless the
// attribute commits at once), skipped when it equals the desired value in
// the same state, coerced, stored, and, for an attribute that commits at
// once, committed with every field rolled back when the commit fails. An
// observable attribute tells its observer of each set and reset and undoes
// the change when the observer fails.
//
// Every operation does nothing and returns 0 (null for a cast) once the
// status holds an error. Sets and resets return nonzero when the attribute
// changed or was reset, or the commit's result when it commits at once; the
// caller then marks the task's attributes not verified. Every copy a set or
// reset needs is made before the attribute is touched, so a copy that cannot
// be allocated (kErrorOutOfMemory) leaves the attribute as it was, and a rollback only
// moves the saved values back and cannot fail.
//
// Text values are equal when they compare equal ignoring case; doubles by
// ==, so a NaN always counts as a change; vectors element by element.
#pragma once

#include <cstdint>

#include <qzstatus/statusCodes.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/attributes/tAttribute.h>
#include <qzstatus/statusSources.h>

#include "utilities/caseInsensitive.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;
using nQZMEL200::iAttribute;
using nQZMEL200::tAttribute;
using nQZMEL200::tAttributeID;
using nQZMEL200::tAttributeObservable;
using nQZMEL200::tAttributeWString;
using nQZMEL200::tF64Vector;
using nQZMEL200::tI32Vector;
using nQZMEL200::tWStringVector;

// The classes, by kind.
using tU32Attribute = tAttribute<uint32_t>;
using tI32Attribute = tAttribute<int32_t>;
using tU64Attribute = tAttribute<uint64_t>;
using tI64Attribute = tAttribute<int64_t>;
using tF64Attribute = tAttribute<double>;
using nQZMEL200::tSSTimeAbsolute;
using tTimeAttribute = tAttribute<tSSTimeAbsolute>;
using tStringAttribute = tAttribute<tAttributeWString>;
using tChannelNameStringAttribute =
    tAttribute<tAttributeWString, nQZMEL200::tChannelNameAttributeSerializationStrategy>;
using tScaleNameStringAttribute = tAttribute<tAttributeWString, nQZMEL200::tScaleNameAttributeSerializationStrategy>;
using tI32VectorAttribute = tAttribute<tI32Vector>;
using tF64VectorAttribute = tAttribute<tF64Vector>;
using tStringVectorAttribute = tAttribute<tWStringVector>;
using tObservableI32Attribute = tAttributeObservable<int32_t>;
using tObservableF64Attribute = tAttributeObservable<double>;
using tObservableStringAttribute = tAttributeObservable<tAttributeWString>;
using tObservableChannelNameStringAttribute =
    tAttributeObservable<tAttributeWString, nQZMEL200::tChannelNameAttributeSerializationStrategy>;

// The source that the protocol's kErrorOutOfMemory names.
inline constexpr const char* kAttributeSource = nStatusSource::kAttribute;

// Equality of two values of a kind.
template <class T>
  requires std::is_integral_v<T>
inline bool attributeValuesEqual(T a, T b) noexcept {
  return a == b;
}
inline bool attributeValuesEqual(double a, double b) noexcept { return a == b; }
// Two times are equal when both halves are.
inline bool attributeValuesEqual(const nQZMEL200::tSSTimeAbsolute& a, const nQZMEL200::tSSTimeAbsolute& b) noexcept {
  return a == b;
}
inline bool attributeValuesEqual(const tAttributeWString& a, const tAttributeWString& b) noexcept {
  return compareCaseInsensitiveW(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) == 0;
}
template <class E>
inline bool attributeValuesEqual(const nQZPAL100::tVector<E>& a, const nQZPAL100::tVector<E>& b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!attributeValuesEqual(a[i], b[i])) return false;
  return true;
}

// kErrorOutOfMemory (component, source tAttribute, the raising line) when the value
// just copied lacks its storage: a string, a vector, or each element of a
// vector of strings in order and then the vector. Nothing once the status
// holds an error; scalars never fail.
void checkAttributeAllocation(const tAttributeWString& value, tStatus2& status);
void checkAttributeAllocation(const tI32Vector& value, tStatus2& status);
void checkAttributeAllocation(const tF64Vector& value, tStatus2& status);
void checkAttributeAllocation(const tWStringVector& value, tStatus2& status);
inline void checkAttributeAllocation(const nQZMEL200::tSSTimeAbsolute&, tStatus2&) noexcept {}
template <class T>
  requires std::is_arithmetic_v<T>
inline void checkAttributeAllocation(const T&, tStatus2&) noexcept {}

// Writes a bare code: no component, file, line or description, and a
// warning in the status is replaced.
void setBareStatusCode(tStatus2& status, int32_t code);

// The attribute as class C, or null. A negative code on entry gives null and
// stays; a null attribute or one of another class gives kErrorWrongClass in the code.
template <class C>
C* castToAttribute(iAttribute* attribute, int32_t& code) noexcept {
  if (code < 0) return nullptr;
  if (attribute)
    if (void* typed = attribute->___CPPKRLDynamicCast(C::___classID)) return static_cast<C*>(typed);
  code = kErrorWrongClass;
  return nullptr;
}
// The same on a status: the kErrorWrongClass goes in as a bare code.
template <class C>
C* castToAttribute(iAttribute* attribute, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  int32_t code = status.getCode();
  C* typed = castToAttribute<C>(attribute, code);
  if (!typed) setBareStatusCode(status, code);
  return typed;
}
inline tF64Attribute* castToAttributeF64(iAttribute* attribute, tStatus2& status) {
  return castToAttribute<tF64Attribute>(attribute, status);
}
inline tU64Attribute* castToAttributeU64(iAttribute* attribute, tStatus2& status) {
  return castToAttribute<tU64Attribute>(attribute, status);
}

// A scalar attribute back to its default in state 0 (flag 0), then its
// commit when it commits at once: 1 without a committal strategy, else the
// commit's result; when the commit fails, every field is put back as it was
// and the result is 0.
template <class A>
  requires std::is_trivially_copyable_v<typename A::value_type>
uint32_t resetAttributeRestoring(A& attribute, tStatus2& status) {
  if (status.isFatal()) return 0;
  const uint32_t state = attribute.state, flag = attribute.flag;
  const typename A::value_type desired = attribute.desiredValue, coerced = attribute.coercedValue;
  attribute.desiredValue = attribute.coercedValue = attribute.defaultValue;
  attribute.state = nQZMEL200::kAttributeStateDefault;
  attribute.flag = 0;
  if (!attribute.committalStrategy) return 1;
  const uint32_t result = attribute._invokeCommittalStrategy(status);
  if (status.isNotFatal()) return result;
  attribute.state = state;
  attribute.flag = flag;
  attribute.desiredValue = desired;
  attribute.coercedValue = coerced;
  return 0;
}

// The desired value the entries of a list (at least one) agree on, into
// `value`: true when all are of class A and agree; false with `value` as it
// was when one is not (the bare kErrorWrongClass) or two differ
// (`disagree` then true, the status untouched). No retrieval runs.
template <class A, class List>
bool desiredValueOfAll(const List& attributes, typename A::value_type& value, bool& disagree, tStatus2& status) {
  disagree = false;
  A* first = castToAttribute<A>(attributes[0], status);
  if (!first) return false;
  for (size_t i = 1; i < attributes.size(); ++i) {
    A* entry = castToAttribute<A>(attributes[i], status);
    if (!entry) return false;
    if (!attributeValuesEqual(first->desiredValue, entry->desiredValue)) return !(disagree = true);
  }
  value = first->desiredValue;
  return true;
}

// The value readers get: the coerced value, after the retrieval strategy.
template <class T, class S>
const T& readAttributeValue(tAttribute<T, S>& attribute, tStatus2& status) {
  attribute._invokeRetrievalStrategy(status);
  return attribute.coercedValue;
}

// Sets the value in state `state` (1 for a caller, 2 for the library on its
// behalf); 1 when stored, 0 when refused (kErrorAttributeChangeRefused), unchanged or failed.
template <class T, class S>
uint32_t setAttributeValue(tAttribute<T, S>& attribute, uint32_t state, const T& value, tStatus2& status);
// setAttributeValue, then, for an attribute that commits at once, the commit
// (run also when the value was unchanged): its result, or 0 with every field
// rolled back when the set or the commit failed.
template <class T, class S>
uint32_t setAttributeCommitted(tAttribute<T, S>& attribute, uint32_t state, const T& value, tStatus2& status);
// Back to the default in state 0, with no refusal check and no coercer: 1.
template <class T, class S>
uint32_t resetAttributeValue(tAttribute<T, S>& attribute, tStatus2& status);
// resetAttributeValue, then the commit of an attribute that commits at once
// (its result); a failed commit after a reset is not rolled back.
template <class T, class S>
uint32_t resetAttributeCommitted(tAttribute<T, S>& attribute, tStatus2& status);
// The observable forms: set (state 1) or reset, tell the observer (also when
// the set changed nothing) with a copy of the attribute as it was, undo every
// field when the observer fails (result 0, no commit), then commit an
// attribute that commits at once (its result; a failed commit stays).
template <class T, class S>
uint32_t setObservableAttributeCommitted(tAttributeObservable<T, S>& attribute, const T& value, tStatus2& status);
template <class T, class S>
uint32_t resetObservableAttribute(tAttributeObservable<T, S>& attribute, tStatus2& status);
// A new attribute of class A for a previous-value copy: the identifier,
// nothing attached, state 3; null (kErrorOutOfMemory) when it cannot be made. The caller
// deletes it.
template <class A>
A* constructAttribute(tAttributeID identifier, tStatus2& status);

// Whether the timing attribute's value is taken from the task's trigger
// master (else from its clock master).
bool isTriggerTimingAttribute(uint32_t identifier) noexcept;

// The members by kind.

inline uint32_t setAttributeValueU32(tU32Attribute& a, const uint32_t& v, tStatus2& s) {
  return setAttributeValue(a, 1, v, s);
}
inline uint32_t setAttributeU32Committed(tU32Attribute& a, const uint32_t& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}
inline uint32_t setAttributeU32Committed(tI32Attribute& a, const int32_t& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}
inline uint32_t setObservableAttributeU32Committed(tObservableI32Attribute& a, const int32_t& v, tStatus2& s) {
  return setObservableAttributeCommitted(a, v, s);
}
inline uint32_t resetObservableAttribute32(tObservableI32Attribute& a, tStatus2& s) {
  return resetObservableAttribute(a, s);
}

inline uint32_t setAttributeU64Committed(tU64Attribute& a, uint32_t state, const uint64_t& v, tStatus2& s) {
  return setAttributeCommitted(a, state, v, s);
}
inline uint32_t setAttributeI64Committed(tI64Attribute& a, const int64_t& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}

inline uint32_t setAttributeValueF64(tF64Attribute& a, uint32_t state, const double& v, tStatus2& s) {
  return setAttributeValue(a, state, v, s);
}
inline uint32_t setAttributeF64Committed(tF64Attribute& a, uint32_t state, const double& v, tStatus2& s) {
  return setAttributeCommitted(a, state, v, s);
}
inline uint32_t setObservableAttributeF64Committed(tObservableF64Attribute& a, const double& v, tStatus2& s) {
  return setObservableAttributeCommitted(a, v, s);
}
inline uint32_t resetObservableAttributeF64(tObservableF64Attribute& a, tStatus2& s) {
  return resetObservableAttribute(a, s);
}

inline uint32_t setAttributeTimeCommitted(tTimeAttribute& a, const tSSTimeAbsolute& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}

inline uint32_t setStringAttribute(tStringAttribute& a, const tAttributeWString& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}
inline uint32_t setStringAttributeCommitted(tObservableStringAttribute& a, const tAttributeWString& v, tStatus2& s) {
  return setObservableAttributeCommitted(a, v, s);
}
inline uint32_t resetStringAttributeCommitted(tObservableStringAttribute& a, tStatus2& s) {
  return resetObservableAttribute(a, s);
}

inline uint32_t setChannelNameStringAttribute(tChannelNameStringAttribute& a, const tAttributeWString& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}
inline uint32_t setObservableStringAttributeCommitted(tObservableChannelNameStringAttribute& a,
    const tAttributeWString& v, tStatus2& s) {
  return setObservableAttributeCommitted(a, v, s);
}
inline uint32_t resetObservableStringAttribute(tObservableChannelNameStringAttribute& a, tStatus2& s) {
  return resetObservableAttribute(a, s);
}

inline uint32_t setScaleNameStringAttribute(tScaleNameStringAttribute& a, const tAttributeWString& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}

inline uint32_t setVectorAttribute(tI32VectorAttribute& a, const tI32Vector& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}

inline uint32_t setVectorAttribute2(tF64VectorAttribute& a, const tF64Vector& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}

inline uint32_t setVectorAttributeWithCommit(tStringVectorAttribute& a, const tWStringVector& v, tStatus2& s) {
  return setAttributeCommitted(a, 1, v, s);
}

// Makes a worker's attribute list with room for one entry, so that a list
// that cannot be made is raised at the place given for it (unless the status
// holds an error); false then. Without a place the list is made as it grows.
inline bool madeAttributeList(nQZMSAI100::tAttributePtrList& attributes, const nStatusLine::tPlace* place,
                              tStatus2& status) {
  if (!place || attributes.reserve(1)) return true;
  if (status.isNotFatal()) QZ_RAISE_AT(status, kErrorOutOfMemory, *place);
  return false;
}

}  // namespace nQZOXKAI100
