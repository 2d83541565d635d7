// A typed value: what the framework's generic attribute calls of tasks and
// device capabilities carry, one attribute value of any kind.
#pragma once

#include <variant>

#include <qzvyx/attributes/attributeCatalogue.h>

namespace nQZMSAI100 {

using nQZMEL200::tAttributeWString;
using nQZMEL200::tF64Vector;
using nQZMEL200::tI32Vector;
using nQZMEL200::tWStringVector;
// Lists of u32 values (and of Booleans) that device capabilities give.
using tU32Vector = nQZMEL200::tVector<uint32_t>;

class tValue {
 public:
  // Empty: no type and no value.
  tValue() noexcept = default;
  tValue(uint32_t value, tAttributeValueType type = tAttributeValueType::kU32) noexcept
      : _type(type), _value(value) {}
  tValue(int32_t value) noexcept : _type(tAttributeValueType::kI32), _value(value) {}
  tValue(uint64_t value) noexcept : _type(tAttributeValueType::kU64), _value(value) {}
  tValue(int64_t value) noexcept : _type(tAttributeValueType::kI64), _value(value) {}
  tValue(double value) noexcept : _type(tAttributeValueType::kF64), _value(value) {}
  tValue(const nQZMEL200::tSSTimeAbsolute& value) noexcept : _type(tAttributeValueType::kTime), _value(value) {}
  tValue(const tAttributeWString& value, tAttributeValueType type = tAttributeValueType::kString) noexcept
      : _type(type), _value(value) {}
  tValue(const tI32Vector& value) noexcept : _type(tAttributeValueType::kI32Vector), _value(value) {}
  tValue(const tF64Vector& value) noexcept : _type(tAttributeValueType::kF64Vector), _value(value) {}
  tValue(const tWStringVector& value) noexcept : _type(tAttributeValueType::kStringVector), _value(value) {}
  // No attribute holds a u32 list, so its type reads as kU32.
  tValue(const tU32Vector& value) noexcept : _type(tAttributeValueType::kU32), _value(value) {}

  bool isEmpty() const noexcept { return std::holds_alternative<std::monostate>(_value); }
  // Meaningful only when not empty.
  tAttributeValueType getType() const noexcept { return _type; }
  // The value as T (uint32_t for u32 and Boolean values, tAttributeWString
  // for every string kind); null when it is not one.
  template <class T>
  const T* get() const noexcept {
    return std::get_if<T>(&_value);
  }
  // Whether copying a string or vector into it failed.
  bool allocationFailed() const noexcept {
    return std::visit([](const auto& v) { return nQZMEL200::attributeValueAllocationFailed(v); }, _value);
  }

 private:
  tAttributeValueType _type = tAttributeValueType::kU32;
  std::variant<std::monostate, uint32_t, int32_t, uint64_t, int64_t, double, nQZMEL200::tSSTimeAbsolute,
               tAttributeWString, tI32Vector,
               tF64Vector, tWStringVector, tU32Vector>
      _value;
};

// The coerced value of an attribute of any class, after its retrieval
// strategy has run: kErrorWrongClass for an object of no attribute class the
// framework makes, kErrorOutOfMemory when a string or vector cannot be copied.
QZVYXFU_API void getAttributeValue(iAttribute& attribute, tValue& value, tStatus2& status);

}  // namespace nQZMSAI100
