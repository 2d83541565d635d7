// The attribute catalogue: one entry per attribute the framework knows, made
// from the table codegen/attributeCatalogue.tsv, and the factory that makes
// every attribute object from its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <qzvyx/attributes/tAttribute.h>
#include <qzvyx/statusCodes.h>

namespace nQZMSAI100 {

using nQZMEL200::iAttribute;
using nQZMEL200::iAttributeOwner;
using nQZMEL200::tAttributeID;
using nQZMEL200::tF64Vector;
using nQZMEL200::tI32Vector;
using nQZMEL200::tWStringVector;

// The framework objects that own attributes.
enum class tAttributeOwnerKind : uint32_t { kTask, kChannel, kTiming, kTrigger, kReader, kWriter, kDevice };

// What an attribute holds. A Boolean is a u32 attribute that allows 0 and 1;
// the three string kinds differ in their serialization strategy.
enum class tAttributeValueType : uint32_t {
  kU32,
  kBool,
  kI32,
  kU64,
  kI64,
  kF64,
  kTime,
  kString,
  kChannelName,
  kScaleName,
  kI32Vector,
  kF64Vector,
  kStringVector,
};

// The value type of an attribute class (kU32 for the class of Booleans too),
// and whether it is observable.
template <class T, class S>
constexpr tAttributeValueType attributeValueTypeOf() noexcept {
  using namespace nQZMEL200;
  if constexpr (std::is_same_v<T, uint32_t>) return tAttributeValueType::kU32;
  else if constexpr (std::is_same_v<T, int32_t>) return tAttributeValueType::kI32;
  else if constexpr (std::is_same_v<T, uint64_t>) return tAttributeValueType::kU64;
  else if constexpr (std::is_same_v<T, int64_t>) return tAttributeValueType::kI64;
  else if constexpr (std::is_same_v<T, double>) return tAttributeValueType::kF64;
  else if constexpr (std::is_same_v<T, tSSTimeAbsolute>) return tAttributeValueType::kTime;
  else if constexpr (std::is_same_v<T, tAttributeWString>) {
    if constexpr (std::is_same_v<S, tChannelNameAttributeSerializationStrategy>)
      return tAttributeValueType::kChannelName;
    else if constexpr (std::is_same_v<S, tScaleNameAttributeSerializationStrategy>)
      return tAttributeValueType::kScaleName;
    else
      return tAttributeValueType::kString;
  } else if constexpr (std::is_same_v<T, tI32Vector>) return tAttributeValueType::kI32Vector;
  else if constexpr (std::is_same_v<T, tF64Vector>) return tAttributeValueType::kF64Vector;
  else {
    static_assert(std::is_same_v<T, tWStringVector>, "a value type of the attribute classes");
    return tAttributeValueType::kStringVector;
  }
}
template <class A>
inline constexpr tAttributeValueType kAttributeValueTypeOf =
    attributeValueTypeOf<typename A::value_type, typename A::strategy_type>();
template <class A>
inline constexpr bool kIsObservableAttribute = false;
template <class T, class S>
inline constexpr bool kIsObservableAttribute<nQZMEL200::tAttributeObservable<T, S>> = true;

struct tAttributeCatalogueEntry {
  tAttributeID identifier;
  const char* name;
  tAttributeOwnerKind owner;
  tAttributeValueType type;
  bool observable;       // a tAttributeObservable (i32, f64 and the default and channel-name strings)
  bool commitsAtOnce;    // every change is committed through the owner at once
  bool retrievedOnRead;  // the owner refreshes the value before every read
  int64_t defaultInteger;       // integer and Boolean kinds (a u64 default below 2^63)
  double defaultReal;           // f64
  const char16_t* defaultText;  // string kinds; vectors start empty
  // Numbers, and the elements of numeric vectors, lie in [minimum, maximum]
  // when hasRange (a NaN never does).
  bool hasRange;
  double minimum;
  double maximum;
  // When allowedCount is not 0, integers must be one of these.
  const int64_t* allowedValues;
  uint32_t allowedCount;
  // The filter levels that show the attribute (bits; the filter preferences).
  uint32_t filterLevels;
};

// The whole catalogue, sorted by identifier.
QZVYXFU_API const tAttributeCatalogueEntry* getAttributeCatalogue(size_t& count) noexcept;
// The entry of an identifier; null when the catalogue has none.
QZVYXFU_API const tAttributeCatalogueEntry* findAttributeCatalogueEntry(tAttributeID identifier) noexcept;

// A new attribute at the entry's default, owned by `owner` (may be null),
// with the owner's committal strategy when the entry commits at once and its
// retrieval strategy when it is retrieved on reading. The caller deletes it.
// Null when the status holds an error, or with kErrorOutOfMemory when it cannot be
// made, kErrorWrongClass for an entry whose kind has no observable class.
QZVYXFU_API iAttribute* createAttribute(const tAttributeCatalogueEntry& entry, iAttributeOwner* owner,
                                        tStatus2& status);
// The same by identifier: kErrorValueNotSupported with the identifier for one that the
// catalogue lacks.
QZVYXFU_API iAttribute* createAttribute(tAttributeID identifier, iAttributeOwner* owner, tStatus2& status);

// Checks the attribute's coerced value against the entry: kErrorValueNotSupported with the
// attribute's identifier for a value out of range or not allowed, kErrorWrongClass for
// an attribute that is not of the entry's class.
QZVYXFU_API void checkAttributeValue(const tAttributeCatalogueEntry& entry, const iAttribute& attribute,
                                     tStatus2& status);

// The strategies the factory attaches: both hand the attribute to its owner
// (commitAttribute, retrieveAttribute); without an owner a commit counts as
// a change and a retrieval does nothing.
QZVYXFU_API nQZMEL200::iCommittalStrategy* getOwnerCommittalStrategy() noexcept;
QZVYXFU_API nQZMEL200::iRetrievalStrategy* getOwnerRetrievalStrategy() noexcept;

// The framework's attribute state of an owner (a task): verifyAttributes
// validates the values (nothing once the status holds an error),
// setAttributeStateNotVerified marks them for a new verification.
QZVYXFU_API void verifyAttributes(iAttributeOwner& owner, tStatus2& status);
QZVYXFU_API void setAttributeStateNotVerified(iAttributeOwner& owner, tStatus2& status);

}  // namespace nQZMSAI100
