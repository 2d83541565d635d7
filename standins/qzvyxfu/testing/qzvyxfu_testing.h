// Test control of the simulated driver framework.
#pragma once

#include <qzvyx/qzvyx.h>

namespace qzvyxTesting {

// Makes tConstCache::verifyCacheCreation report `code` (0: succeed again).
QZVYXFU_API void failVerifyCacheCreation(int32_t code);
// Makes hideLeaks report `code` (0: succeed again).
QZVYXFU_API void failHideLeaks(int32_t code);
// Calls made so far.
QZVYXFU_API int verifyCacheCreationCalls();
QZVYXFU_API int hideLeaksCalls();
// Whether leak reporting was switched off.
QZVYXFU_API bool leaksHidden();

// Makes every string pack's getString report `code` (0: answer again).
QZVYXFU_API void failStringPackLookups(int32_t code);
// String packs alive now (made and not yet destroyed).
QZVYXFU_API int liveStringPackCount();

}  // namespace qzvyxTesting
