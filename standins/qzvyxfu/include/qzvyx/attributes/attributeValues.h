// The values attribute objects hold: 32- and 64-bit integers, doubles,
// absolute times, wide strings and vectors of them.
//
// Strings and vectors live in the platform allocator and never throw: a copy
// that cannot get its storage leaves the destination empty with its
// allocation-failed flag set, and whoever copied into an attribute tests that
// flag at once. A string's flag tells about its last copy (a copy of a string
// whose copy had failed fails too); a vector's flag
// stays set until it is cleared, and a vector of strings also carries a flag
// per element (the element copy that failed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include <qzpal/tVector.h>

// The types the attribute classes are instantiated over are visible across
// modules, so that the members the framework defines for the library keep
// their visibility (an instantiation is no more visible than its arguments).
#if defined(_WIN32)
#define QZVYX_VISIBLE_TYPE
#else
#define QZVYX_VISIBLE_TYPE __attribute__((visibility("default")))
#endif

namespace nQZMEL200 {

using tAttributeID = uint32_t;
using nQZPAL100::tVector;

// A wide string of UTF-16 code units. Comparison is not its business: the
// callers compare texts ignoring case with their own folding.
class QZVYX_VISIBLE_TYPE tAttributeWString {
 public:
  tAttributeWString() noexcept = default;
  tAttributeWString(std::u16string_view text) noexcept { assign(text); }
  tAttributeWString(const char16_t* text) noexcept { assign(std::u16string_view(text ? text : u"")); }
  // A copy of a text whose own copy failed has failed too: the text is lost.
  tAttributeWString(const tAttributeWString& other) noexcept { copyFrom(other); }
  tAttributeWString(tAttributeWString&& other) noexcept : _units(std::move(other._units)) {}
  tAttributeWString& operator=(const tAttributeWString& other) noexcept {
    if (this != &other) copyFrom(other);
    return *this;
  }
  tAttributeWString& operator=(tAttributeWString&& other) noexcept {
    _units = std::move(other._units);
    return *this;
  }

  // Replaces the text; false (text empty, flag set) when its storage was not
  // obtained. The flag is cleared first, so it tells about this copy only.
  bool assign(std::u16string_view text) noexcept {
    _units.clearAllocationFailed();
    _units.clear();
    if (!_units.reserve(text.size())) return false;
    for (char16_t unit : text) _units.push_back(unit);
    return true;
  }

  std::u16string_view view() const noexcept { return std::u16string_view(_units.data(), _units.size()); }
  operator std::u16string_view() const noexcept { return view(); }
  const char16_t* data() const noexcept { return _units.data(); }
  size_t size() const noexcept { return _units.size(); }
  bool empty() const noexcept { return _units.empty(); }

  bool allocationFailed() const noexcept { return _units.allocationFailed(); }
  void clearAllocationFailed() noexcept { _units.clearAllocationFailed(); }

 private:
  void copyFrom(const tAttributeWString& other) noexcept {
    if (assign(other.view()) && other.allocationFailed()) _units.markAllocationFailed();
  }

  tVector<char16_t> _units;
};

// Exact, unit by unit (the framework's own test; the library's protocol
// compares ignoring case).
inline bool operator==(const tAttributeWString& a, const tAttributeWString& b) noexcept {
  return a.view() == b.view();
}

// An absolute time: seconds since 1970-01-01 00:00 UTC in 64.64 fixed point,
// the unsigned fraction first. As four 32-bit words (t1 to t4) the weights
// are 2^-64, 2^-32, 1 and 2^32 seconds.
struct QZVYX_VISIBLE_TYPE tSSTimeAbsolute {
  uint64_t fraction = 0;
  int64_t seconds = 0;

  void toWords(uint32_t words[4]) const {
    words[0] = uint32_t(fraction);
    words[1] = uint32_t(fraction >> 32);
    words[2] = uint32_t(uint64_t(seconds));
    words[3] = uint32_t(uint64_t(seconds) >> 32);
  }
  static tSSTimeAbsolute fromWords(const uint32_t words[4]) {
    tSSTimeAbsolute time;
    time.fraction = words[0] | (uint64_t(words[1]) << 32);
    time.seconds = int64_t(words[2] | (uint64_t(words[3]) << 32));
    return time;
  }
  double toSeconds() const { return double(seconds) + double(fraction) * 0x1p-64; }
  friend bool operator==(const tSSTimeAbsolute& a, const tSSTimeAbsolute& b) {
    return a.fraction == b.fraction && a.seconds == b.seconds;
  }
};
static_assert(sizeof(tSSTimeAbsolute) == 16, "the host's 16-byte absolute time");

using tI32Vector = tVector<int32_t>;
using tF64Vector = tVector<double>;
using tWStringVector = tVector<tAttributeWString>;

// Copies a value into an attribute field: growable values clear the field's
// flags first, so that a test of them afterwards tells about this copy.
template <class T>
inline void copyAttributeValue(T& field, const T& value) noexcept {
  field = value;
}
inline void copyAttributeValue(tAttributeWString& field, const tAttributeWString& value) noexcept {
  if (&field != &value) field.assign(value.view());
}
template <class E>
inline void copyAttributeValue(tVector<E>& field, const tVector<E>& value) noexcept {
  if (&field == &value) return;
  field.clearAllocationFailed();
  field.assign(value);
}

// Whether a copy into a value failed: the value's flag, and for a vector of
// strings each element's.
template <class T>
inline bool attributeValueAllocationFailed(const T&) noexcept {
  return false;
}
inline bool attributeValueAllocationFailed(const tAttributeWString& value) noexcept {
  return value.allocationFailed();
}
template <class E>
inline bool attributeValueAllocationFailed(const tVector<E>& value) noexcept {
  if constexpr (std::is_same_v<E, tAttributeWString>)
    for (const tAttributeWString& element : value)
      if (element.allocationFailed()) return true;
  return value.allocationFailed();
}

}  // namespace nQZMEL200
