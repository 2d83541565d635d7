// The device attribute workers: templates for the get, set and reset over
// every device of a task and over listed devices, and their members by
// value type.
#include "source/qzoxkai/attributes/oxkdeviceAttributes.h"

#include <utility>

#include <qzvyx/timingAttributes.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/text/oxkstatusDescription.h"

namespace nQZOXKAI100 {
namespace {

using nQZMSAI100::tAttributePtrList;

constexpr const char* kSource = nStatusSource::kGenericAttributes;
// The line the disagreement of the devices is raised at, as that source gives it.
constexpr uint32_t kLineDevicesDisagree = 955;

// Marks the task not verified on a status of its own, merged afterwards, so
// that the mark happens also after an entry failed.
void markNotVerifiedMerged(tTask& task, tStatus2& status) {
  tStatus2 marking;
  nQZMSAI100::setAttributeStateNotVerified(task, marking);
  nQZMDBG100::mergeStatusInto(status, marking);
}

template <class A>
void getDeviceAttribute(tTask& task, tAttributeID attributeID, typename A::value_type& value, tStatus2& status) {
  nQZMSAI100::verifyAttributes(task, status);
  tAttributePtrList attributes;
  nQZMSAI100::getDeviceAttributePtrVtr(task, attributeID, attributes, status);
  for (size_t i = 0; i < attributes.size() && status.isNotFatal(); ++i) {
    A* attribute = castToAttribute<A>(attributes[i], status);
    if (!attribute) break;
    const auto& held = readAttributeValue(*attribute, status);
    if (status.isFatal()) break;
    if (i == 0) {
      value = held;
      checkAttributeAllocation(value, status);
    } else if (!attributeValuesEqual(value, held)) {
      setStatusWithPropertyID(attributeID, kErrorDevicesDisagree, kSource, kLineDevicesDisagree, status);
    }
  }
}

// Whether a set would change nothing: the value is already there and no
// commit is due.
template <class A>
bool setLeavesUnchanged(const A& attribute, const typename A::value_type& value) {
  return attribute.state == nQZMEL200::kAttributeStateSet && !attribute.committalStrategy &&
         attributeValuesEqual(attribute.desiredValue, value);
}

// Attaches the framework's text naming the device at `position` to the
// status's description; a failure to get it is dropped.
void addDeviceContext(tTask& task, tAttributeID attributeID, const tDeviceNameList& devices, size_t position,
                      tStatus2& status) {
  tStatus2 local;
  tWideString context;
  nQZMSAI100::getDeviceMultiAttributeErrorContext(task, attributeID, devices, uint32_t(position), context, local);
  if (local.isNotFatal() && status.getDescription())
    addErrorContextToDescription(status.getDescription(), context);
}

// How a change walks the devices' attributes.
enum class tScope {
  kEveryDevice,     // the task's every device
  kListedSet,       // the listed devices; a failed set names its device
  kListedReset,     // the listed devices
};

// Changes the attribute of each device in turn through `change` (nonzero
// when it changed), up to the first error, and marks the task not verified
// once when any changed: on a status of its own, so that devices changed
// before a failing one are verified again too.
template <class A, class Change>
void changeDevices(tTask& task, const tDeviceNameList* devices, tScope scope, tAttributeID attributeID,
                   tStatus2& status, Change change) {
  tAttributePtrList attributes;
  if (scope == tScope::kEveryDevice) {
    nQZMSAI100::getDeviceAttributePtrVtr(task, attributeID, attributes, status);
  } else {
    // The listed devices' list is made first, at its own place for a set and a reset.
    const nStatusLine::tPlace& listPlace =
        scope == tScope::kListedSet ? nStatusLine::kDeviceMultiSetList : nStatusLine::kDeviceMultiResetList;
    if (!madeAttributeList(attributes, &listPlace, status)) return;
    nQZMSAI100::getDeviceMultiAttributeList(task, attributeID, *devices, attributes, status);
  }
  bool changed = false;
  for (size_t i = 0; i < attributes.size() && status.isNotFatal(); ++i) {
    A* attribute = castToAttribute<A>(attributes[i], status);
    if (!attribute) break;
    changed = change(*attribute, status) != 0 || changed;
    if (scope == tScope::kListedSet && status.isFatal()) addDeviceContext(task, attributeID, *devices, i, status);
  }
  if (changed) markNotVerifiedMerged(task, status);
}

// The set: entries that already hold the value are left alone.
template <class A, class Set>
auto setUnlessHeld(const typename A::value_type& value, Set set) {
  return [&value, set](A& attribute, tStatus2& status) -> uint32_t {
    return setLeavesUnchanged(attribute, value) ? 0 : set(attribute, value, status);
  };
}

template <class A>
uint32_t resetEntry(A& attribute, tStatus2& status) {
  return resetAttributeCommitted(attribute, status);
}

}  // namespace

// The members: the class tested and the set with commit.
#define QZOXKAI_DEVICE_MEMBER(Suffix, A, setCall)                                                                 \
  void getDeviceAttribute##Suffix(tTask& task, tAttributeID attributeID, A::value_type& value, tStatus2& status) { \
    getDeviceAttribute<A>(task, attributeID, value, status);                                                       \
  }                                                                                                                \
  void setDeviceAttribute##Suffix(tTask& task, tAttributeID attributeID, const A::value_type& value,               \
                                  tStatus2& status) {                                                              \
    changeDevices<A>(task, nullptr, tScope::kEveryDevice, attributeID, status,                                     \
                     setUnlessHeld<A>(value, [](A& a, const A::value_type& v, tStatus2& s) { return setCall; }));   \
  }                                                                                                                \
  void resetDeviceAttribute##Suffix(tTask& task, tAttributeID attributeID, tStatus2& status) {                     \
    changeDevices<A>(task, nullptr, tScope::kEveryDevice, attributeID, status, &resetEntry<A>);                    \
  }

QZOXKAI_DEVICE_MEMBER(U32, tU32Attribute, setAttributeU32Committed(a, v, s))
QZOXKAI_DEVICE_MEMBER(I32, tI32Attribute, setAttributeU32Committed(a, v, s))
QZOXKAI_DEVICE_MEMBER(U64, tU64Attribute, setAttributeU64Committed(a, 1, v, s))
QZOXKAI_DEVICE_MEMBER(F64, tF64Attribute, setAttributeF64Committed(a, 1, v, s))
#undef QZOXKAI_DEVICE_MEMBER

void getDeviceAttributeWstringVector(tTask& task, tAttributeID attributeID, tWStringVector& value,
                                     tStatus2& status) {
  getDeviceAttribute<tStringVectorAttribute>(task, attributeID, value, status);
}

#define QZOXKAI_DEVICE_MULTI_MEMBER(Suffix, A, setCall)                                                         \
  void setDeviceMultiAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,  \
                                       const A::value_type& value, tStatus2& status) {                         \
    changeDevices<A>(task, &devices, tScope::kListedSet, attributeID, status,                                   \
                     setUnlessHeld<A>(value, [](A& a, const A::value_type& v, tStatus2& s) { return setCall; })); \
  }                                                                                                              \
  void resetDeviceMultiAttribute##Suffix(tTask& task, const tDeviceNameList& devices, tAttributeID attributeID,\
                                         tStatus2& status) {                                                   \
    changeDevices<A>(task, &devices, tScope::kListedReset, attributeID, status, &resetEntry<A>);                \
  }

QZOXKAI_DEVICE_MULTI_MEMBER(F64, tF64Attribute, setAttributeF64Committed(a, 1, v, s))
QZOXKAI_DEVICE_MULTI_MEMBER(I32, tI32Attribute, setAttributeU32Committed(a, v, s))
#undef QZOXKAI_DEVICE_MULTI_MEMBER

}  // namespace nQZOXKAI100
