// The simulated driver framework: what every module of it shares.
#pragma once

#include <string>

#include <qzexport.h>
#include <qzmdbg/iVariantReportable.h>
#include <qzmdbg/tStatus2.h>

#if defined(QZ_BUILDING_QZVYXFU)
#define QZVYXFU_API QZ_DLL_EXPORT
#else
#define QZVYXFU_API QZ_DLL_IMPORT
#endif

namespace nQZMSAI100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;  // UTF-16 text

// The framework's source component name, carried by the codes it raises.
inline constexpr const char* kFrameworkComponent = "qzvyxfu";

// The framework's cache of shared constants (empty strings and name lists).
class QZVYXFU_API tConstCache {
 public:
  // Checks that the cache was built; an error in `status` when not.
  static void verifyCacheCreation(tStatus2& status);
  // The empty narrow text the framework's calls take for "no path".
  static const std::string emptyStrMB;
};

// Stops reporting the framework's still-living objects as leaks at process end.
QZVYXFU_API void hideLeaks(tStatus2& status);

}  // namespace nQZMSAI100
