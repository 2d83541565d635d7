// A host run-time module that gives its language name (GetLangStr) and
// compares length-prefixed strings (PStrCmp), with the language settable by
// the test.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include <qzexport.h>

namespace {
std::mutex gLock;
std::string gLanguage = "English";
}  // namespace

extern "C" {

QZ_DLL_EXPORT int32_t GetLangStr(uint8_t* buffer) {
  if (!buffer) return 1;
  std::lock_guard<std::mutex> lock(gLock);
  buffer[0] = static_cast<uint8_t>(gLanguage.size());
  std::memcpy(buffer + 1, gLanguage.data(), gLanguage.size());
  return 0;
}

QZ_DLL_EXPORT int32_t PStrCmp(const uint8_t* a, const uint8_t* b) {
  size_t na = a ? a[0] : 0, nb = b ? b[0] : 0;
  int c = na && nb ? std::memcmp(a + 1, b + 1, na < nb ? na : nb) : 0;
  if (c == 0) c = na < nb ? -1 : na > nb ? 1 : 0;
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The language name GetLangStr gives from now on (at most 255 bytes).
QZ_DLL_EXPORT void QzLanguageHostSetLanguage(const char* language) {
  std::lock_guard<std::mutex> lock(gLock);
  gLanguage.assign(language ? language : "");
  if (gLanguage.size() > 255) gLanguage.resize(255);
}

}  // extern "C"
