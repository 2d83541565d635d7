// Reading and changing an attribute object of any class through a typed
// value, for the framework's generic attribute calls (task attributes).
//
// The value must hold the attribute's value type (u32 for Booleans, a
// string for every string kind); another type gives the bare code -89000
// and touches nothing. Nothing happens once the status holds an error.
#pragma once

#include <memory>

#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/attributes/tValue.h>

namespace nQZMSAI100 {

// Writes a bare code (no component, file or line), replacing a warning.
void setBareCode(tStatus2& status, int32_t code);

// The coerced value, after the retrieval strategy, into `value`.
void readAttributeInto(iAttribute& attribute, tValue& value, tStatus2& status);
// Stores the value as set by the user (state 1): refused (-200557) while the
// owner refuses changes, unless the attribute commits at once; committed at
// once when it does, with every field put back when the commit fails.
// Nonzero when the attribute changed.
uint32_t writeAttributeFrom(iAttribute& attribute, const tValue& value, tStatus2& status);
// Back to the default (state 0), committed when the attribute commits at
// once. Nonzero when the attribute changed.
uint32_t resetAttributeToDefault(iAttribute& attribute, tStatus2& status);

// A new owner of the catalogue's attributes of its kind; null (-50352) when
// it or one of them cannot be made.
std::unique_ptr<tAttributeOwner> newAttributeOwner(tAttributeOwnerKind kind, tAttributeOwner* parent,
                                                  tStatus2& status);

}  // namespace nQZMSAI100
