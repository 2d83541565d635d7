// Fuzzes the case-insensitive operations against their definition: the
// comparison of two strings is the raw comparison of their foldings, equal
// strings hash alike, and a needle is found where it was put.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utilities/caseInsensitive.h"

using namespace nQZOXKAI100;

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
std::u16string fold(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s) {
    uint16_t f[3];
    uint32_t n = foldCaseW(c, f);
    out.append(f, f + n);
  }
  return out;
}
int32_t compare(const std::u16string& a, const std::u16string& b) {
  return compareCaseInsensitiveW(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Units from a small alphabet reach the interesting foldings often.
  static const char16_t kAlphabet[] = {u'a', u'A', u's', u'S', u'i', u'f', u'F', 0x00DF, 0x0130, 0x0307, 0x0149,
                                       0x02BC, u'n', 0xFB03, 0xFB00, 0x1E9E, 0x212A, u'k', u'K', 0x1E9B, 0x1E61};
  const size_t split = data[0];
  std::u16string all;
  for (size_t i = 1; i + 1 < size; i += 2) {
    uint16_t v = uint16_t(data[i] | (data[i + 1] << 8));
    all.push_back((v & 0x8000) ? char16_t(v) : kAlphabet[v % (sizeof kAlphabet / sizeof kAlphabet[0])]);
  }
  const size_t cut = all.empty() ? 0 : split % (all.size() + 1);
  const std::u16string a = all.substr(0, cut), b = all.substr(cut);

  const std::u16string fa = fold(a), fb = fold(b);
  const int32_t byFolding = fa < fb ? -1 : fa > fb ? 1 : 0;
  check(compare(a, b) == byFolding);
  check(compare(b, a) == -byFolding);
  check(hashCaseInsensitiveW(a) == hashCaseInsensitiveW(fa));
  if (byFolding == 0) check(hashCaseInsensitiveW(a) == hashCaseInsensitiveW(b));

  // b after a is found at the latest where it starts.
  const std::u16string haystack = a + b;
  int64_t at = findCaseInsensitiveW(haystack.data(), haystack.size(), 0, b.data(), b.size());
  if (b.empty()) {
    check(at == -1);
  } else {
    check(at >= 0 && at <= int64_t(a.size()));
    check(fold(haystack.substr(size_t(at))).compare(0, fb.size(), fb) == 0);
  }
  return 0;
}
