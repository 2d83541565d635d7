// The Windows kernel and user services the tree calls.
//
// On Windows this is the system's own API. On Linux the same names are served
// by the qzwin32 platform layer (one shared library, so that thread-local
// slots, critical sections and module handles are shared by every module of
// the process), with Win32 semantics: module names such as "oxkrt.dll" map to
// liboxkrt.so, a module handle is the module's load address, and GetProcAddress
// finds only what that module itself exports.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#else

#include <cstddef>
#include <cstdint>

#define QZWIN32_API extern "C" __attribute__((visibility("default")))

#ifndef WINAPI
#define WINAPI
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef uint32_t UINT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BOOL* LPBOOL;
typedef void* HANDLE;
typedef void* HWND;
typedef void* HLOCAL;
typedef struct QzwModule__* HMODULE;
typedef HMODULE HINSTANCE;
typedef void (*FARPROC)(void);  // casts to any function type without warnings

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define MAX_PATH 260

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_MR_MID_NOT_FOUND 317u
#define ERROR_INVALID_FLAGS 1004u
#define ERROR_DLL_INIT_FAILED 1114u
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#define ERROR_RESOURCE_LANG_NOT_FOUND 15100u

#define INFINITE 0xFFFFFFFFu

#define MB_OK 0x0u
#define MB_ICONERROR 0x10u
#define MB_TASKMODAL 0x2000u
#define IDOK 1

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

#define CP_ACP 0u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// A critical section: recursive for its owner thread, as on Windows.
typedef struct _CRITICAL_SECTION {
  void* impl;
  alignas(8) unsigned char storage[48];
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

// Dynamic loading.
QZWIN32_API HMODULE LoadLibraryA(LPCSTR name);
QZWIN32_API HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
QZWIN32_API HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
QZWIN32_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
QZWIN32_API BOOL FreeLibrary(HMODULE module);
QZWIN32_API HMODULE GetModuleHandleA(LPCSTR name);
QZWIN32_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Thread-local slots.
QZWIN32_API DWORD TlsAlloc(void);
QZWIN32_API BOOL TlsFree(DWORD index);
QZWIN32_API LPVOID TlsGetValue(DWORD index);
QZWIN32_API BOOL TlsSetValue(DWORD index, LPVOID value);

// Critical sections.
QZWIN32_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
QZWIN32_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
QZWIN32_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
QZWIN32_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
QZWIN32_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// Errors, messages and the process.
QZWIN32_API DWORD GetLastError(void);
QZWIN32_API void SetLastError(DWORD code);
QZWIN32_API DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                 LPSTR buffer, DWORD size, void* arguments);
QZWIN32_API HLOCAL LocalFree(HLOCAL block);
QZWIN32_API void OutputDebugStringA(LPCSTR text);
QZWIN32_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
QZWIN32_API __attribute__((noreturn)) void ExitProcess(UINT code);
QZWIN32_API DWORD GetCurrentThreadId(void);
QZWIN32_API void Sleep(DWORD milliseconds);

// Code pages.
QZWIN32_API UINT GetACP(void);
QZWIN32_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes,
                                    LPWSTR wide, int units);
QZWIN32_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int units,
                                    LPSTR text, int bytes, LPCSTR defaultChar, LPBOOL usedDefault);

// Interlocked operations (full barriers, as on Windows).
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG v, LONG expected) {
  __atomic_compare_exchange_n(p, &expected, v, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}
inline LONGLONG InterlockedCompareExchange64(LONGLONG volatile* p, LONGLONG v, LONGLONG expected) {
  __atomic_compare_exchange_n(p, &expected, v, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}
inline LONGLONG InterlockedExchange64(LONGLONG volatile* p, LONGLONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }

// --- Linux only: what the layer adds so that a module behaves as on Windows ---

typedef BOOL (*QzwModuleEntry)(HMODULE module, DWORD reason, LPVOID reserved);

// The handle of the module that holds `address` (null if none).
QZWIN32_API HMODULE QzwModuleOf(const void* address);

// Runs a module's entry for `reason`, as the Windows loader would: an ELF
// constructor passes DLL_PROCESS_ATTACH, the destructor DLL_PROCESS_DETACH. A
// refused attach is followed at once by the detach, and the load that brought
// the module in then fails (LoadLibraryExA returns null, last error 1114).
QZWIN32_API void QzwRunModuleEntry(HMODULE module, QzwModuleEntry entry, DWORD reason);

// The two image-version words of a module (the build sets them; 0 when none).
QZWIN32_API BOOL QzwGetImageVersion(HMODULE module, WORD* major, WORD* minor);

#endif  // _WIN32
