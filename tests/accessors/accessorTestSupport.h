// What the typed accessor tests share: a task whose channels and timing
// objects hold attributes of every class a test asks for, values written
// into those attributes and read back as text, and the host's side of each
// value word (scalars, host strings, numeric arrays, string arrays).
#pragma once

#include <cmath>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include <oxkrt_testing.h>
#include <qzvyx/attributeTransactions.h>
#include <qzvyx/timingAttributes.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "taskTestSupport.h"

namespace accessorTest {

using namespace nQZOXKAI100;
using nQZMSAI100::tAttributeOwner;
using nQZMSAI100::tAttributeOwnerKind;
using nQZMSAI100::tTask;
using nQZMEL200::tAttributeBase;

// The attribute classes a test can seed.
enum class tClass { U32, I32, I64, U64, F64, ObsI32, ObsF64, Str, ChanName, ObsStr, ObsChanName, Scale, I32Vec, F64Vec, StrVec };

template <class F>
void withClass(tClass c, F&& f) {
  switch (c) {
    case tClass::U32: return f.template operator()<tU32Attribute>();
    case tClass::I32: return f.template operator()<tI32Attribute>();
    case tClass::I64: return f.template operator()<tI64Attribute>();
    case tClass::U64: return f.template operator()<tU64Attribute>();
    case tClass::F64: return f.template operator()<tF64Attribute>();
    case tClass::ObsI32: return f.template operator()<tObservableI32Attribute>();
    case tClass::ObsF64: return f.template operator()<tObservableF64Attribute>();
    case tClass::Str: return f.template operator()<tStringAttribute>();
    case tClass::ChanName: return f.template operator()<tChannelNameStringAttribute>();
    case tClass::ObsStr: return f.template operator()<tObservableStringAttribute>();
    case tClass::ObsChanName: return f.template operator()<tObservableChannelNameStringAttribute>();
    case tClass::Scale: return f.template operator()<tScaleNameStringAttribute>();
    case tClass::I32Vec: return f.template operator()<tI32VectorAttribute>();
    case tClass::F64Vec: return f.template operator()<tF64VectorAttribute>();
    case tClass::StrVec: return f.template operator()<tStringVectorAttribute>();
  }
}

// --- Values as text: numbers as %.17g, vectors as "a;b;c" ---

inline std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }
inline std::u16string widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

inline std::vector<std::string> splitText(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ';');) parts.push_back(part);
  return parts;
}
inline std::string numberText(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}
template <class T>
std::string valueText(const T& v) {
  if constexpr (std::is_same_v<T, double>)
    return numberText(v);
  else if constexpr (std::is_integral_v<T>)
    return std::to_string(v);
  else if constexpr (std::is_same_v<T, tAttributeWString>)
    return narrow(v.view());
  else {
    std::string joined;
    for (const auto& e : v) joined += (joined.empty() ? "" : ";") + valueText(e);
    return joined;
  }
}
template <class T>
T valueFrom(const std::string& text) {
  if constexpr (std::is_same_v<T, double>)
    return std::strtod(text.c_str(), nullptr);
  else if constexpr (std::is_signed_v<T>)
    return T(std::strtoll(text.c_str(), nullptr, 0));
  else if constexpr (std::is_integral_v<T>)
    return T(std::strtoull(text.c_str(), nullptr, 0));
  else if constexpr (std::is_same_v<T, tAttributeWString>)
    return tAttributeWString(widen(text));
  else {
    T vector;
    for (const std::string& part : splitText(text)) vector.push_back(valueFrom<std::decay_t<decltype(*vector.data())>>(part));
    return vector;
  }
}

// --- Attributes of the owners ---

// Catalogue-like entries for the attributes tests add; they live as long as
// the process, as the catalogue's do.
inline const nQZMSAI100::tAttributeCatalogueEntry& testEntry(tAttributeID id, tClass c, tAttributeOwnerKind owner) {
  static std::deque<nQZMSAI100::tAttributeCatalogueEntry> entries;
  nQZMSAI100::tAttributeCatalogueEntry entry{};
  entry.identifier = id;
  entry.name = "test";
  entry.owner = owner;
  withClass(c, [&]<class A>() {
    entry.type = nQZMSAI100::kAttributeValueTypeOf<A>;
    entry.observable = nQZMSAI100::kIsObservableAttribute<A>;
  });
  entry.defaultText = u"";
  return entries.emplace_back(entry);
}

// The owner's attribute of that identifier as its plain base, null when it
// has none.
inline tAttributeBase* baseOf(tAttributeOwner& owner, tAttributeID id) {
  iAttribute* attribute = owner.getAttribute(id);
  return attribute ? static_cast<tAttributeBase*>(attribute->___CPPKRLDynamicCast(tAttributeBase::___classID))
                   : nullptr;
}

// Gives the owner an attribute of the class (when it has none of that
// identifier) holding `text` as set by a caller and verified.
inline void seed(tAttributeOwner& owner, tAttributeID id, tClass c, const std::string& text) {
  tStatus2 status;
  if (!owner.getAttribute(id)) owner.addAttribute(testEntry(id, c, owner.getOwnerKind()), status);
  ASSERT_EQ(status.getCode(), 0);
  withClass(c, [&]<class A>() {
    auto* typed = static_cast<A*>(owner.getAttribute(id)->___CPPKRLDynamicCast(A::___classID));
    ASSERT_NE(typed, nullptr) << "attribute " << std::hex << id << " of another class";
    typed->desiredValue = valueFrom<typename A::value_type>(text);
    typed->coercedValue = typed->desiredValue;
    typed->state = 1;
    typed->flag = 1;
  });
}

// The attribute's coerced value as text, its state after "@".
inline std::string held(tAttributeOwner& owner, tAttributeID id, tClass c) {
  std::string text = "<none>";
  if (!owner.getAttribute(id)) return text;
  withClass(c, [&]<class A>() {
    auto* typed = static_cast<A*>(owner.getAttribute(id)->___CPPKRLDynamicCast(A::___classID));
    if (typed) text = valueText(typed->coercedValue) + "@" + std::to_string(typed->state);
  });
  return text;
}

// --- The host's side ---

// A host numeric array of one dimension: the count, then the elements at
// byte 4 (4-byte elements) or 8 (8-byte elements).
template <class E>
UHandle hostArray(const std::vector<E>& values) {
  const size_t offset = sizeof(E) >= 8 ? 8 : 4;
  UHandle h = DSNewHandle(offset + values.size() * sizeof(E));
  *reinterpret_cast<int32_t*>(*h) = int32_t(values.size());
  if (!values.empty()) std::memcpy(*h + offset, values.data(), values.size() * sizeof(E));
  return h;
}
template <class E>
std::string hostArrayText(UHandle h) {
  if (!h || !*h) return "<null>";
  const size_t offset = sizeof(E) >= 8 ? 8 : 4;
  const int32_t count = *reinterpret_cast<const int32_t*>(*h);
  std::string joined;
  for (int32_t i = 0; i < count; ++i) {
    E e;
    std::memcpy(&e, *h + offset + size_t(i) * sizeof(E), sizeof e);
    joined += (joined.empty() ? "" : ";") + valueText(e);
  }
  return joined;
}
inline std::string stringArrayText(LStrArrayHandle h) {
  if (!h || !*h) return "<null>";
  std::string joined;
  for (int32_t i = 0; i < (*h)->dimSize; ++i) joined += (i ? ";" : "") + oxkrtTest::text((*h)->elements[i]);
  return joined;
}
inline void disposeHandle(void* h) {
  if (h) DSDisposeHandle(static_cast<UHandle>(h));
}
inline void disposeStringArray(LStrArrayHandle& h) {
  if (!h) return;
  if (*h)
    for (int32_t i = 0; i < (*h)->dimSize; ++i) disposeHandle((*h)->elements[i]);
  disposeHandle(h);
  h = nullptr;
}

// A task of two voltage channels with sample-clock timing; the tests add
// the attributes they need to its timing objects and channels.
class AccessorTest : public taskTest::TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    task = create("accessors", "Dev1/ai0:1");
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(sampleClock(task, taskTest::kFinite, 1000, 1000.0), 0);
  }
  void TearDown() override {
    for (LStrHandle& h : strings_) oxkrtTest::dispose(h);
    for (UHandle h : handles_) disposeHandle(h);
    TaskTest::TearDown();
  }
  // A host string that the fixture disposes of.
  LStrHandle str(const std::string& text) { return strings_.emplace_back(oxkrtTest::hostString(text)); }
  LStrHandle* selector(const std::string& text) {
    strings_.push_back(oxkrtTest::hostString(text));
    return &strings_.back();
  }
  UHandle keep(UHandle h) { return handles_.emplace_back(h); }

  // The timing object the clock (or the trigger) list gives first.
  tAttributeOwner& master(bool trigger) {
    nQZMSAI100::tAttributePtrList list;
    tStatus2 status;
    constexpr tAttributeID kRate = 0x1344;
    if (trigger)
      nQZMSAI100::getTriggerMasterTimingAttributePtrList(*task, nQZMSAI100::emptyDeviceListW(), kRate, list, status);
    else
      nQZMSAI100::getClockMasterTimingAttributePtrList(*task, nQZMSAI100::emptyDeviceListW(), kRate, list, status);
    EXPECT_FALSE(list.empty());
    return ownerOf(list[0]);
  }
  // The channels' attribute owners, in the task's order.
  std::vector<tAttributeOwner*> channels() {
    constexpr tAttributeID kPhysicalChannel = 0x18F5;
    std::vector<tAttributeOwner*> owners;
    nQZMSAI100::tAttributePtrList list;
    tStatus2 status;
    nQZMSAI100::getChannelAttributeList(*task, kPhysicalChannel, {}, list, status);
    for (iAttribute* a : list) owners.push_back(&ownerOf(a));
    return owners;
  }
  // The owners a class's exports address: both channels, or both timing objects.
  std::vector<tAttributeOwner*> owners(bool channel) {
    if (channel) return channels();
    return {&master(false), &master(true)};
  }
  size_t notVerifiedMarks() { return qzvyxTesting::callsTo("setAttributeStateNotVerified").size(); }
  std::u16string activeChannelString() { return nQZMSAI100::getActiveChannelString(*task); }

  tTask* task = nullptr;

 private:
  static tAttributeOwner& ownerOf(iAttribute* attribute) {
    return *static_cast<tAttributeOwner*>(static_cast<tAttributeBase*>(
        attribute->___CPPKRLDynamicCast(tAttributeBase::___classID))->owner);
  }
  std::deque<LStrHandle> strings_;
  std::vector<UHandle> handles_;
};

}  // namespace accessorTest
