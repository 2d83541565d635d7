// Reading and changing an attribute object of any class through a typed
// value, for the framework's generic attribute calls (task attributes).
//
// The value must hold the attribute's value type (u32 for Booleans, a
// string for every string kind); another type gives the bare code kErrorWrongClass
// and touches nothing. Nothing happens once the status holds an error.
#pragma once

#include <memory>

#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/attributes/tValue.h>

namespace nQZMSAI100 {

// Calls `take(typed)` with the attribute as its own class; false when it is
// of no class the framework makes.
template <class F>
bool withTypedAttribute(iAttribute& attribute, F&& take) {
  bool found = false;
#define QZVYX_TAKE_CLASS(Class, T, S, suffix)                                                     \
  if (!found)                                                                                     \
    if (auto* typed = nQZORB100::orbCast<nQZMEL200::Class<T, nQZMEL200::S>>(&attribute)) {       \
      found = true;                                                                               \
      take(*typed);                                                                               \
    }
  using nQZMEL200::tAttributeWString;
  using nQZMEL200::tF64Vector;
  using nQZMEL200::tI32Vector;
  using nQZMEL200::tWStringVector;
  QZVYX_ATTRIBUTE_CLASSES(QZVYX_TAKE_CLASS)
#undef QZVYX_TAKE_CLASS
  return found;
}

// Writes a bare code (no component, file or line), replacing a warning.
void setBareCode(tStatus2& status, int32_t code);

// The coerced value, after the retrieval strategy, into `value`.
void readAttributeInto(iAttribute& attribute, tValue& value, tStatus2& status);
// Stores the value as set by the user (state 1): refused (kErrorAttributeChangeRefused) while the
// owner refuses changes, unless the attribute commits at once; committed at
// once when it does, with every field put back when the commit fails.
// Nonzero when the attribute changed.
uint32_t writeAttributeFrom(iAttribute& attribute, const tValue& value, tStatus2& status);
// Back to the default (state 0), committed when the attribute commits at
// once. Nonzero when the attribute changed.
uint32_t resetAttributeToDefault(iAttribute& attribute, tStatus2& status);

// A new owner of the catalogue's attributes of its kind; null (kErrorOutOfMemory) when
// it or one of them cannot be made.
std::unique_ptr<tAttributeOwner> newAttributeOwner(tAttributeOwnerKind kind, tAttributeOwner* parent,
                                                  tStatus2& status);

}  // namespace nQZMSAI100
