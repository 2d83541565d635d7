// Calls of the object accessors through one signature: the target (a task,
// or a configuration session for capabilities), the selector, the
// identifier, the error text, the value given as text and the value got as
// text. "<null>" as the value given makes a get pass a null output.
#pragma once

#include <functional>
#include <string>

#include "accessorRows.h"

namespace objectAccessorTest {

using accessorTest::tArrayHost;
using accessorTest::tScalarHost;
using accessorTest::tTextHost;

// A host string array made from "a;b;c".
struct tStringArrayHost : accessorTest::tStringArrayHost {
  static LStrArrayHandle make(const std::string& text) {
    std::vector<std::string> parts = accessorTest::splitText(text);
    UHandle h = DSNewHClr(8 + parts.size() * 8);
    *reinterpret_cast<int32_t*>(*h) = int32_t(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
      reinterpret_cast<LStrHandle*>(*h + 8)[i] = oxkrtTest::hostString(parts[i]);
    return reinterpret_cast<LStrArrayHandle>(h);
  }
};

// A host path made from its text; "" when the host has no text for it.
struct tPathHost {
  using tValue = Path;
  static Path make(const std::string& text) {
    Path path = nullptr;
    LStrHandle bytes = oxkrtTest::hostString(text);
    FStringToPath(bytes, &path);
    oxkrtTest::dispose(bytes);
    return path;
  }
  static Path empty() { return FNotAPath(nullptr); }
  static std::string text(Path path) {
    LStrHandle bytes = nullptr;
    const bool ok = FPathToDSString(path, &bytes) == 0;
    std::string t = ok ? oxkrtTest::text(bytes) : "<no path>";
    if (bytes) oxkrtTest::dispose(bytes);
    return t;
  }
  static void dispose(Path& path) { FDestroyPath(&path); }
};

using tCall =
    std::function<int32_t(void* target, LStrHandle* selector, uint32_t id, LStrHandle* errorText,
                          const std::string& in, std::string& out)>;

// The exports with a selector take (target, selector, id, ...), those
// without it (target, id, ...).
template <class H, class... A>
tCall get(int32_t (*fn)(A...)) {
  return [fn](void* t, LStrHandle* s, uint32_t id, LStrHandle* e, const std::string& in, std::string& out) {
    typename H::tValue v = H::empty();
    auto* value = in == "<null>" ? nullptr : &v;
    int32_t code;
    if constexpr (sizeof...(A) == 5)
      code = fn(t, s, id, value, e);
    else
      code = fn(t, id, value, e);
    out = H::text(v);
    H::dispose(v);
    return code;
  };
}
template <class H, class... A>
tCall set(int32_t (*fn)(A...)) {
  return [fn](void* t, LStrHandle* s, uint32_t id, LStrHandle* e, const std::string& in, std::string&) {
    typename H::tValue v = H::make(in);
    int32_t code;
    if constexpr (sizeof...(A) == 5)
      code = fn(t, s, id, &v, e);
    else
      code = fn(t, id, &v, e);
    H::dispose(v);
    return code;
  };
}
template <class... A>
tCall reset(int32_t (*fn)(A...)) {
  return [fn](void* t, LStrHandle* s, uint32_t id, LStrHandle* e, const std::string&, std::string&) {
    if constexpr (sizeof...(A) == 4)
      return fn(t, s, id, e);
    else
      return fn(t, id, e);
  };
}

}  // namespace objectAccessorTest
