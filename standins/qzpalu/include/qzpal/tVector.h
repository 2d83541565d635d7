// A vector that never throws: its storage comes from the platform allocator,
// and a failed allocation (or a failed copy of an element) leaves the content
// as it was with a flag set, which the owner tests after every growth and
// turns into kErrorOutOfMemory at its own source line. A size past the maximum ends the
// process through ssHalt, as every platform container does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include <qzpal/qzpal.h>

// The vector's own visibility is the default on Linux, so that a class
// template that a module exports over a tVector (an instantiation is no more
// visible than its arguments) stays visible.
#if defined(_WIN32)
#define QZPAL_VISIBLE_TEMPLATE
#else
#define QZPAL_VISIBLE_TEMPLATE __attribute__((visibility("default")))
#endif

namespace nQZPAL100 {

template <class T>
class QZPAL_VISIBLE_TEMPLATE tVector {
 public:
  tVector() noexcept = default;
  tVector(std::initializer_list<T> values) noexcept {
    if (reserve(values.size()))
      for (const T& v : values) push_back(v);
  }
  tVector(const tVector& other) noexcept { assign(other); }
  tVector(tVector&& other) noexcept { swap(other); }
  tVector& operator=(const tVector& other) noexcept {
    if (this != &other) assign(other);
    return *this;
  }
  tVector& operator=(tVector&& other) noexcept {
    if (this != &other) {
      destroyAll();
      swap(other);
      other._failed = false;
    }
    return *this;
  }
  ~tVector() { destroyAll(); }

  size_t size() const noexcept { return _size; }
  bool empty() const noexcept { return _size == 0; }
  size_t capacity() const noexcept { return _capacity; }
  T* data() noexcept { return _data; }
  const T* data() const noexcept { return _data; }
  T* begin() noexcept { return _data; }
  T* end() noexcept { return _data + _size; }
  const T* begin() const noexcept { return _data; }
  const T* end() const noexcept { return _data + _size; }
  T& operator[](size_t i) noexcept { return _data[i]; }
  const T& operator[](size_t i) const noexcept { return _data[i]; }
  T& back() noexcept { return _data[_size - 1]; }

  // Whether an allocation or an element copy failed since construction or
  // the last clearAllocationFailed().
  bool allocationFailed() const noexcept { return _failed; }
  void clearAllocationFailed() noexcept { _failed = false; }
  // Sets the flag: for an owner whose content is a copy of a failed one.
  void markAllocationFailed() noexcept { _failed = true; }

  // Room for at least `count` elements; false (flag set) when not obtained.
  bool reserve(size_t count) noexcept {
    if (count <= _capacity) return true;
    if (count > maxSize()) ssHalt("a vector passed its maximum length");
    T* fresh = static_cast<T*>(_memNewUsingCRT(count * sizeof(T), 0, nullptr));
    if (!fresh) return fail();
    for (size_t i = 0; i < _size; ++i) {
      new (fresh + i) T(std::move(_data[i]));
      _data[i].~T();
    }
    _memDelete(_data);
    _data = fresh;
    _capacity = count;
    return true;
  }

  // Appends a copy; false (flag set, content unchanged) when that failed.
  bool push_back(const T& value) noexcept {
    if (!grow()) return false;
    if (!construct(_data + _size, value)) return false;
    ++_size;
    return true;
  }
  bool push_back(T&& value) noexcept {
    if (!grow()) return false;
    new (_data + _size) T(std::move(value));
    ++_size;
    return true;
  }

  // Replaces the content with copies of `other`'s elements; on failure the
  // content is empty and the flag set.
  bool assign(const tVector& other) noexcept {
    clear();
    if (!reserve(other._size)) return false;
    for (size_t i = 0; i < other._size; ++i) {
      if (!construct(_data + i, other._data[i])) {
        clear();
        return false;
      }
      _size = i + 1;
    }
    return true;
  }

  // Empties the vector, its capacity kept; the flag stays, so that a failure
  // within one fill is still seen after the content is dropped.
  void clear() noexcept {
    for (size_t i = 0; i < _size; ++i) _data[i].~T();
    _size = 0;
  }
  // Empties a vector kept from call to call for the next call, and forgets an
  // earlier call's failure: the flag then tells of this call's only.
  void clearForNextCall() noexcept {
    clear();
    _failed = false;
  }

  void swap(tVector& other) noexcept {
    std::swap(_data, other._data);
    std::swap(_size, other._size);
    std::swap(_capacity, other._capacity);
    std::swap(_failed, other._failed);
  }

  static constexpr size_t maxSize() noexcept { return (SIZE_MAX / 2) / sizeof(T); }

 private:
  static_assert(std::is_nothrow_move_constructible_v<T>, "elements move without throwing");

  bool fail() noexcept {
    _failed = true;
    return false;
  }
  bool grow() noexcept {
    if (_size < _capacity) return true;
    if (_size >= maxSize()) ssHalt("a vector passed its maximum length");
    size_t wanted = _capacity ? _capacity * 2 : 4;
    if (wanted > maxSize()) wanted = maxSize();
    return reserve(wanted);
  }
  bool construct(T* at, const T& value) noexcept {
    try {
      new (at) T(value);
      return true;
    } catch (...) {
      return fail();
    }
  }
  void destroyAll() noexcept {
    clear();
    _memDelete(_data);
    _data = nullptr;
    _capacity = 0;
  }

  T* _data = nullptr;
  size_t _size = 0;
  size_t _capacity = 0;
  bool _failed = false;
};

template <class T>
bool operator==(const tVector<T>& a, const tVector<T>& b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

}  // namespace nQZPAL100
