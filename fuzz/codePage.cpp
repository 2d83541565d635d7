// Fuzzes the code-page conversions in both directions over every selector,
// and the platform conversions beneath them with any flags and capacity.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <qzwin32.h>

#include "utilities/codePage.h"

using namespace nQZOXKAI100;

namespace {

// Abort is what libFuzzer records as a crash, keeping the input; unlike assert it also works in
// builds with NDEBUG.
void check(bool condition) {
  if (!condition) std::abort();
}

// The buffer form against the measure: a successful conversion writes what
// the measure counted, and nothing ever exceeds the capacity.
void bufferForms(const char* bytes, size_t n, const char16_t* wide, size_t units, int32_t selector,
                 uint64_t capacity, int32_t terminate) {
  // The extra unit past `capacity` is a guard that must still hold 0xCCCC afterwards, and it keeps
  // data() non-null when `capacity` is 0, so this call differs from the measuring one.
  std::vector<char16_t> wideOut(capacity + 1, 0xCCCC);
  tStatusRecord measured, converted;
  uint64_t needed = multiByteToWideCharsBySelector(bytes, n, nullptr, 0, selector, measured, terminate);
  uint64_t got =
      multiByteToWideCharsBySelector(bytes, n, wideOut.data(), capacity, selector, converted, terminate);
  check(got <= capacity);
  check(wideOut[capacity] == 0xCCCC);
  // A small buffer may make the conversion fail where the measure succeeded, so the counts are
  // compared only when both report 0.
  if (measured.code == 0 && converted.code == 0) {
    check(got == needed);
    // The count leaves out the terminator. As the guard above must be intact, this also demands
    // `got` < `capacity`.
    if (terminate == 1) check(wideOut[got] == 0);
  }

  std::vector<char> byteOut(capacity + 1, '\x5A');
  tStatusRecord measuredBytes, convertedBytes;
  needed = wideToMultiByteCharsBySelector(wide, units, nullptr, 0, selector, measuredBytes, terminate);
  got = wideToMultiByteCharsBySelector(wide, units, byteOut.data(), capacity, selector, convertedBytes, terminate);
  check(got <= capacity);
  check(byteOut[capacity] == '\x5A');
  if (measuredBytes.code == 0 && convertedBytes.code == 0) check(got == needed);
}

// UTF-8 decoding then encoding reaches a fixed point after one round.
void utf8RoundTrip(const char* bytes, size_t n) {
  // One status goes through all four calls and is checked once at the end. The input bytes
  // themselves are not compared, since malformed UTF-8 need not come back unchanged; only the
  // first decoding and its encoding must repeat.
  tStatusRecord status;
  std::u16string wide, again;
  std::string utf8, utf8Again;
  utf8ToWideString(bytes, n, wide, status);
  wideToUtf8String(wide.data(), wide.size(), utf8, status);
  utf8ToWideString(utf8.data(), utf8.size(), again, status);
  wideToUtf8String(again.data(), again.size(), utf8Again, status);
  check(status.code == 0);
  check(wide == again && utf8 == utf8Again);
}

// The platform calls with any code page, flags and capacity.
void platformCalls(const char* bytes, int n, const char16_t* wide, int units, uint8_t pick, uint8_t flagBits,
                   int capacity) {
  static const UINT kPages[] = {CP_ACP, 1252, 932, 936, 949, 950, CP_UTF8, 437, 0xFFFF};
  const UINT cp = kPages[pick % (sizeof kPages / sizeof kPages[0])];
  // The low four bits pass as they are, bit 4 becomes 0x400 and bit 5 becomes 0x80: 0x35 gives
  // 0x485. Bit 6 is kept for the default character below.
  const DWORD flags = (flagBits & 0x0F) | ((flagBits & 0x10) ? 0x400u : 0) | ((flagBits & 0x20) ? 0x80u : 0);
#if defined(_WIN32)
  using tUnit = wchar_t;
#else
  using tUnit = char16_t;
#endif
  std::vector<tUnit> wideOut(size_t(capacity) + 1, tUnit(0xCCCC));
  int measured = MultiByteToWideChar(cp, flags, bytes, n, nullptr, 0);
  int got = MultiByteToWideChar(cp, flags, bytes, n, wideOut.data(), capacity);
  // Capacity 0 measures, buffer or not.
  check(got >= 0 && (capacity == 0 || got <= capacity) && wideOut[size_t(capacity)] == tUnit(0xCCCC));
  // Zero is how the call reports failure, including a buffer that is too small, so only a positive
  // count is compared.
  if (got > 0) check(got == measured);

  std::vector<char> byteOut(size_t(capacity) + 1, '\x5A');
  BOOL used = FALSE;
  // WideCharToMultiByte rejects a non-null used-default pointer for CP_UTF8, which would end every
  // such call early.
  BOOL* usedPointer = cp == CP_UTF8 ? nullptr : &used;
  const tUnit* source = reinterpret_cast<const tUnit*>(wide);
  measured = WideCharToMultiByte(cp, flags, source, units, nullptr, 0, nullptr, usedPointer);
  got = WideCharToMultiByte(cp, flags, source, units, byteOut.data(), capacity, (flagBits & 0x40) ? "\x81\x40" : nullptr,
                            usedPointer);
  check(got >= 0 && (capacity == 0 || got <= capacity) && byteOut[size_t(capacity)] == '\x5A');
  // The measuring call had no default character, so a two-byte one here can change the length.
  if (got > 0 && !(flagBits & 0x40)) check(got == measured);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t selector = int32_t(data[0] % 9) - 1;  // -1 to 7
  // `mode` is used several times over: 43 gives buffer capacity 5, termination on, page index 5
  // (950) and platform capacity 9.
  const uint8_t mode = data[1], flagBits = data[2];
  data += 3;
  size -= 3;
  const char* bytes = reinterpret_cast<const char*>(data);
  std::u16string wide(size / 2, u'\0');
  // An odd last byte is dropped; copying avoids reading units from an unaligned address.
  if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);

  bufferForms(bytes, size, wide.data(), wide.size(), selector, mode >> 3, (mode & 1) ? 1 : 0);

  tStatusRecord status;
  std::u16string fromBytes;
  std::string fromWide;
  multiByteToWideString(bytes, size, fromBytes, status);
  wideToMultiByteString(wide.data(), wide.size(), fromWide, selector, status);
  utf8RoundTrip(bytes, size);
  // A length of 0 is an error to the platform calls. One input byte leaves `wide` empty, so its
  // terminating NUL is passed as a single unit.
  if (size > 0) platformCalls(bytes, int(size), wide.data(), wide.empty() ? 1 : int(wide.size()), mode >> 3, flagBits,
                              int(mode & 7) * 3);
  return 0;
}
