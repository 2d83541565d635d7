// Host text: C and length-prefixed strings, host string handles, the host's
// language and version text.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

namespace {

constexpr const char kDefaultVersion[] = "26.1.0";
constexpr const char kDefaultLanguage[] = "English";

struct tText {
  // Guards the language and the writes into gVersionText.
  std::mutex lock;
  std::string language = kDefaultLanguage;
};

tText& text() {
  static tText* t = new tText;
  return *t;
}

// The version text lives in one buffer that the export points to; a test's
// new text is copied into it.
char gVersionText[64] = "26.1.0";
// resetText copies the whole default with its terminator, here 7 bytes, into the 64 of the buffer.
static_assert(sizeof kDefaultVersion <= sizeof gVersionText);

}  // namespace

extern "C" {
const char* const gOXKRTVersion = gVersionText;  // exported by its declaration
}

namespace nOXKRT {

// The view points into the handle's block, so it ends when the block is resized or disposed of. A
// null or empty handle, or a count of zero or less, gives no bytes.
std::string_view hostStringBytes(LStrHandle text) {
  if (!text || !*text || (*text)->cnt <= 0) return {};
  return {reinterpret_cast<const char*>((*text)->str), size_t((*text)->cnt)};
}

// The first byte is the length, so at most 255 bytes follow and no terminator is needed. Null
// reads as the empty string.
std::string_view pascalStringBytes(ConstPStr text) {
  if (!text) return {};
  return {reinterpret_cast<const char*>(text + 1), text[0]};
}

MgErr storeHostString(LStrHandle* text, std::string_view bytes) {
  if (!text) return kHostArgumentError;
  if (bytes.size() > kMaxBlockSize - sizeof(int32_t)) return kHostOutOfMemory;
  // The count field precedes the bytes: "abc" takes 4 + 3 = 7. The check above keeps this sum
  // within the largest block.
  const size_t size = sizeof(int32_t) + bytes.size();
  if (!*text) {
    UHandle made = DSNewHandle(size);
    if (!made) return kHostOutOfMemory;
    *text = reinterpret_cast<LStrHandle>(made);
  } else if (!isLiveHandle(reinterpret_cast<UHandle>(*text))) {
    // A slot that holds something other than a live handle is refused before any resize.
    return kHostArgumentError;
  } else if (MgErr err = DSSetHandleSize(reinterpret_cast<UHandle>(*text), size)) {
    return err;
  }
  (**text)->cnt = int32_t(bytes.size());
  MoveBlock(bytes.data(), (**text)->str, bytes.size());
  return kHostNoError;
}

void resetText() {
  tText& t = text();
  std::lock_guard guard(t.lock);
  t.language = kDefaultLanguage;
  std::memcpy(gVersionText, kDefaultVersion, sizeof kDefaultVersion);
}

}  // namespace nOXKRT

using namespace nOXKRT;

extern "C" {

int32_t StrLen(ConstCStr text) {
  if (!text) return 0;
  size_t n = std::strlen(reinterpret_cast<const char*>(text));
  return int32_t(std::min<size_t>(n, 0x7FFFFFFF));
}

// Compares bytes, then lengths: 0 when equal, negative when a sorts first.
int32_t PStrCmp(ConstPStr a, ConstPStr b) {
  std::string_view x = pascalStringBytes(a), y = pascalStringBytes(b);
  int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The buffer needs room for the length byte and up to 255 bytes of text.
MgErr GetLangStr(PStr buffer) {
  if (!buffer) return kHostArgumentError;
  tText& t = text();
  std::lock_guard guard(t.lock);
  buffer[0] = uint8_t(t.language.size());
  std::memcpy(buffer + 1, t.language.data(), t.language.size());
  return kHostNoError;
}

}  // extern "C"

namespace oxkrtTesting {

void setLanguage(const std::string& language) {
  // Cut to 255 bytes, the most that the length byte written by GetLangStr can express.
  nOXKRT::underLock(text(), [&](tText& t) { t.language = language.substr(0, 255); });
}

void setVersionText(const std::string& version) {
  tText& t = text();
  std::lock_guard guard(t.lock);
  // One byte is kept for the terminator, so a longer text is cut to 63 bytes.
  size_t n = std::min(version.size(), sizeof gVersionText - 1);
  std::memcpy(gVersionText, version.data(), n);
  gVersionText[n] = 0;
}

void reset() {
  resetMemory();
  resetText();
  resetPaths();
  resetRefnums();
  resetCleanup();
  resetObjectManager();
  resetSettings();
  resetWaveforms();
  resetCInterface();
}

HMODULE module() {
#if defined(_WIN32)
  HMODULE self = nullptr;
  // An address inside this module identifies it. The reference count is left unchanged, so the
  // caller must not free the handle.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&kDefaultVersion), &self);
  return self;
#else
  return QzwModuleOf(&kDefaultVersion);
#endif
}

}  // namespace oxkrtTesting
