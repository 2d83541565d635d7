/* The exports of qzoxkai_nr_mbcs, the library through which host programs
 * drive the data-acquisition driver. Plain C; every operation returns an i32
 * status (0 success, negative error, positive warning). */
#ifndef QZOXKAI_NR_MBCS_H
#define QZOXKAI_NR_MBCS_H

#include <stdint.h>

#include <oxkrt/hostDataTypes.h>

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

/* The configuration store the host context names (application reference 0
   when the pointer is null), as location text. */
QZOXKAI_API int32_t VyrGetProjectURLFromOXK(uint32_t* applicationReference, LStrHandle* location);
/* 1 when the host offers what task events need, else 0. */
QZOXKAI_API uint32_t areEventsSupported(void);

/* Status text: the description of a status code in a language (0 English,
   1 French, 2 German, 3 Japanese, 4 Korean, 5 Simplified Chinese), as
   multibyte text in that language's code page, or as UTF-8. */
QZOXKAI_API int32_t VyrGetStatusString(int32_t code, uint32_t language, LStrHandle* text, LStrHandle* errorText);
QZOXKAI_API int32_t VyrGetStatusStringUTF8(int32_t code, uint32_t language, LStrHandle* text, LStrHandle* errorText);
/* Host text in the system code page to UTF-8. */
QZOXKAI_API int32_t ConvertCpmbStringToUTF8(LStrHandle input, LStrHandle* output);

/* Error reports: a session built item by item under a token, then finalized
   into extended error text. Token 0 is never used; failures are dropped. */
QZOXKAI_API void VyrErrorReportCreateSession(uint32_t* token);
QZOXKAI_API void VyrErrorReportAddTitle(uint32_t token, uint32_t header);
QZOXKAI_API void VyrErrorReportAddI32(uint32_t token, uint32_t key, int32_t value);
QZOXKAI_API void VyrErrorReportAddU32(uint32_t token, uint32_t key, uint32_t value);
QZOXKAI_API void VyrErrorReportAddF64(uint32_t token, uint32_t key, double value);
QZOXKAI_API void VyrErrorReportAddU64AsF64(uint32_t token, uint32_t key, double value);
QZOXKAI_API void VyrErrorReportAddU64AsU32s(uint32_t token, uint32_t key, uint32_t high, uint32_t low);
QZOXKAI_API void VyrErrorReportAddWString(uint32_t token, uint32_t key, LStrHandle value);
QZOXKAI_API void VyrErrorReportAddMBString(uint32_t token, uint32_t key, LStrHandle value);
QZOXKAI_API void VyrErrorReportAddWStringVector(uint32_t token, uint32_t key, LStrArrayHandle values);
QZOXKAI_API void VyrErrorReportAddMBStringVector(uint32_t token, uint32_t key, LStrArrayHandle values);
QZOXKAI_API void VyrErrorReportAddAttribute(uint32_t token, uint32_t key, uint32_t attribute);
QZOXKAI_API void VyrErrorReportAddEnum(uint32_t token, uint32_t key, uint32_t attribute, int32_t value);
QZOXKAI_API void VyrErrorReportAddAttributeAndI32(uint32_t token, uint32_t attribute, int32_t value);
QZOXKAI_API void VyrErrorReportAddAttributeAndU32(uint32_t token, uint32_t attribute, uint32_t value);
QZOXKAI_API void VyrErrorReportAddAttributeAndF64(uint32_t token, uint32_t attribute, double value);
QZOXKAI_API void VyrErrorReportAddAttributeAndU64AsF64(uint32_t token, uint32_t attribute, double value);
QZOXKAI_API void VyrErrorReportAddAttributeAndU64AsU32s(uint32_t token, uint32_t attribute, uint32_t high,
                                                        uint32_t low);
QZOXKAI_API void VyrErrorReportAddAttributeAndWString(uint32_t token, uint32_t attribute, LStrHandle value);
QZOXKAI_API void VyrErrorReportFinalizeSession(uint32_t token, LStrHandle* taskName, LStrHandle* errorText);
QZOXKAI_API void VyrErrorReportOverrideReportLanguage(uint32_t language);
QZOXKAI_API void VyrErrorReportUseDefaultLanguage(void);
QZOXKAI_API void VyrSetErrorReportStringFormat(uint32_t format);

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
