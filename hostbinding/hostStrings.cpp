// Host string handles and the library's strings: the handle primitives, the
// single-string conversions and their bridged forms.
#include "hostbinding/hostStrings.h"

#include <cstring>

#include "hostFunctions.h"
#include "utilities/allocationOutcome.h"
#include "utilities/codePage.h"
#include "utilities/parse.h"

namespace nQZOXKAI100 {

namespace {

constexpr MgErr kHostResultNoHandle = 2;
constexpr MgErr kHostResultBadCount = 1;

UHandle asHandle(LStrHandle handle) { return reinterpret_cast<UHandle>(handle); }

// The bytes of a host string that reading uses: all of them less one trailing
// NUL. False (and kErrorOutOfMemory) for a negative count.
bool readableBytes(const LStrHandle& handle, std::string_view& bytes, tStatusRecord& status) {
  bytes = {};
  if (!handle || !*handle) return true;
  // The host's block may be unaligned: the count is copied out.
  int32_t count = 0;
  std::memcpy(&count, *handle, sizeof count);
  if (count < 0) {
    QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kConvertSource);
    return false;
  }
  const char* first = reinterpret_cast<const char*>((*handle)->str);
  size_t used = size_t(count);
  if (used > 0 && first[used - 1] == '\0') --used;
  bytes = std::string_view(first, used);
  return true;
}

// Writes converted text into the handle with its full length as the count.
// With `zeroFromNul` the bytes are copied up to the first NUL among them and
// the rest are zero; otherwise they are copied exactly.
void storeText(std::string_view text, LStrHandle& handle, bool zeroFromNul, tStatusRecord& status) {
  if (text.size() > kMaxHostCount) {
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertTextLength);
    return;
  }
  const int32_t n = int32_t(text.size());
  if (resizeHostString(handle, n) != 0) {
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertTextResize);
    return;
  }
  uint8_t* bytes = getHostStringBytes(handle);
  if (!bytes) {  // a host that reports success without a block
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertTextResize);
    return;
  }
  size_t copied = text.size();
  if (zeroFromNul) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) copied = nul;
  }
  if (copied) std::memcpy(bytes, text.data(), copied);
  if (copied < text.size()) std::memset(bytes + copied, 0, text.size() - copied);
}

// The work buffer of a conversion towards the host: room for the most bytes a
// code page gives for the text (three per unit), made before the conversion
// so that its failure is the conversion's own. False (and kErrorOutOfMemory)
// when it cannot be made.
bool makeWorkBuffer(std::u16string_view text, std::string& buffer, tStatusRecord& status) {
  if (allocationSucceeded([&] { buffer.reserve(text.size() * 3); })) return true;
  QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertTextBuffer);
  return false;
}

// An empty text leaves the handle holding the empty string (made when null).
// The host's result is not reported: a handle left null reads as empty too.
void storeEmpty(LStrHandle& handle) { (void)setHostStringBytes(handle, nullptr, 0); }

using tWidenFn = void (*)(const char*, uint64_t, tCaseInsensitiveWString&, tStatusRecord&);

// Reads the handle's text into `out` through a code-page conversion.
void readWide(const LStrHandle& handle, tCaseInsensitiveWString& out, tStatusRecord& status, tWidenFn widen) {
  if (status.isFatal()) return;
  std::string_view bytes;
  if (!readableBytes(handle, bytes, status)) return;
  if (bytes.empty()) {
    out.clear();
    return;
  }
  widen(bytes.data(), bytes.size(), out, status);
}

}  // namespace

uint8_t* getHostStringBytes(const LStrHandle& handle) {
  if (!handle || !*handle) return nullptr;
  return (*handle)->str;
}

MgErr resizeHostString(LStrHandle& handle, int32_t n) {
  if (n < 0) return kHostResultBadCount;
  const size_t size = sizeof(int32_t) + size_t(n);
  MgErr result = 0;
  if (handle) {
    result = DSSetHandleSize(asHandle(handle), size);
  } else {
    handle = reinterpret_cast<LStrHandle>(DSNewHandle(size));
    if (!handle) result = kHostResultNoHandle;
  }
  if (result == 0 && handle && *handle) (*handle)->cnt = n;
  return result;
}

MgErr setHostStringBytes(LStrHandle& handle, const void* source, int32_t n) {
  const MgErr result = resizeHostString(handle, n);
  if (result == 0 && n > 0 && handle && *handle) MoveBlock(source, (*handle)->str, size_t(n));
  return result;
}

LStrHandle* hostStringArrayEnd(tHostStringArrayHandle* array) {
  if (!array || !*array || !**array) return nullptr;
  tHostStringArray* block = **array;
  if (block->count < 0) return nullptr;
  return block->strings + block->count;
}

MgErr resizeHostStringArray(tHostStringArrayHandle* array, int32_t n) {
  if (!array) return kHostResultNoHandle;
  if (n < 0) return kHostResultBadCount;
  if (*array && **array && (**array)->count < 0) return kHostResultBadCount;
  disposeHostStringArray(*array);

  const size_t size = 8 + 8 * size_t(n);
  auto made = reinterpret_cast<tHostStringArrayHandle>(DSNewHandle(size));
  *array = made;
  if (!made) return kHostResultNoHandle;
  (*made)->count = n;
  (*made)->alignment = 0;
  for (int32_t i = 0; i < n; ++i) (*made)->strings[i] = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    auto slot = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t)));
    if (!slot) return kHostResultNoHandle;
    (*slot)->cnt = 0;
    (*made)->strings[i] = slot;
  }
  return 0;
}

void disposeHostString(LStrHandle& handle) {
  if (handle) DSDisposeHandle(asHandle(handle));
  handle = nullptr;
}

void disposeHostStringArray(tHostStringArrayHandle& array) {
  if (!array) return;
  if (LStrHandle* end = hostStringArrayEnd(&array)) {
    for (LStrHandle* slot = (*array)->strings; slot != end; ++slot) disposeHostString(*slot);
  }
  DSDisposeHandle(reinterpret_cast<UHandle>(array));
  array = nullptr;
}

void convertHostStringToWideString(const LStrHandle& handle, tCaseInsensitiveWString& out,
                                   tStatusRecord& status) {
  readWide(handle, out, status, multiByteToWideString);
}

void convertUtf8HostStringToWideString(const LStrHandle& handle, tCaseInsensitiveWString& out,
                                       tStatusRecord& status) {
  readWide(handle, out, status, utf8ToWideString);
}

void convertHostStringToByteString(const LStrHandle& handle, std::string& out, tStatusRecord& status) {
  if (status.isFatal()) return;
  std::string_view bytes;
  if (!readableBytes(handle, bytes, status)) return;
  // A copy that cannot be made is the conversion's own failure.
  if (!allocationSucceeded([&] { out.assign(bytes); }))
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertByteStringCopy);
}

void convertWideStringToHostString(std::u16string_view text, LStrHandle& handle, tStatusRecord& status) {
  if (status.isFatal()) return;
  if (text.empty()) return storeEmpty(handle);
  std::string converted;  // freed on every path
  if (!makeWorkBuffer(text, converted, status)) return;
  wideToMultiByteString(text.data(), text.size(), converted, 0, status);
  if (status.isFatal()) return;
  storeText(converted, handle, true, status);
}

void convertWideStringToUtf8HostString(std::u16string_view text, LStrHandle& handle, tStatusRecord& status) {
  if (status.isFatal()) return;
  if (text.empty()) return storeEmpty(handle);
  std::string converted;
  if (!makeWorkBuffer(text, converted, status)) return;
  wideToUtf8String(text.data(), text.size(), converted, status);
  if (status.isFatal()) return;
  storeText(converted, handle, false, status);
}

void setHostStringUtf8Bytes(std::string_view utf8, LStrHandle& handle, tStatusRecord& status) {
  if (status.isFatal()) return;
  if (utf8.empty()) return storeEmpty(handle);
  storeText(utf8, handle, false, status);
}

void convertByteStringToHostString(std::string_view bytes, LStrHandle& handle, tStatusRecord& status) {
  if (status.isFatal()) return;
  if (bytes.empty()) return storeEmpty(handle);
  if (bytes.size() > kMaxHostCount) {
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertTextLength);
    return;
  }
  if (bytes.back() == '\0') bytes.remove_suffix(1);
  if (setHostStringBytes(handle, bytes.data(), int32_t(bytes.size())) != 0)
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertTextResize);
}

void hostStringToWideString(const LStrHandle& handle, tCaseInsensitiveWString& out, tStatus2& status) {
  tStatusBridge bridge(status);
  convertHostStringToWideString(handle, out, bridge);
}

void wideStringToHostString(std::u16string_view text, LStrHandle& handle, tStatus2& status) {
  tStatusBridge bridge(status);
  convertWideStringToHostString(text, handle, bridge);
}

void trimWideStringWithStatus(tCaseInsensitiveWString& text, tStatus2& status) {
  tStatusBridge bridge(status);
  trimWhitespaceW(text, bridge);
}

bool makeWorkingString(std::u16string& text, const char* source, uint32_t line, tStatus2& status) {
  if (allocationSucceeded([&] { text.reserve(8); })) return true;
  if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, source, line);
  return false;
}

}  // namespace nQZOXKAI100
