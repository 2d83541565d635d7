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
#endif

#ifdef __cplusplus
/* The C++ entry points, called by other modules of the driver. */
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
