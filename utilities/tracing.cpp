#include "utilities/tracing.h"

#include <cstdio>
#include <cstring>

#include <qzpeekr/QzPeekrLog.h>
#include <qzwin32.h>
#include <qzstatus/statusSources.h>

#include "utilities/moduleDirectory.h"

namespace nQZOXKAI100 {

constinit std::atomic<const int32_t*> gTraceModePointer{&kTraceModeOn};
constinit std::atomic<uint8_t> gTracingExamined{0};

namespace {

constexpr const char* kLoaderSource = nStatusSource::kLibraryLoader;

// The tool's entry points, bound by name once the tool is loaded. Written
// inside the critical section before the mode pointer and the examined flag
// are published, read only after a caller has seen either.
struct tToolEntries {
  tQzPeekrGetVersion getVersion = nullptr;
  tQzPeekrModeLocation modeLocation = nullptr;
  tQzPeekrGetCookie getCookie = nullptr;
  tQzPeekrSetElementSize setParam = nullptr;
  tQzPeekrEndParams endParams = nullptr;
  tQzPeekrSetElementSize setReturn = nullptr;
  tQzPeekrSetFuncReturnElementSize setFuncReturn = nullptr;
  tQzPeekrEndReturns endReturns = nullptr;
};
tToolEntries gTool;
bool gToolBound = false;

// The examination's critical section, set up at load.
struct tExaminationGuard {
  tExaminationGuard() { InitializeCriticalSection(&section); }
  ~tExaminationGuard() { DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
};
tExaminationGuard gGuard;
std::atomic<uint64_t> gGuardEntries{0};

// The directory tests point the examination at; empty: the library's own.
char gToolDirectoryOverride[1024] = {};

template <class F>
bool bindEntry(HMODULE module, F& entry, const char* name) {
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry != nullptr;
}

bool bindTool(HMODULE module, tToolEntries& tool) {
  return bindEntry(module, tool.getVersion, QZPEEKR_GET_VERSION) &&
         bindEntry(module, tool.modeLocation, QZPEEKR_MODE_LOCATION) &&
         bindEntry(module, tool.getCookie, QZPEEKR_GET_COOKIE) &&
         bindEntry(module, tool.setParam, QZPEEKR_SET_PARAM) &&
         bindEntry(module, tool.endParams, QZPEEKR_END_PARAMS) &&
         bindEntry(module, tool.setReturn, QZPEEKR_SET_RETURN) &&
         bindEntry(module, tool.setFuncReturn, QZPEEKR_SET_FUNC_RETURN) &&
         bindEntry(module, tool.endReturns, QZPEEKR_END_RETURNS);
}

// Inside the critical section, before the examined flag is set.
void examineTool(tStatusRecord& local) {
  char path[1200];
  HMODULE module = optionalModulePath(gToolDirectoryOverride, QZPEEKR_MODULE_FILE, path, sizeof path)
                       ? LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                       : nullptr;
  tToolEntries tool;
  if (module && !bindTool(module, tool)) {
    // A module of that name without the tool's entry points is no tool.
    FreeLibrary(module);
    module = nullptr;
  }
  if (!module) {
    setStatusRecordCode(local, kErrorInvalidParameter, kComponent, kLoaderSource, QZ_OWN_LINE);
    gTraceModePointer.store(&kTraceModeOff, std::memory_order_release);
    return;
  }
  // The module stays loaded for the life of the process: its entry points
  // are called from now on.
  gTool = tool;
  gToolBound = true;
  int32_t major = 0, minor = 0;
  gTool.getVersion(&major, &minor);
  if (major > 2 || (major == 2 && minor >= 7)) {
    // From 2.7 on the tool's live word decides each call. A tool that gives
    // no word leaves tracing on, as an older tool does.
    if (const int32_t* live = gTool.modeLocation()) gTraceModePointer.store(live, std::memory_order_release);
  }
}

const char kNoText[1] = {0};

}  // namespace

void checkTracingOnce(tStatusRecord& record) {
  if (record.isFatal()) return;
  EnterCriticalSection(&gGuard.section);
  gGuardEntries.fetch_add(1, std::memory_order_relaxed);
  if (!gTracingExamined.load(std::memory_order_relaxed)) {
    // The examination's own failures stay in a local record: an absent tool
    // is no error of the caller's.
    tStatusRecord local;
    mergeStatusRecord(local, record);
    examineTool(local);
    gTracingExamined.store(1, std::memory_order_release);
  }
  LeaveCriticalSection(&gGuard.section);
}

bool examineTracingAndReadMode() {
  tStatusRecord record;
  checkTracingOnce(record);
  return __atomic_load_n(gTraceModePointer.load(std::memory_order_acquire), __ATOMIC_RELAXED) != 0;
}

uint64_t getTraceCookie(const char* tracedName) {
  // Tracing is on only after an examination that bound the tool; the check
  // keeps a caller from reaching an entry point that was never bound.
  if (!gToolBound) return 0;
  return gTool.getCookie(5, 1, 1, tracedName ? tracedName : "");
}

// --- Names ---

tTraceName::tTraceName(const char* base, int32_t index, const char* suffix) {
  if (!base) base = "";
  if (!suffix) suffix = "";
  if (index >= 0)
    std::snprintf(_text, sizeof _text, "%s[%d]%s", base, index, suffix);
  else
    std::snprintf(_text, sizeof _text, "%s%s", base, suffix);
}

// --- Descriptors ---

void tTraceDescriptors::give(const char* name, const void* value, int32_t elementSize, int32_t size,
                             tTraceType type) {
  (_results ? gTool.setReturn : gTool.setParam)(*_cookie, _next++, value, elementSize, size, name, type);
}

void tTraceDescriptors::giveScalar(const char* name, const void* value, int32_t width, tTraceType type) {
  give(name, value, width, width, type);
}

void tTraceDescriptors::giveText(const char* name, const void* bytes, int32_t count) {
  if (!bytes || count <= 0) give(name, kNoText, 1, 0, kTraceText);
  else give(name, bytes, 1, count, kTraceText);
}

void tTraceDescriptors::giveText(const char* name, LStrHandle string) {
  if (!string || !*string) giveText(name, nullptr, 0);
  else giveText(name, (*string)->str, (*string)->cnt);
}

void tTraceDescriptors::giveEnumeration(const char* name, uint32_t attributeId, int32_t value) {
  struct {
    uint32_t attributeId;
    int32_t value;
  } pair{attributeId, value};
  static_assert(sizeof pair == 8);
  give(name, &pair, 4, 8, kTraceEnumArgument);
}

void tTraceDescriptors::giveArraySizes(const char* name, const int32_t* sizes, int32_t rank) {
  if (!sizes) return;
  char sizeName[160];
  for (int32_t d = 0; d < rank; ++d) {
    if (rank == 1)
      std::snprintf(sizeName, sizeof sizeName, "%s.size", name ? name : "");
    else
      std::snprintf(sizeName, sizeof sizeName, "%s.size[%d]", name ? name : "", d);
    give(sizeName, sizes + d, 4, 4, kTraceI32);
  }
}

void tTraceDescriptors::giveArrayElements(const char* name, const void* elements, int64_t count,
                                          int32_t width, tTraceType type, int32_t fields) {
  if (!elements || count < 0 || width < 0 || width > 0x0FFFFFFF || fields < 1 || fields > 16) {
    elements = kNoText;
    count = 0;
  }
  const int64_t traced = count < 8 ? count : 8;
  give(name, elements, width, static_cast<int32_t>(traced * fields * width), type);
}

void tTraceDescriptors::giveArrayElementsSizeNamedWhenFull(const char* name, const void* elements, int64_t count,
                                                           int32_t width, tTraceType type) {
  if (count < 8) return giveArrayElements(name, elements, count, width, type, 1);
  char sizeName[160];
  std::snprintf(sizeName, sizeof sizeName, "%s.size", name ? name : "");
  giveArrayElements(sizeName, elements, count, width, type, 1);
}

const int32_t* tTraceDescriptors::hostArraySizes(UHandle array) {
  return array && *array ? reinterpret_cast<const int32_t*>(*array) : nullptr;
}

const void* tTraceDescriptors::hostArrayElements(UHandle array, int32_t rank, int32_t width) {
  if (!array || !*array || rank < 1) return nullptr;
  const int32_t align = width >= 8 ? 8 : (width > 0 ? width : 1);
  const int32_t offset = (4 * rank + align - 1) / align * align;
  return *array + offset;
}

int64_t tTraceDescriptors::hostArrayElementCount(UHandle array, int32_t rank) {
  const int32_t* sizes = hostArraySizes(array);
  if (!sizes || rank < 1) return 0;
  for (int32_t d = 0; d < rank; ++d)
    if (sizes[d] <= 0) return 0;
  int64_t count = 1;
  for (int32_t d = 0; d < rank && count <= 8; ++d) count *= sizes[d];  // no more than 8 is traced
  return count;
}

void tTraceDescriptors::giveNumericArray(const char* name, UHandle array, int32_t rank, int32_t width,
                                         tTraceType type, int32_t fields) {
  if (!hostArraySizes(array) || rank < 1) return;
  giveArraySizes(name, hostArraySizes(array), rank);
  giveArrayElements(name, hostArrayElements(array, rank, width), hostArrayElementCount(array, rank), width, type,
                    fields);
}

void tTraceDescriptors::giveStringArray(const char* name, UHandle array) {
  if (!hostArraySizes(array)) return;
  const int32_t* count = hostArraySizes(array);
  giveArraySizes(name, count, 1);
  const auto* elements = reinterpret_cast<const LStrHandle*>(*array + 8);
  for (int32_t i = 0; i < *count && i < 5; ++i) giveText(tTraceName(name, i), elements[i]);
}

void tTraceCall::giveEndParams() { gTool.endParams(_cookie, params.count()); }

void tTraceCall::giveFunctionReturn(const int32_t& status) {
  gTool.setFuncReturn(_cookie, results._next++, &status, 4, 4, nullptr, kTraceStatus, status >= 0 ? 1 : 0);
  gTool.endReturns(&_cookie, results.count());
}

namespace tracingTesting {

void setToolDirectory(const char* directory) {
  EnterCriticalSection(&gGuard.section);
  std::snprintf(gToolDirectoryOverride, sizeof gToolDirectoryOverride, "%s", directory ? directory : "");
  LeaveCriticalSection(&gGuard.section);
}

uint64_t criticalSectionEntries() { return gGuardEntries.load(); }

bool toolBound() {
  EnterCriticalSection(&gGuard.section);
  bool bound = gToolBound;
  LeaveCriticalSection(&gGuard.section);
  return bound;
}

}  // namespace tracingTesting

}  // namespace nQZOXKAI100
