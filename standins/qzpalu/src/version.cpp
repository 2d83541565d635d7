#include <qzpal/tSSVersion.h>

#include <cstdio>

namespace nQZPAL100 {

void tSSVersion::toString(char* buffer, size_t size) const {
  if (!buffer || size == 0) return;
  static constexpr char kPhases[] = "fdabf";  // phase 0 and any phase above 4 print as final
  const unsigned phase = (_packed >> 12) & 0xF;
  std::snprintf(buffer, size, "%u.%u.%u%c%u", (_packed >> 24) & 0xFF, (_packed >> 20) & 0xF,
                (_packed >> 16) & 0xF, kPhases[phase < 5 ? phase : 0], _packed & 0xFFF);
}

}  // namespace nQZPAL100
