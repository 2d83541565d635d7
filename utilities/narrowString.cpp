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

bool tNarrowString::assign(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(_memNewUsingCRT(n + 1, 0, nullptr));
  _failed = copy == nullptr;
  if (_failed) return false;
  std::memcpy(copy, text, n + 1);
  _memDelete(_text);
  _text = copy;
  _size = n;
  return true;
}

}  // namespace nQZOXKAI100
