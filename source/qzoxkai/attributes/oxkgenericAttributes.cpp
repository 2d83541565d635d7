// The timing attribute workers: three templates (get, set, reset) and their
// members by value type.
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"

#include <utility>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/text/oxkstatusDescription.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tAttributePtrList;

// Goes into each status this code raises through setStatusWithPropertyID, next to a line number.
// The disagreement lines below are fixed parts of that report, so they stay as they are when code
// here moves.
constexpr const char* kSource = nStatusSource::kGenericAttributes;
// The lines the disagreement of a get names: the plain members' and the
// observable members'.
constexpr uint32_t kDisagreementLine = 1464;
constexpr uint32_t kObservableDisagreementLine = 1943;
// The desired-value get reports the same code as the other gets, kErrorTimingAttributesDisagree;
// this line is what tells its report from theirs.
constexpr uint32_t kDesiredDisagreementLine = 1554;

// The plain class an observable class derives from.
template <class O>
using tPlainOf = tAttribute<typename O::value_type, typename O::strategy_type>;

// The master's objects of a timing attribute into `attributes`; false (with
// kErrorAttributeNotSupported naming the identifier when `refuseEmpty`) when
// there is none to read.
bool listMasterAttributes(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                          tAttributePtrList& attributes, bool refuseEmpty, tStatus2& status) {
  // The identifier alone decides which master is asked. Only the gets come through here; the sets
  // and resets fetch their entries with getTimingAttributePtrList.
  if (isTriggerTimingAttribute(attributeID))
    nQZMSAI100::getTriggerMasterTimingAttributePtrList(task, devices, attributeID, attributes, status);
  else
    nQZMSAI100::getClockMasterTimingAttributePtrList(task, devices, attributeID, attributes, status);
  // Tested before emptiness, so that a failed lookup keeps its own error and is not reported as an
  // attribute that is not supported.
  if (status.isFatal()) return false;
  // True promises at least one entry, which is what lets getTimingAttribute read attributes[0]
  // without a test of its own.
  if (!attributes.empty()) return true;
  // No line is given for a timing attribute without objects: the refusal names its own.
  if (refuseEmpty) setStatusWithPropertyID(attributeID, kErrorAttributeNotSupported, kSource, QZ_OWN_LINE, status);
  // Without refuseEmpty this false comes with no error raised here, so a caller must not take
  // false alone for a failure.
  return false;
}

// True when it wrote the output.
template <class A, uint32_t DisagreementLine = kDisagreementLine, bool RefuseEmpty = false>
bool getTimingAttribute(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                        typename A::value_type& value, tStatus2& status,
                        const nStatusLine::tPlace* listPlace) {
  using T = typename A::value_type;
  // An error the caller brings in ends the get before anything is verified or listed, with the
  // output untouched.
  if (status.isFatal()) return false;
  // Verification comes before the entries are listed and read; getTimingAttributeDesired leaves
  // this step out. A fatal status from it ends the get in listMasterAttributes at the latest,
  // before an entry is read.
  nQZMSAI100::verifyAttributes(task, status);
  tAttributePtrList attributes;
  if (!madeAttributeList(attributes, listPlace, status)) return false;
  // No attribute of that identifier: nothing to give (and, unless the
  // member refuses it, nothing wrong).
  if (!listMasterAttributes(task, devices, attributeID, attributes, RefuseEmpty, status)) return false;

  // An entry of another class ends the get here with kErrorWrongClass in the status, the code on
  // which getTimingAttributeU32OrU64 retries with the 64-bit member.
  A* first = castToAttribute<A>(attributes[0], status);
  if (!first) return false;
  // A local copy and not the output, because the output may be written only once every entry has
  // agreed. With entries 5, 5 and 7 the reference is 5, the third entry raises the disagreement,
  // and the caller's variable keeps what it held before.
  T reference(readAttributeValue(*first, status));
  checkAttributeAllocation(reference, status);
  // Starts at 1 because entry 0 is the reference, so a single entry passes without a comparison.
  // The status test also catches a failed read or allocation of the reference above.
  for (size_t i = 1; i < attributes.size() && status.isNotFatal(); ++i) {
    // The class is tested for each entry, so a list of mixed classes fails even when its first
    // entry fits.
    A* entry = castToAttribute<A>(attributes[i], status);
    if (!entry) break;
    const T& other = readAttributeValue(*entry, status);
    if (status.isFatal()) break;
    if (!attributeValuesEqual(reference, other)) {
      // The first entry that differs settles the result; the ones after it are not read.
      setStatusWithPropertyID(attributeID, kErrorTimingAttributesDisagree, kSource, DisagreementLine, status);
      break;
    }
  }
  // The one gate for everything that left the loop early: wrong class, failed read or
  // disagreement. Below it the reference is known to hold for the whole list.
  if (status.isFatal()) return false;
  // Moved, since the reference is not needed again; this spares vectors and strings a second copy.
  value = std::move(reference);
  return true;
}

// Whether a set would change nothing: the caller's value is already there
// and no commit is due.
template <class A>
bool setLeavesUnchanged(const A& attribute, const typename A::value_type& value) {
  // An equal value is not enough. An attribute still at its default (state 0) whose desired value
  // is 5 must go through the set when the caller asks for 5, or it would not count as set. One
  // with a committal strategy must go through as well, or its commit would be left out.
  return attribute.state == nQZMEL200::kAttributeStateSet && !attribute.committalStrategy &&
         attributeValuesEqual(attribute.desiredValue, value);
}

// Sets one entry through its plain class. It serves setTimingAttribute as well as the fallback of
// setTimingAttributeObservable, and `set` has to return nonzero when it changed the attribute.
template <class A, class Set>
void setPlainEntry(tTask& task, iAttribute* entry, const typename A::value_type& value, tStatus2& status, Set set) {
  A* attribute = castToAttribute<A>(entry, status);
  // A null attribute means the cast has refused the entry. Leaving on an unchanged value also
  // leaves out the mark below, so repeating a set does not cause a new verification.
  if (!attribute || setLeavesUnchanged(*attribute, value)) return;
  if (set(*attribute, value, status)) nQZMSAI100::setAttributeStateNotVerified(task, status);
}

// Hands each listed entry to setPlainEntry, which decides whether there is anything to write. The
// kind of value shows only in A and `set`, so a new value type needs no new walk.
template <class A, class Set>
void setTimingAttribute(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                        const typename A::value_type& value, tStatus2& status, Set set,
                        const nStatusLine::tPlace* listPlace) {
  tAttributePtrList attributes;
  // When the list cannot be made, the set ends before any attribute is looked up or changed.
  if (!madeAttributeList(attributes, listPlace, status)) return;
  // An empty list raises nothing here: the loop does not run, and the task is not marked.
  nQZMSAI100::getTimingAttributePtrList(task, devices, attributeID, attributes, status);
  for (iAttribute* entry : attributes) setPlainEntry<A>(task, entry, value, status, set);
}

// An observable entry goes to the observable set, which decides itself
// whether anything changed; any other entry takes the plain path.
template <class O, class ObservableSet, class PlainSet>
void setTimingAttributeObservable(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                  const typename O::value_type& value, tStatus2& status,
                                  ObservableSet observableSet, PlainSet plainSet) {
  tAttributePtrList attributes;
  if (!madeAttributeList(attributes, &nStatusLine::kTimingObservableSetList, status)) return;
  nQZMSAI100::getTimingAttributePtrList(task, devices, attributeID, attributes, status);
  for (iAttribute* entry : attributes) {
    // The null test comes first because the cast is a call on the entry itself. A null entry
    // therefore takes the plain path, where castToAttribute deals with it. The cast gives an
    // untyped pointer, which may be taken as O only because O's own class identifier was asked
    // for.
    if (void* observable = entry ? entry->___CPPKRLDynamicCast(O::___classID) : nullptr) {
      if (observableSet(*static_cast<O*>(observable), value, status))
        nQZMSAI100::setAttributeStateNotVerified(task, status);
      // An observable entry is also of the plain class it derives from, so without this it would
      // be set a second time below.
      continue;
    }
    // The plain class is worked out from O's value and strategy types, so the fallback always
    // takes the same value type as the observable set.
    setPlainEntry<tPlainOf<O>>(task, entry, value, status, plainSet);
  }
}

// Resets each entry that is of class A. Unlike the set it makes no comparison first: `reset` runs
// on every such entry, and its nonzero result marks the task not verified.
template <class A, class Reset>
void resetTimingAttribute(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID, tStatus2& status,
                          Reset reset, const nStatusLine::tPlace* listPlace) {
  tAttributePtrList attributes;
  if (!madeAttributeList(attributes, listPlace, status)) return;
  nQZMSAI100::getTimingAttributePtrList(task, devices, attributeID, attributes, status);
  for (iAttribute* entry : attributes) {
    A* attribute = castToAttribute<A>(entry, status);
    if (attribute && reset(*attribute, status)) nQZMSAI100::setAttributeStateNotVerified(task, status);
  }
}

// The plain reset: the default into the desired and coerced value (state 0,
// flag 0), then the commit of an attribute that commits at once.
template <class A>
uint32_t resetPlain(A& attribute, tStatus2& status) {
  return resetAttributeCommitted(attribute, status);
}

}  // namespace

// The members: the class tested and the set function; plain members reset
// with resetPlain, observable ones with their own reset.
#define QZOXKAI_PLAIN_MEMBER(Suffix, A, setCall)                                                                \
  void getTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,         \
                                  A::value_type& value, tStatus2& status) {                                      \
    getTimingAttribute<A>(task, devices, attributeID, value, status, &nStatusLine::kTimingTimeGetList);          \
  }                                                                                                              \
  void setTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,         \
                                  const A::value_type& value, tStatus2& status) {                                \
    setTimingAttribute<A>(                                                                                       \
        task, devices, attributeID, value, status,                                                               \
        [](A& a, const A::value_type& v, tStatus2& s) { return setCall; }, &nStatusLine::kTimingTimeSetList);    \
  }                                                                                                              \
  void resetTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,       \
                                    tStatus2& status) {                                                          \
    resetTimingAttribute<A>(                                                                                     \
        task, devices, attributeID, status, [](A& a, tStatus2& s) { return resetPlain(a, s); },                  \
        &nStatusLine::kTimingTimeResetList);                                                                     \
  }

// Only the set falls back to the plain class, which is why it takes two set calls; the get and the
// reset test for O itself. The call arguments are pasted into lambda bodies and must use the names
// a, v and s.
#define QZOXKAI_OBSERVABLE_MEMBER(Suffix, O, observableSetCall, plainSetCall, resetCall)                        \
  void getTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,         \
                                  O::value_type& value, tStatus2& status) {                                      \
    getTimingAttribute<O, kObservableDisagreementLine>(task, devices, attributeID, value, status,              \
                                                       &nStatusLine::kTimingObservableGetList);                  \
  }                                                                                                              \
  void setTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,         \
                                  const O::value_type& value, tStatus2& status) {                                \
    setTimingAttributeObservable<O>(                                                                             \
        task, devices, attributeID, value, status,                                                               \
        [](O& a, const O::value_type& v, tStatus2& s) { return observableSetCall; },                             \
        [](tPlainOf<O>& a, const O::value_type& v, tStatus2& s) { return plainSetCall; });                       \
  }                                                                                                              \
  void resetTimingAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,       \
                                    tStatus2& status) {                                                          \
    resetTimingAttribute<O>(task, devices, attributeID, status, [](O& a, tStatus2& s) { return resetCall; },     \
                            &nStatusLine::kTimingObservableResetList);                                           \
  }

// Each set call is pasted into a lambda whose parameters are a, v and s, so it must use exactly
// these names. The unsigned and the signed 32-bit members share one set function.
QZOXKAI_PLAIN_MEMBER(U32, tU32Attribute, setAttributeU32Committed(a, v, s))
QZOXKAI_PLAIN_MEMBER(I32, tI32Attribute, setAttributeU32Committed(a, v, s))
QZOXKAI_PLAIN_MEMBER(U64, tU64Attribute, setAttributeU64Committed(a, 1, v, s))
QZOXKAI_PLAIN_MEMBER(F64, tF64Attribute, setAttributeF64Committed(a, 1, v, s))
QZOXKAI_PLAIN_MEMBER(F64Vtr, tF64VectorAttribute, setVectorAttribute2(a, v, s))
QZOXKAI_PLAIN_MEMBER(I32Vtr, tI32VectorAttribute, setVectorAttribute(a, v, s))
QZOXKAI_PLAIN_MEMBER(WstringVtr, tStringVectorAttribute, setVectorAttributeWithCommit(a, v, s))
QZOXKAI_PLAIN_MEMBER(Wstring, tStringAttribute, setStringAttribute(a, v, s))
QZOXKAI_OBSERVABLE_MEMBER(F64Observable, tObservableF64Attribute, setObservableAttributeF64Committed(a, v, s),
                          setAttributeF64Committed(a, 1, v, s), resetObservableAttributeF64(a, s))
QZOXKAI_OBSERVABLE_MEMBER(I32Observable, tObservableI32Attribute, setObservableAttributeU32Committed(a, v, s),
                          setAttributeU32Committed(a, v, s), resetObservableAttribute32(a, s))
QZOXKAI_OBSERVABLE_MEMBER(WstringObservable, tObservableStringAttribute, setStringAttributeCommitted(a, v, s),
                          setStringAttribute(a, v, s), resetStringAttributeCommitted(a, s))
QZOXKAI_OBSERVABLE_MEMBER(WstringObservableChan, tObservableChannelNameStringAttribute,
                          setObservableStringAttributeCommitted(a, v, s), setChannelNameStringAttribute(a, v, s),
                          resetObservableStringAttribute(a, s))

// The time member: a list without entries is refused.
void getTimingAttributeTime(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                            tSSTimeAbsolute& value, tStatus2& status) {
  // The disagreement line is the default one, spelled out only because the template argument that
  // refuses an empty list comes after it.
  getTimingAttribute<tTimeAttribute, kDisagreementLine, true>(task, devices, attributeID, value, status,
                                                              &nStatusLine::kTimingTimeGetList);
}
// The time members are written out because QZOXKAI_PLAIN_MEMBER would give a get that accepts an
// empty list and a reset through resetPlain. This set alone has the same form as the macro's.
void setTimingAttributeTime(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                            const tSSTimeAbsolute& value, tStatus2& status) {
  setTimingAttribute<tTimeAttribute>(task, devices, attributeID, value, status,
                                     [](tTimeAttribute& a, const tSSTimeAbsolute& v, tStatus2& s) {
                                       return setAttributeTimeCommitted(a, v, s);
                                     }, &nStatusLine::kTimingTimeSetList);
}
void resetTimingAttributeTime(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                              tStatus2& status) {
  // A failed commit puts the entry back, as a set does.
  resetTimingAttribute<tTimeAttribute>(task, devices, attributeID, status,
                                       [](tTimeAttribute& a, tStatus2& s) { return resetAttributeRestoring(a, s); },
                                       &nStatusLine::kTimingTimeResetList);
}

namespace {

// The master's desired value, when all its objects agree.
template <class A>
void getTimingAttributeDesired(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                               typename A::value_type& value, tStatus2& status) {
  if (status.isFatal()) return;
  tAttributePtrList attributes;
  // Neither verification nor the retrieval strategy comes before this, so asking for the desired
  // value does not set off a verification of the task.
  if (!madeAttributeList(attributes, &nStatusLine::kTimingDesiredList, status)) return;
  // An empty list is refused here for every value type, whereas among the ordinary gets only the
  // time member refuses it.
  if (!listMasterAttributes(task, devices, attributeID, attributes, true, status)) return;
  // desiredValueOfAll can return false for more than one reason; the flag singles out
  // disagreement. Without it, an entry of the wrong class would have its own error replaced by the
  // disagreement code.
  bool disagree = false;
  if (!desiredValueOfAll<A>(attributes, value, disagree, status) && disagree)
    setStatusWithPropertyID(attributeID, kErrorTimingAttributesDisagree, kSource, kDesiredDisagreementLine, status);
}

}  // namespace

void getTimingAttributeDesiredF64(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                  double& value, tStatus2& status) {
  getTimingAttributeDesired<tF64Attribute>(task, devices, attributeID, value, status);
}
// There is no retry with the 64-bit class here, unlike in getTimingAttributeU32OrU64.
void getTimingAttributeDesiredU32(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                  uint32_t& value, tStatus2& status) {
  getTimingAttributeDesired<tU32Attribute>(task, devices, attributeID, value, status);
}

#undef QZOXKAI_PLAIN_MEMBER
#undef QZOXKAI_OBSERVABLE_MEMBER

// Reads an attribute whose width the caller does not know: the 32-bit class is tried first, and
// the 64-bit one only when the class was the reason for the failure.
void getTimingAttributeU32OrU64(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                uint64_t& value, tStatus2& status) {
  // The 32-bit read needs a variable of its own width; the caller's 64-bit output is written only
  // after it succeeded.
  uint32_t narrow = 0;
  // The template is called directly because the generated U32 member drops the result. That result
  // matters for an empty list, which gives false without an error: testing the status alone would
  // then write the 0 of `narrow` over the caller's value.
  if (getTimingAttribute<tU32Attribute>(task, devices, attributeID, narrow, status,
                                       &nStatusLine::kTimingTimeGetList)) {
    value = narrow;
  } else if (status.getCode() == kErrorWrongClass) {
    // Needed before the retry, since getTimingAttribute returns at once on a fatal status. Any
    // other error is kept and reaches the caller as it is.
    status.clear();
    getTimingAttributeU64(task, devices, attributeID, value, status);
  }
}

// The set counterpart: the value always fits in 32 bits, and only the class of the attribute
// decides which member stores it.
void setTimingAttributeU32OrU64(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,
                                uint32_t value, tStatus2& status) {
  setTimingAttributeU32(task, devices, attributeID, value, status);
  // The set returns nothing, so the status code is the only sign that the 32-bit class did not
  // fit.
  if (status.getCode() == kErrorWrongClass) {
    status.clear();
    // Widened without loss: 4000000000 stays 4000000000, because the value is unsigned. An error
    // of this second attempt stays in the status.
    setTimingAttributeU64(task, devices, attributeID, uint64_t(value), status);
  }
}

}  // namespace nQZOXKAI100
