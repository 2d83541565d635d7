/* The exports of qzoxkai_nr_mbcs, the library through which host programs
 * drive the data-acquisition driver. Plain C; every operation returns an i32
 * status (0 success, negative error, positive warning). */
#ifndef QZOXKAI_NR_MBCS_H
#define QZOXKAI_NR_MBCS_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(QZ_BUILDING_QZOXKAI_NR_MBCS)
#define QZOXKAI_API __declspec(dllexport)
#else
#define QZOXKAI_API __declspec(dllimport)
#endif
#else
#define QZOXKAI_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Module and host binding. */
QZOXKAI_API void SetOXKRTModule(uint64_t module);
QZOXKAI_API void SetOXKRTTLSIndex(uint32_t index);
QZOXKAI_API void SetOXKRTModuleHook(void);
QZOXKAI_API void SetOXKRTTLSIndexHook(void);

/* Three names of one body that returns 0 and touches nothing. */
QZOXKAI_API int32_t clearCaches(void);
QZOXKAI_API int32_t VyrGetTaskID(void);
QZOXKAI_API int32_t GetIOControlAttributes(void);

#ifdef __cplusplus
}

/* The C++ entry points other components of the driver call. */
namespace nQZOXKAI100 {
/* The library's packed version; the status is not touched. */
QZOXKAI_API uint32_t getCurrentVersion(int32_t& status);
/* The oldest packed version the library is still compatible with. */
QZOXKAI_API uint32_t getOldestCompatibleVersion(int32_t& status);
/* Checks that the caller's range [lower, upper] meets this library's; the
   result goes into the status by the set rule; a failure is also traced. */
QZOXKAI_API void compareVersion(uint32_t upper, uint32_t lower, int32_t& status, const char* component);
}  // namespace nQZOXKAI100

namespace nQZMDBG100 {
class tStatus2;
}
namespace nQZDPAI100 {
template <class tChar>
class iItemAdder;
}

/* Hands the localized term `termId` of the host's language to `adder`;
 * nothing when `status` holds an error. */
QZOXKAI_API void getAuxiliaryTermStringFromZelt(uint32_t termId, nQZDPAI100::iItemAdder<char16_t>& adder,
                                                nQZMDBG100::tStatus2& status);
#endif

#endif
