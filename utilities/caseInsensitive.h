// Case-insensitive wide strings: every name handed to the framework is one.
//
// Equality, order, search and hash all follow one full case folding of UTF-16
// code units, table-driven and independent of the process locale: each code
// unit folds to one, two or three units (U+00DF to "ss", U+FB03 to "ffi"), and
// two strings are equal exactly when their foldings are. Only Latin letters
// (Basic Latin to Latin Extended-B, Latin Extended Additional, the Latin
// ligatures and the fullwidth capitals), the capital Roman numerals and the
// circled capitals fold; every other unit, surrogate halves included, compares
// as itself. None of the operations allocates, locks or fails.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nQZOXKAI100 {

// Folds one code unit into `out`; returns the number of units written (1 to 3).
uint32_t foldCaseW(uint16_t unit, uint16_t out[3]);

// Three-way comparison (-1, 0, 1) of the foldings of [aBegin, aEnd) and
// [bBegin, bEnd), unit by unit as unsigned values; a proper prefix orders first.
int32_t compareCaseInsensitiveW(const char16_t* aBegin, const char16_t* aEnd, const char16_t* bBegin,
                                const char16_t* bEnd);

// The first position at or after `start` where the folding of the haystack
// begins with the folding of the needle, or -1. The needle's folding must take
// in the whole folding of the unit at that position; an empty needle never
// matches.
int64_t findCaseInsensitiveW(const char16_t* haystack, size_t haystackLength, size_t start, const char16_t* needle,
                             size_t needleLength);

// Hash of the folding, equal for strings that compare equal.
uint64_t hashCaseInsensitiveW(const char16_t* text, size_t length);
inline uint64_t hashCaseInsensitiveW(std::u16string_view text) { return hashCaseInsensitiveW(text.data(), text.size()); }

// A wide string of 16-bit units that compares, searches and hashes ignoring case.
template <class Unit = char16_t>
class tCaseInsensitiveBasicString {
  static_assert(sizeof(Unit) == 2, "UTF-16 code units");

 public:
  using value_type = Unit;
  using size_type = size_t;
  static constexpr size_type npos = std::basic_string<Unit>::npos;

  tCaseInsensitiveBasicString() = default;
  tCaseInsensitiveBasicString(const Unit* text) : _text(text) {}
  tCaseInsensitiveBasicString(const Unit* text, size_type length) : _text(text, length) {}
  tCaseInsensitiveBasicString(std::basic_string_view<Unit> text) : _text(text) {}
  tCaseInsensitiveBasicString(std::basic_string<Unit> text) : _text(std::move(text)) {}

  const std::basic_string<Unit>& str() const { return _text; }
  std::basic_string<Unit>& str() { return _text; }
  operator std::basic_string_view<Unit>() const { return _text; }

  size_type size() const { return _text.size(); }
  size_type length() const { return _text.size(); }
  bool empty() const { return _text.empty(); }
  const Unit* data() const { return _text.data(); }
  Unit* data() { return _text.data(); }
  const Unit* c_str() const { return _text.c_str(); }
  const Unit& operator[](size_type i) const { return _text[i]; }
  Unit& operator[](size_type i) { return _text[i]; }
  auto begin() const { return _text.begin(); }
  auto end() const { return _text.end(); }
  auto begin() { return _text.begin(); }
  auto end() { return _text.end(); }

  // May throw std::bad_alloc or std::length_error, like std::basic_string.
  void resize(size_type n) { _text.resize(n); }
  void clear() { _text.clear(); }
  tCaseInsensitiveBasicString& assign(const Unit* text, size_type length) {
    _text.assign(text, length);
    return *this;
  }
  tCaseInsensitiveBasicString& append(std::basic_string_view<Unit> text) {
    _text.append(text);
    return *this;
  }
  tCaseInsensitiveBasicString& erase(size_type position, size_type count = npos) {
    _text.erase(position, count);
    return *this;
  }

  int32_t compare(std::basic_string_view<Unit> other) const {
    return compareCaseInsensitiveW(units(_text.data()), units(_text.data() + _text.size()), units(other.data()),
                                   units(other.data() + other.size()));
  }
  // Position of the first case-insensitive match at or after `start`, or npos.
  size_type find(std::basic_string_view<Unit> needle, size_type start = 0) const {
    int64_t at = findCaseInsensitiveW(units(_text.data()), _text.size(), start, units(needle.data()), needle.size());
    return at < 0 ? npos : size_type(at);
  }
  uint64_t hash() const { return hashCaseInsensitiveW(units(_text.data()), _text.size()); }

  friend bool operator==(const tCaseInsensitiveBasicString& a, const tCaseInsensitiveBasicString& b) {
    return a.compare(b) == 0;
  }
  friend std::strong_ordering operator<=>(const tCaseInsensitiveBasicString& a, const tCaseInsensitiveBasicString& b) {
    return a.compare(b) <=> 0;
  }

 private:
  static const char16_t* units(const Unit* p) { return reinterpret_cast<const char16_t*>(p); }
  std::basic_string<Unit> _text;
};

using tCaseInsensitiveWString = tCaseInsensitiveBasicString<char16_t>;

}  // namespace nQZOXKAI100

template <class Unit>
struct std::hash<nQZOXKAI100::tCaseInsensitiveBasicString<Unit>> {
  size_t operator()(const nQZOXKAI100::tCaseInsensitiveBasicString<Unit>& s) const { return size_t(s.hash()); }
};
