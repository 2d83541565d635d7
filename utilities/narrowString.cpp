/*
 * Keeps one heap copy of a text, replaced as a whole and freed by the destructor.
 */
#include "utilities/narrowString.h"

#include <cstring>

#include <qzpal/qzpal.h>

namespace nQZOXKAI100 {

tNarrowString::~tNarrowString() { _memDelete(_text); }

void tNarrowString::clear() {
  _memDelete(_text);
  _text = nullptr;
  _size = 0;
}

bool tNarrowString::assign(const char* text) { return assign(text ? text : "", text ? std::strlen(text) : 0); }

bool tNarrowString::assign(const char* text, size_t n) {
  char* copy = static_cast<char*>(_memNewUsingCRT(n + 1, 0, nullptr));
  _failed = copy == nullptr;
  if (_failed) return false;
  if (n) std::memcpy(copy, text, n);
  copy[n] = 0;
  // Freed only after the copy, so `text` may point into it and a failed allocation keeps it.
  _memDelete(_text);
  _text = copy;
  _size = n;
  return true;
}

}  // namespace nQZOXKAI100
