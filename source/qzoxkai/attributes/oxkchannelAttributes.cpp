// The channel attribute workers: one get, one set and one reset template,
// and their members by value type.
#include "source/qzoxkai/attributes/oxkchannelAttributes.h"

#include <type_traits>
#include <utility>

#include <qzmdbg/tStatus2Description.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/text/oxkstatusDescription.h"
#include "utilities/allocationOutcome.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tAttributePtrList;
using nQZMSAI100::tAttributeTransactionList;

constexpr const char* kSource = nStatusSource::kGenericAttributes;

// The entry as the member's class: for an observable member O its
// observable class first, then the plain class it derives from; null (with
// the bare kErrorWrongClass) when it is neither.
template <class A, bool Observable>
tAttribute<typename A::value_type, typename A::strategy_type>* castEntry(iAttribute* entry, tStatus2& status) {
  using tPlain = tAttribute<typename A::value_type, typename A::strategy_type>;
  if constexpr (Observable) {
    if (status.isFatal()) return nullptr;
    if (void* observable = entry ? entry->___CPPKRLDynamicCast(A::___classID) : nullptr)
      return static_cast<A*>(observable);
  }
  return castToAttribute<tPlain>(entry, status);
}

int32_t disagreementCode(const tChannelNameList& names) {
  if (names.empty()) return kErrorChannelsDisagreeNoName;
  return names.size() == 1 ? kErrorChannelsDisagreeOneName : kErrorChannelsDisagree;
}

// The selected channels' objects of an attribute into `attributes`; false
// (with kErrorAttributeNotSupported naming the identifier when
// `refuseEmpty`) when there is none to read.
bool listChannelAttributes(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                           tAttributePtrList& attributes, bool refuseEmpty, tStatus2& status) {
  nQZMSAI100::getChannelAttributeList(task, attributeID, names, attributes, status);
  if (status.isFatal()) return false;
  if (!attributes.empty()) return true;
  if (refuseEmpty) setStatusWithPropertyID(attributeID, kErrorAttributeNotSupported, kSource, QZ_OWN_LINE, status);
  return false;
}

// The lines a disagreement names: by the number of names given, none, one
// or more; a member without lines of its own names the worker's line.
struct tDisagreementLines {
  uint32_t noName = 0, oneName = 0, names = 0;
  uint32_t of(const tChannelNameList& given, uint32_t fallback) const {
    const uint32_t line = given.empty() ? noName : given.size() == 1 ? oneName : names;
    return line ? line : fallback;
  }
};
inline constexpr tDisagreementLines kWorkerLines{};
inline constexpr tDisagreementLines kTimeDisagreementLines{200, 206, 212};
inline constexpr tDisagreementLines kDesiredDisagreementLines{283, 289, 295};

template <class A, bool Observable, bool RefuseEmpty = false, const tDisagreementLines* Lines = &kWorkerLines>
void getChannelAttribute(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                         typename A::value_type& value, tStatus2& status,
                         const nStatusLine::tPlace* listPlace = nullptr) {
  using T = typename A::value_type;
  if (status.isFatal()) return;
  nQZMSAI100::verifyAttributes(task, status);
  tAttributePtrList attributes;
  if (!madeAttributeList(attributes, listPlace, status)) return;
  if (!listChannelAttributes(task, names, attributeID, attributes, RefuseEmpty, status)) return;

  auto* first = castEntry<A, Observable>(attributes[0], status);
  if (!first) return;
  T candidate(readAttributeValue(*first, status));
  checkAttributeAllocation(candidate, status);
  bool disagree = false;
  for (size_t i = 1; i < attributes.size() && status.isNotFatal(); ++i) {
    auto* entry = castEntry<A, Observable>(attributes[i], status);
    if (!entry) break;
    const T& other = readAttributeValue(*entry, status);
    if (status.isFatal()) break;
    if (!attributeValuesEqual(candidate, other)) {
      disagree = true;
      break;
    }
  }
  if (disagree)
    setStatusWithPropertyID(attributeID, disagreementCode(names), kSource, Lines->of(names, QZ_OWN_LINE), status);
  if (status.isNotFatal()) value = std::move(candidate);
}

// The framework's text naming the channel at `position`, added to the
// error's description when it has one. Failures here are dropped.
void attachChannelContext(tTask& task, tAttributeID attributeID, const tChannelNameList& names, uint32_t position,
                          tStatus2& status) {
  nQZMDBG100::tStatus2Description* description = status.getDescription();
  if (!description) return;
  tStatus2 scratch;
  std::u16string context;
  // Optional text: storage it cannot have leaves the error as it is.
  if (!allocationSucceeded([&] {
        nQZMSAI100::getChannelAttributeErrorContext(task, attributeID, names, position, context, scratch);
      }))
    return;
  if (scratch.isNotFatal() && !context.empty()) addErrorContextToDescription(description, context);
}

// The change of a set or reset inside one attribute transaction: `each`
// changes one entry (given its position) and returns nonzero when it
// counts as a change; once the status holds an error no entry is touched.
// The calibration dates (A a time attribute) mark the task with the call's
// status as it stands after the walk, so a failed entry leaves the marking
// to the framework's rule for a failed status.
template <class A, class Each>
void changeChannelAttribute(tTask& task, const tChannelNameList& names, tAttributeID attributeID, tStatus2& status,
                            const nStatusLine::tPlace* listPlace, Each each) {
  tAttributePtrList attributes;
  if (!madeAttributeList(attributes, listPlace, status)) return;
  tAttributeTransactionList transactions;
  nQZMSAI100::getChannelAttributeList(task, attributeID, names, attributes, transactions, status);
  nQZMSAI100::beginAttributeTransaction(transactions, attributeID, status);
  // The end sees the status the change began with, not the walk's.
  tStatus2 transactionStatus(status);
  uint32_t changed = 0;
  for (size_t i = 0; i < attributes.size() && status.isNotFatal(); ++i) changed |= each(attributes[i], uint32_t(i));
  // Channels changed before a failure keep their values, so the task is
  // marked then too (on a status of its own, which the failure outranks),
  // except for the calibration dates, marked with the call's own status.
  if (changed && status.isFatal() && !std::is_same_v<A, tTimeAttribute>) {
    tStatus2 marking;
    nQZMSAI100::setAttributeStateNotVerified(task, marking);
  } else if (changed) {
    nQZMSAI100::setAttributeStateNotVerified(task, status);
  }
  nQZMSAI100::endAttributeTransaction(transactions, attributeID, transactionStatus);
  nQZMDBG100::mergeStatusInto(status, transactionStatus);
}

// The place of a time member's list (the calibration dates), which is given;
// the other members make their lists as they grow.
template <class A>
const nStatusLine::tPlace* listPlace(const nStatusLine::tPlace& timePlace) {
  return std::is_same_v<A, tTimeAttribute> ? &timePlace : nullptr;
}

template <class A>
bool setLeavesUnchanged(const A& attribute, const typename A::value_type& value) {
  return attribute.state == nQZMEL200::kAttributeStateSet && !attribute.committalStrategy &&
         attributeValuesEqual(attribute.desiredValue, value);
}

// A plain member: the unchanged test, then `set`. An observable member (O
// not void): an observable entry goes to `observableSet`, which makes its own
// test; any other entry takes the plain way.
template <class A, class O, class Set, class ObservableSet>
void setChannelAttribute(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                         const typename A::value_type& value, tStatus2& status, Set set, ObservableSet observableSet) {
  changeChannelAttribute<A>(task, names, attributeID, status, listPlace<A>(nStatusLine::kChannelTimeSetList),
                            [&](iAttribute* entry, uint32_t position) -> uint32_t {
    uint32_t result = 0;
    void* observable = nullptr;
    if constexpr (!std::is_void_v<O>)
      observable = entry ? entry->___CPPKRLDynamicCast(O::___classID) : nullptr;
    if (observable) {
      if constexpr (!std::is_void_v<O>) result = observableSet(*static_cast<O*>(observable), value, status);
    } else if (A* attribute = castToAttribute<A>(entry, status)) {
      if (!setLeavesUnchanged(*attribute, value)) result = set(*attribute, value, status);
    }
    if (status.isFatal()) attachChannelContext(task, attributeID, names, position, status);
    return result;
  });
}

template <class A, class O, class ObservableReset>
void resetChannelAttribute(tTask& task, const tChannelNameList& names, tAttributeID attributeID, tStatus2& status,
                           ObservableReset observableReset) {
  changeChannelAttribute<A>(task, names, attributeID, status, listPlace<A>(nStatusLine::kChannelTimeResetList),
                            [&](iAttribute* entry, uint32_t) -> uint32_t {
    if constexpr (!std::is_void_v<O>)
      if (void* observable = entry ? entry->___CPPKRLDynamicCast(O::___classID) : nullptr)
        return observableReset(*static_cast<O*>(observable), status);
    A* attribute = castToAttribute<A>(entry, status);
    if (!attribute) return 0;
    // A time whose commit fails is put back, as its set puts it back.
    if constexpr (std::is_same_v<A, tTimeAttribute>) return resetAttributeRestoring(*attribute, status);
    return resetAttributeCommitted(*attribute, status);
  });
}

// The channels' desired value, when all agree.
template <class A>
void getChannelAttributeDesired(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                                typename A::value_type& value, tStatus2& status) {
  if (status.isFatal()) return;
  tAttributePtrList attributes;
  if (!madeAttributeList(attributes, &nStatusLine::kChannelDesiredList, status)) return;
  if (!listChannelAttributes(task, names, attributeID, attributes, true, status)) return;
  bool disagree = false;
  if (!desiredValueOfAll<A>(attributes, value, disagree, status) && disagree)
    setStatusWithPropertyID(attributeID, disagreementCode(names), kSource,
                            kDesiredDisagreementLines.of(names, QZ_OWN_LINE), status);
}

struct tNoObservable {
  template <class... Args>
  uint32_t operator()(Args&&...) const {
    return 0;
  }
};

}  // namespace

#define QZOXKAI_GET_MEMBER(Suffix, A, Observable)                                                                \
  void getChannelAttribute##Suffix(tTask& task, const tChannelNameList& names, tAttributeID attributeID,          \
                                   A::value_type& value, tStatus2& status) {                                      \
    getChannelAttribute<A, Observable>(task, names, attributeID, value, status);                                  \
  }

QZOXKAI_GET_MEMBER(U32, tU32Attribute, false)
QZOXKAI_GET_MEMBER(I32, tI32Attribute, false)
QZOXKAI_GET_MEMBER(I64, tI64Attribute, false)
QZOXKAI_GET_MEMBER(U64, tU64Attribute, false)
QZOXKAI_GET_MEMBER(F64, tF64Attribute, false)
// The time member refuses a list without entries.
void getChannelAttributeTime(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                             tSSTimeAbsolute& value, tStatus2& status) {
  getChannelAttribute<tTimeAttribute, false, true, &kTimeDisagreementLines>(task, names, attributeID, value, status,
                                                                          &nStatusLine::kChannelTimeGetList);
}
QZOXKAI_GET_MEMBER(I32Observable, tObservableI32Attribute, true)
QZOXKAI_GET_MEMBER(F64Vtr, tF64VectorAttribute, false)
QZOXKAI_GET_MEMBER(I32Vtr, tI32VectorAttribute, false)
QZOXKAI_GET_MEMBER(Wstring, tStringAttribute, false)
QZOXKAI_GET_MEMBER(WstringScale, tScaleNameStringAttribute, false)
QZOXKAI_GET_MEMBER(WstringObservableChan, tObservableChannelNameStringAttribute, true)
QZOXKAI_GET_MEMBER(WstringVtr, tStringVectorAttribute, false)
#undef QZOXKAI_GET_MEMBER

// The set and reset members: the class, the observable class (void: none)
// and the set functions of the attribute protocol.
#define QZOXKAI_CHANGE_MEMBERS(Suffix, A, O, setCall, observableSetCall, observableResetCall)                     \
  void setChannelAttribute##Suffix(tTask& task, const tChannelNameList& names, tAttributeID attributeID,          \
                                   const A::value_type& value, tStatus2& status) {                                \
    setChannelAttribute<A, O>(                                                                                    \
        task, names, attributeID, value, status,                                                                  \
        [](A& a, const A::value_type& v, tStatus2& s) -> uint32_t { return setCall; }, observableSetCall);        \
  }                                                                                                               \
  void resetChannelAttribute##Suffix(tTask& task, const tChannelNameList& names, tAttributeID attributeID,        \
                                     tStatus2& status) {                                                          \
    resetChannelAttribute<A, O>(task, names, attributeID, status, observableResetCall);                           \
  }

QZOXKAI_CHANGE_MEMBERS(U32, tU32Attribute, void, setAttributeU32Committed(a, v, s), tNoObservable{}, tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(I32, tI32Attribute, void, setAttributeU32Committed(a, v, s), tNoObservable{}, tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(I64, tI64Attribute, void, setAttributeI64Committed(a, v, s), tNoObservable{}, tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(U64, tU64Attribute, void, setAttributeU64Committed(a, 1, v, s), tNoObservable{},
                       tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(F64, tF64Attribute, void, setAttributeF64Committed(a, 1, v, s), tNoObservable{},
                       tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(Time, tTimeAttribute, void, setAttributeTimeCommitted(a, v, s), tNoObservable{},
                       tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(
    I32Observable, tI32Attribute, tObservableI32Attribute, setAttributeU32Committed(a, v, s),
    [](tObservableI32Attribute& a, const int32_t& v, tStatus2& s) { return setObservableAttributeU32Committed(a, v, s); },
    [](tObservableI32Attribute& a, tStatus2& s) { return resetObservableAttribute32(a, s); })
QZOXKAI_CHANGE_MEMBERS(F64Vtr, tF64VectorAttribute, void, setVectorAttribute2(a, v, s), tNoObservable{},
                       tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(Wstring, tStringAttribute, void, setStringAttribute(a, v, s), tNoObservable{}, tNoObservable{})
QZOXKAI_CHANGE_MEMBERS(WstringScale, tScaleNameStringAttribute, void, setScaleNameStringAttribute(a, v, s),
                       tNoObservable{}, tNoObservable{})
#undef QZOXKAI_CHANGE_MEMBERS

void getChannelAttributeDesiredF64(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                                   double& value, tStatus2& status) {
  getChannelAttributeDesired<tF64Attribute>(task, names, attributeID, value, status);
}
void getChannelAttributeDesiredI32(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                                   int32_t& value, tStatus2& status) {
  getChannelAttributeDesired<tI32Attribute>(task, names, attributeID, value, status);
}
void getChannelAttributeDesiredU32(tTask& task, const tChannelNameList& names, tAttributeID attributeID,
                                   uint32_t& value, tStatus2& status) {
  getChannelAttributeDesired<tU32Attribute>(task, names, attributeID, value, status);
}

}  // namespace nQZOXKAI100
