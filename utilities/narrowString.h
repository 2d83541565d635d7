// A narrow string that never throws: its storage comes from the platform
// allocator, and a failed allocation leaves it empty with a flag set, which
// the owner turns into kErrorOutOfMemory at its own source line.
#pragma once

#include <cstddef>

namespace nQZOXKAI100 {

class tNarrowString {
 public:
  tNarrowString() = default;
  explicit tNarrowString(const char* text) { assign(text); }
  tNarrowString(const tNarrowString&) = delete;
  tNarrowString& operator=(const tNarrowString&) = delete;
  ~tNarrowString();

  // Replaces the content (a terminated text, or `length` bytes of one); false
  // (and the flag set) when storage was not obtained.
  bool assign(const char* text);
  bool assign(const char* text, size_t length);
  // Empties the string; needs no storage.
  void clear();
  const char* c_str() const { return _text ? _text : ""; }
  size_t size() const { return _size; }
  bool allocationFailed() const { return _failed; }

 private:
  char* _text = nullptr;
  size_t _size = 0;
  bool _failed = false;
};

}  // namespace nQZOXKAI100
