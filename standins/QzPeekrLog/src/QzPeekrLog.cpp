// The API-call tracing tool: records every traced call and, when told so,
// writes it as readable text to a trace file (the control function, or the
// environment variable QZPEEKR_TRACE_FILE read at load).
#include <qzpeekr/QzPeekrLog.h>

#include "qzpeekrlog_records.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using qzpeekrTesting::tCall;
using qzpeekrTesting::tDescriptor;
using qzpeekrTesting::tEntryCounts;

// Keeps one process-wide record of the calls that traced libraries report, and mirrors it as text
// lines while a trace file is open. QzPeekrGetCookie opens a call's record and returns its number;
// the descriptor entries copy a value and hand it to record, which finds the call by that number,
// formats a line and appends the descriptor; the two end entries store the counts they are given.
// The records, counters and file are touched only under the state's mutex. The mode word is handed
// out by address but not consulted here, so whether to trace is left to the client.
int32_t gMode = 1;  // the live mode word; read by traced libraries without a lock
std::atomic<int32_t> gMajor{3}, gMinor{0};
std::atomic<int32_t> gRefuseCookies{0};
std::atomic<uint64_t> gNextCookie{1};

// The mutex guards the other members. byCookie holds positions in `calls` rather than pointers,
// because the vector moves its elements when it grows; the two must be cleared together or the
// positions would point at nothing.
struct tState {
  std::mutex mutex;
  std::vector<tCall> calls;
  std::unordered_map<uint64_t, size_t> byCookie;
  tEntryCounts counts;
  FILE* file = nullptr;
};

tState& state() {
  static auto* s = new tState;  // outlives every caller
  return *s;
}

// Called under the state's mutex.
void openTraceFile(tState& s, const char* path) {
  // The old file is closed even when the new path cannot be opened, and a null or empty path
  // simply ends the tracing. Append mode keeps what an existing file already holds.
  if (s.file) std::fclose(s.file);
  s.file = path && *path ? std::fopen(path, "a") : nullptr;
}

// Runs while the module's globals are initialized, before a client can bind an entry. The variable
// exists only for the side effect of its initializer, and state() builds the state on this first
// use.
[[maybe_unused]] const bool gTraceFileFromEnvironment = [] {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  openTraceFile(s, std::getenv("QZPEEKR_TRACE_FILE"));
  return true;
}();

// Copies the element out because the bytes in the string need not be aligned for T. The caller
// must make sure that offset plus the size of T lies within the string.
template <class T>
T element(const std::string& bytes, size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// The value as text, by its type code and element size.
std::string formatValue(const tDescriptor& d) {
  const std::string& b = d.bytes;
  // A null pointer is told apart from a value of no bytes, which prints as empty text or, for code
  // 79, as a pair of quotes.
  if (d.nullValue) return "(null)";
  if (d.typeCode == 79) {
    std::string text = "\"";
    // Taken as unsigned so that bytes from 0x80 up compare and print as positive values. A quote
    // or backslash gets a backslash before it, and a newline comes out as \x0A, which keeps each
    // entry on one line.
    for (unsigned char c : b) {
      if (c == '"' || c == '\\') {
        text += '\\';
        text += static_cast<char>(c);
      } else if (c < 0x20 || c >= 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        text += hex;
      } else {
        text += static_cast<char>(c);
      }
    }
    return text + "\"";
  }
  // Bytes 0 to 3 print as the attribute in hexadecimal and bytes 4 to 7 as a signed value.
  // Anything shorter falls through to the loop below, which has no case for this code and prints
  // raw bytes.
  if (d.typeCode == 103 && b.size() >= 8) {
    char text[64];
    std::snprintf(text, sizeof text, "attribute 0x%X value %d", element<uint32_t>(b, 0), element<int32_t>(b, 4));
    return text;
  }
  // An element size of zero or less becomes 1, since the loop below advances by this width and
  // would otherwise never end.
  const size_t width = d.elementSize > 0 ? static_cast<size_t>(d.elementSize) : 1;
  std::string text;
  // Only whole elements are printed: 10 bytes of width 4 give the elements at 0 and 4, and the
  // last 2 bytes are left out.
  for (size_t at = 0; at + width <= b.size(); at += width) {
    // Starts empty as a marker. A case whose width does not match the type code writes nothing,
    // which sends the element to the raw-byte fallback after the switch.
    char one[64] = {};
    switch (d.typeCode) {
      case 19: case 20: case 81:
        // 17 significant digits are enough to read the same double back from the text. A 16-byte
        // element prints as a pair of doubles.
        if (width == 8) std::snprintf(one, sizeof one, "%.17g", element<double>(b, at));
        else if (width == 16) std::snprintf(one, sizeof one, "(%.17g, %.17g)", element<double>(b, at), element<double>(b, at + 8));
        break;
      case 1: case 2: case 7:
        if (width == 4) std::snprintf(one, sizeof one, "%u", element<uint32_t>(b, at));
        break;
      case 99: case 100:
        if (width == 4) std::snprintf(one, sizeof one, "0x%X", element<uint32_t>(b, at));
        break;
      case 3: case 4: case 23: case 101: case 102:
        if (width == 4) std::snprintf(one, sizeof one, "%d", element<int32_t>(b, at));
        break;
      case 5: case 6:
        if (width == 2) std::snprintf(one, sizeof one, "%u", element<uint16_t>(b, at));
        break;
      case 8:
        if (width == 2) std::snprintf(one, sizeof one, "%d", element<int16_t>(b, at));
        break;
      case 10:
        if (width == 1) std::snprintf(one, sizeof one, "%u", element<uint8_t>(b, at));
        break;
      case 12:
        if (width == 1) std::snprintf(one, sizeof one, "%d", element<int8_t>(b, at));
        break;
      case 9: case 21: case 22: {
        bool set = false;
        // Any non-zero byte counts as true, so the test works for every element width and does not
        // depend on byte order.
        for (size_t i = 0; i < width; ++i) set = set || b[at + i] != 0;
        std::snprintf(one, sizeof one, "%s", set ? "true" : "false");
        break;
      }
      case 95:
        if (width == 8) std::snprintf(one, sizeof one, "%" PRIu64, element<uint64_t>(b, at));
        break;
      default:
        break;
    }
    if (!*one) {  // raw bytes for anything else
      // Bytes appear in memory order. The bound leaves room for two digits and the terminator in
      // the 64-byte buffer, so at most 31 bytes (62 digits) of a wide element are shown.
      for (size_t i = 0; i < width && std::strlen(one) + 3 < sizeof one; ++i)
        std::snprintf(one + std::strlen(one), sizeof one - std::strlen(one), "%02X", static_cast<unsigned char>(b[at + i]));
    }
    if (!text.empty()) text += ' ';
    text += one;
  }
  return text;
}

// Call with the state's mutex held. Each line is flushed at once, so the trace is complete up to
// the last entry even if the process then dies.
void writeLine(tState& s, uint64_t cookie, const std::string& line) {
  if (!s.file) return;
  std::fprintf(s.file, "[%" PRIu64 "] %s\n", cookie, line.c_str());
  std::fflush(s.file);
}

// The returned pointer is good only while the mutex is held, because a new call may move the
// vector. Cookie 0 and cookies given before a clear are not in the map and add to unknownCookie.
tCall* findCall(tState& s, uint64_t cookie) {
  auto it = s.byCookie.find(cookie);
  if (it == s.byCookie.end()) {
    ++s.counts.unknownCookie;
    return nullptr;
  }
  return &s.calls[it->second];
}

tDescriptor makeDescriptor(int32_t index, const void* value, int32_t elementSize, int32_t size,
                           const char* name, int32_t typeCode) {
  tDescriptor d;
  d.index = index;
  d.elementSize = elementSize;
  d.size = size;
  d.typeCode = typeCode;
  d.nullName = name == nullptr;
  // A std::string must not be built from a null pointer, so nullName keeps the difference between
  // no name and an empty one.
  d.name = name ? name : "";
  d.nullValue = value == nullptr;
  // The bytes are copied here because the caller's memory may change or go away once the entry
  // returns. A size of zero or less copies nothing.
  if (value && size > 0) d.bytes.assign(static_cast<const char*>(value), static_cast<size_t>(size));
  return d;
}

void record(uint64_t cookie, bool result, tDescriptor d) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Counted before the cookie is looked up, so a descriptor with an unknown cookie shows both in
  // its entry's counter and in unknownCookie. functionReturn is tested first because such a
  // descriptor also comes with `result` true.
  if (d.functionReturn) ++s.counts.setFuncReturn;
  else if (result) ++s.counts.setReturn;
  else ++s.counts.setParam;
  tCall* call = findCall(s, cookie);
  if (!call) return;
  char head[96];
  if (d.functionReturn)
    std::snprintf(head, sizeof head, "  return %d (function, %s) = ", d.index, d.success ? "success" : "failure");
  else
    std::snprintf(head, sizeof head, "  %s %d ", result ? "result" : "param", d.index);
  std::string line = head;
  if (!d.functionReturn) {
    char shape[64];
    std::snprintf(shape, sizeof shape, " (type %d, %d x %d bytes) = ", d.typeCode, d.elementSize, d.size);
    line += d.name + shape;
  }
  // The text is finished before the descriptor is moved into the call, as the move may leave its
  // name and bytes empty.
  line += formatValue(d);
  writeLine(s, cookie, line);
  (result ? call->results : call->params).push_back(std::move(d));
}

}  // namespace

QZPEEKR_API void QzPeekrGetVersion(int32_t* major, int32_t* minor) {
  {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.counts.getVersion;
  }
  if (major) *major = gMajor.load();
  if (minor) *minor = gMinor.load();
}

QZPEEKR_API int32_t* QzPeekrModeLocation() {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.counts.modeLocation;
  return &gMode;
}

QZPEEKR_API uint64_t QzPeekrGetCookie(int32_t a, int32_t b, int32_t c, const char* tracedName) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.counts.getCookie;
  // A refused request is still counted, but it leaves no record and uses up no cookie number.
  if (gRefuseCookies.load()) return 0;
  tCall call;
  call.cookie = gNextCookie.fetch_add(1);
  call.function = tracedName ? tracedName : "";
  call.fixed[0] = a;
  call.fixed[1] = b;
  call.fixed[2] = c;
  // The size before the push is the position the new call is about to take.
  s.byCookie[call.cookie] = s.calls.size();
  s.calls.push_back(call);
  char line[64];
  std::snprintf(line, sizeof line, " (%d, %d, %d)", a, b, c);
  writeLine(s, call.cookie, call.function + line);
  return call.cookie;
}

QZPEEKR_API void QzPeekrSetParamElementSize_generic(uint64_t cookie, int32_t index, const void* value,
                                                    int32_t elementSize, int32_t size, const char* name,
                                                    int32_t typeCode) {
  record(cookie, false, makeDescriptor(index, value, elementSize, size, name, typeCode));
}

QZPEEKR_API void QzPeekrEndParams(uint64_t cookie, int32_t count) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.counts.endParams;
  if (tCall* call = findCall(s, cookie)) {
    call->paramsEnded = count;
    writeLine(s, cookie, "  end of params: " + std::to_string(count));
  }
}

QZPEEKR_API void QzPeekrSetReturnElementSize_generic(uint64_t cookie, int32_t index, const void* value,
                                                     int32_t elementSize, int32_t size, const char* name,
                                                     int32_t typeCode) {
  record(cookie, true, makeDescriptor(index, value, elementSize, size, name, typeCode));
}

QZPEEKR_API void QzPeekrSetFuncReturnElementSize_generic(uint64_t cookie, int32_t index, const void* value,
                                                         int32_t elementSize, int32_t size, const char* name,
                                                         int32_t typeCode, int32_t success) {
  tDescriptor d = makeDescriptor(index, value, elementSize, size, name, typeCode);
  // Set before recording, so that the entry is counted and printed as the function's return. It
  // still lands among the call's results, and other descriptors keep a success of -1.
  d.functionReturn = true;
  d.success = success;
  record(cookie, true, std::move(d));
}

QZPEEKR_API void QzPeekrEndReturns(uint64_t* cookie, int32_t count) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.counts.endReturns;
  // This entry takes the cookie by address, and a null address is counted like an unknown cookie.
  // The caller's cookie is not changed and the record stays in the map.
  if (!cookie) {
    ++s.counts.unknownCookie;
    return;
  }
  if (tCall* call = findCall(s, *cookie)) {
    call->returnsEnded = count;
    writeLine(s, *cookie, "  end of returns: " + std::to_string(count));
  }
}

// --- Test control ---

QZPEEKR_API void QzPeekrTestingSetVersion(int32_t major, int32_t minor) {
  gMajor.store(major);
  gMinor.store(minor);
}

// The mode word is a plain integer that clients read through its address without a lock, so it is
// stored atomically to keep a reader from seeing a half-written value.
QZPEEKR_API void QzPeekrTestingSetMode(int32_t mode) { __atomic_store_n(&gMode, mode, __ATOMIC_RELAXED); }

QZPEEKR_API void QzPeekrTestingRefuseCookies(int32_t refuse) { gRefuseCookies.store(refuse); }

QZPEEKR_API void QzPeekrTestingCalls(std::vector<tCall>* calls) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Hands out a copy, so the caller can go through it while other threads go on recording.
  if (calls) *calls = s.calls;
}

QZPEEKR_API void QzPeekrTestingCounts(tEntryCounts* counts) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (counts) *counts = s.counts;
}

QZPEEKR_API void QzPeekrTestingClear() {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The cookie counter, version, mode, refusal and trace file all stay as they are. As numbering
  // goes on, a cookie from before the clear can never match a later call.
  s.calls.clear();
  s.byCookie.clear();
  s.counts = tEntryCounts{};
}

QZPEEKR_API void QzPeekrTestingSetTraceFile(const char* path) {
  tState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  openTraceFile(s, path);
}
