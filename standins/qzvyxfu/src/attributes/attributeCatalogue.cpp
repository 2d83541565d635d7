// The attribute catalogue, the factory that makes attributes from its
// entries, the check of a value against its entry, and the strategies that
// hand commits and retrievals to the owner.
#include <qzvyx/attributes/attributeCatalogue.h>
#include <qzvyx/attributes/tValue.h>
#include <qzvyxfu_testing.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace nQZMSAI100 {

using nQZMEL200::iCommittalStrategy;
using nQZMEL200::iRetrievalStrategy;
using nQZMEL200::tAttribute;
using nQZMEL200::tAttributeBase;
using nQZMEL200::tAttributeObservable;
using nQZMEL200::tAttributeWString;

namespace {

// Turns catalogue entries into typed attribute objects, checks their values against the entries
// and copies values out into tValue. An entry knows its value type only at run time, while the
// attribute classes are templates, so a macro over the class list bridges the two by trying each
// class in turn. Creation finds the entry, picks the class, and fills in the default and the
// strategies; the strategies later pass commits and retrievals back to the attribute's owner.
// Errors go into the status, and a status that is already fatal makes the creating, checking and
// reading functions return at once.
constexpr const char* kSource = "attributeCatalogue";

#include "qzvyx/attributeCatalogue.inc"

// Taken from the table itself, so entries added to the .inc are counted without a change here.
constexpr size_t kCatalogueSize = sizeof kAttributeCatalogue / sizeof kAttributeCatalogue[0];

// Calls f.template operator()<A>() for the attribute class A of a value type
// (Booleans are u32 attributes); false when the framework has no such class.
template <class F>
bool withAttributeClass(tAttributeValueType type, bool observable, F&& f) {
  if (type == tAttributeValueType::kBool) type = tAttributeValueType::kU32;
  bool found = false;
#define QZVYX_TRY_CLASS(Class, T, S, suffix)                                                 \
  if (!found && kAttributeValueTypeOf<nQZMEL200::Class<T, nQZMEL200::S>> == type &&          \
      kIsObservableAttribute<nQZMEL200::Class<T, nQZMEL200::S>> == observable) {             \
    found = true;                                                                            \
    f.template operator()<nQZMEL200::Class<T, nQZMEL200::S>>();                              \
  }
  using nQZMEL200::tAttributeWString;
  using nQZMEL200::tSSTimeAbsolute;
  using nQZMEL200::tF64Vector;
  using nQZMEL200::tI32Vector;
  using nQZMEL200::tWStringVector;
  // Expands to one run-time test per attribute class, and found stops the tests after the first
  // match. The call is compiled for every class in the list, not just the matching one, so the
  // body of f must be valid for all of them.
  QZVYX_ATTRIBUTE_CLASSES(QZVYX_TRY_CLASS)
#undef QZVYX_TRY_CLASS
  return found;
}

// Reads the one default field of the entry that suits T. Types without such a field, the vectors
// and the absolute time, start as a value-initialized T.
template <class T>
T defaultValueOf(const tAttributeCatalogueEntry& entry) noexcept {
  if constexpr (std::is_same_v<T, double>)
    return entry.defaultReal;
  else if constexpr (std::is_integral_v<T>)
    return static_cast<T>(entry.defaultInteger);
  else if constexpr (std::is_same_v<T, tAttributeWString>)
    return tAttributeWString(entry.defaultText ? entry.defaultText : u"");
  else
    return T{};
}

// Whether one number is allowed by the entry.
bool numberAllowed(const tAttributeCatalogueEntry& entry, double value) noexcept {
  // Both limits are allowed values. NaN fails any range, since its comparisons are false, but
  // passes an entry that has none.
  return !entry.hasRange || (value >= entry.minimum && value <= entry.maximum);
}
template <class T>
bool integerAllowed(const tAttributeCatalogueEntry& entry, T value) noexcept {
  // A list of allowed values takes precedence, and the range is then not looked at. The list is
  // signed, so a u64 above 9223372036854775807 is refused before the cast; otherwise
  // 18446744073709551615 would turn into -1 and could match a listed -1.
  if (entry.allowedCount) {
    const int64_t* end = entry.allowedValues + entry.allowedCount;
    if constexpr (std::is_same_v<T, uint64_t>)
      if (value > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    return std::find(entry.allowedValues, end, static_cast<int64_t>(value)) != end;
  }
  return numberAllowed(entry, static_cast<double>(value));
}
template <class T>
bool valueAllowed(const tAttributeCatalogueEntry& entry, const T& value) noexcept {
  if constexpr (std::is_integral_v<T>)
    return integerAllowed(entry, value);
  else if constexpr (std::is_same_v<T, double>)
    return numberAllowed(entry, value);
  else if constexpr (std::is_same_v<T, tAttributeWString> || std::is_same_v<T, tWStringVector> ||
                     std::is_same_v<T, nQZMEL200::tSSTimeAbsolute>)
    return true;
  else {
    // What remains are vectors of numbers, where each element must pass the entry's own list or
    // range. The first refused element decides, and an empty vector is allowed.
    for (const auto& element : value)
      if (!valueAllowed(entry, element)) return false;
    return true;
  }
}

class tOwnerCommittalStrategy final : public iCommittalStrategy {
 public:
  // Returns 1 for an attribute without an owner, so the commit counts as done although there is
  // nobody to hand it to. A fatal status gives 0 and the owner is not called.
  uint32_t commit(tAttributeBase& attribute, tStatus2& status) override {
    if (status.isFatal()) return 0;
    return attribute.owner ? attribute.owner->commitAttribute(attribute, status) : 1;
  }
};

class tOwnerRetrievalStrategy final : public iRetrievalStrategy {
 public:
  // Without an owner the attribute keeps the value it has, and that is not an error.
  void retrieve(tAttributeBase& attribute, tStatus2& status) override {
    if (status.isNotFatal() && attribute.owner) attribute.owner->retrieveAttribute(attribute, status);
  }
};

// One object of each serves all attributes, which works because neither holds any state.
// Attributes get plain pointers to them and must not delete them.
tOwnerCommittalStrategy gOwnerCommittalStrategy;
tOwnerRetrievalStrategy gOwnerRetrievalStrategy;

}  // namespace

const tAttributeCatalogueEntry* getAttributeCatalogue(size_t& count) noexcept {
  count = kCatalogueSize;
  return kAttributeCatalogue;
}

// The binary search relies on the table being sorted by ascending identifier; an entry out of
// order may not be found. lower_bound gives the first entry not below the identifier, so with
// entries 10, 20 and 30 a search for 25 stops at 30. The final comparison turns that into null.
const tAttributeCatalogueEntry* findAttributeCatalogueEntry(tAttributeID identifier) noexcept {
  const tAttributeCatalogueEntry* end = kAttributeCatalogue + kCatalogueSize;
  const tAttributeCatalogueEntry* at = std::lower_bound(
      kAttributeCatalogue, end, identifier,
      [](const tAttributeCatalogueEntry& entry, tAttributeID id) { return entry.identifier < id; });
  return at != end && at->identifier == identifier ? at : nullptr;
}

iCommittalStrategy* getOwnerCommittalStrategy() noexcept { return &gOwnerCommittalStrategy; }
iRetrievalStrategy* getOwnerRetrievalStrategy() noexcept { return &gOwnerRetrievalStrategy; }

// The caller receives the new attribute as a raw pointer and has to delete it or pass it on. Null
// comes back with an error in the status, and nothing is left allocated then.
iAttribute* createAttribute(const tAttributeCatalogueEntry& entry, iAttributeOwner* owner, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  iAttribute* made = nullptr;
  bool known = withAttributeClass(entry.type, entry.observable, [&]<class A>() {
    using T = typename A::value_type;
    auto* attribute = new (std::nothrow)
        A(entry.identifier, owner, defaultValueOf<T>(entry), entry.commitsAtOnce ? &gOwnerCommittalStrategy : nullptr,
          entry.retrievedOnRead ? &gOwnerRetrievalStrategy : nullptr);
    if (!attribute) {
      status.setCode(kErrorOutOfMemory, kFrameworkComponent, kSource, __LINE__);
      return;
    }
    // The object can exist while the storage of one of its three values could not be had, as with
    // a long string or vector. Such an attribute is deleted here, so callers do not meet one with
    // a missing value.
    if (nQZMEL200::attributeValueAllocationFailed(attribute->defaultValue) ||
        nQZMEL200::attributeValueAllocationFailed(attribute->desiredValue) ||
        nQZMEL200::attributeValueAllocationFailed(attribute->coercedValue)) {
      delete attribute;
      status.setCode(kErrorOutOfMemory, kFrameworkComponent, kSource, __LINE__);
      return;
    }
    made = attribute;
  });
  // known tells only that a class matched, not that the attribute was made. An out-of-memory error
  // set inside the lambda is therefore not overwritten with kErrorWrongClass.
  if (!known) status.setCode(kErrorWrongClass, kFrameworkComponent, kSource, __LINE__);
  return made;
}

iAttribute* createAttribute(tAttributeID identifier, iAttributeOwner* owner, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  const tAttributeCatalogueEntry* entry = findAttributeCatalogueEntry(identifier);
  if (!entry) {
    // The description names the identifier, as an attribute's own would.
    tAttribute<uint32_t> unknown(identifier);
    unknown.setStatusAndDescription(kErrorValueNotSupported, status);
    return nullptr;
  }
  return createAttribute(*entry, owner, status);
}

namespace {
// Counts the value checks for tests. Relaxed order is enough, since no other data depends on the
// count.
std::atomic<uint64_t> gValueChecks{0};
}  // namespace

// Judges the coerced value, not the desired one. The entry and the attribute must agree on the
// class: a type without a class and an attribute of another class both end in kErrorWrongClass.
// The check is counted before either is known, so failed checks count too.
void checkAttributeValue(const tAttributeCatalogueEntry& entry, const iAttribute& attribute, tStatus2& status) {
  if (status.isFatal()) return;
  gValueChecks.fetch_add(1, std::memory_order_relaxed);
  bool ofClass = false;
  withAttributeClass(entry.type, entry.observable, [&]<class A>() {
    const A* typed = nQZORB100::orbCast<A>(&attribute);
    if (!typed) return;
    ofClass = true;
    if (!valueAllowed(entry, typed->coercedValue))
      typed->setStatusAndDescription(kErrorValueNotSupported, status);
  });
  if (!ofClass) status.setCode(kErrorWrongClass, kFrameworkComponent, kSource, __LINE__);
}

void verifyAttributes(iAttributeOwner& owner, tStatus2& status) {
  if (status.isNotFatal()) owner.verifyAttributes(status);
}

void setAttributeStateNotVerified(iAttributeOwner& owner, tStatus2& status) {
  if (status.isNotFatal()) owner.setAttributeStateNotVerified(status);
}

// Tries the attribute against each class until a cast succeeds, then lets take() copy the value.
// Retrieval runs before the copy, since it may change the coerced value; when it fails, the
// caller's value is left as it was.
void getAttributeValue(iAttribute& attribute, tValue& value, tStatus2& status) {
  if (status.isFatal()) return;
  bool found = false;
  auto take = [&]<class A>(A& typed) {
    found = true;
    typed._invokeRetrievalStrategy(status);
    if (status.isFatal()) return;
    tAttributeValueType type = kAttributeValueTypeOf<A>;
    if (type == tAttributeValueType::kU32) {
      // Booleans are stored in u32 attributes, so the class alone cannot tell them apart. The
      // catalogue entry decides, and an identifier not in the catalogue stays a u32.
      const tAttributeCatalogueEntry* entry = findAttributeCatalogueEntry(typed.identifier);
      if (entry && entry->type == tAttributeValueType::kBool) type = tAttributeValueType::kBool;
    }
    // Only u32 and string values need the type passed along, because one C++ type stands there for
    // several value types. For the others the C++ type settles it.
    if constexpr (std::is_same_v<typename A::value_type, uint32_t> ||
                  std::is_same_v<typename A::value_type, tAttributeWString>)
      value = tValue(typed.coercedValue, type);
    else
      value = tValue(typed.coercedValue);
    // A copy that ran out of memory is replaced by an empty tValue, so the caller is not left
    // holding an incomplete one beside the error.
    if (value.allocationFailed()) {
      value = tValue();
      status.setCode(kErrorOutOfMemory, kFrameworkComponent, kSource, __LINE__);
    }
  };
#define QZVYX_TAKE_CLASS(Class, T, S, suffix)                                                     \
  if (!found)                                                                                     \
    if (auto* typed = nQZORB100::orbCast<nQZMEL200::Class<T, nQZMEL200::S>>(&attribute)) take(*typed);
  QZVYX_ATTRIBUTE_CLASSES(QZVYX_TAKE_CLASS)
#undef QZVYX_TAKE_CLASS
  if (!found) status.setCode(kErrorWrongClass, kFrameworkComponent, kSource, __LINE__);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

uint64_t attributeValueChecks() { return nQZMSAI100::gValueChecks.load(std::memory_order_relaxed); }

}  // namespace qzvyxTesting
