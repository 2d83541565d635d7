// The value kinds of Boolean and u32 lists and of host paths, and the
// device name of the capabilities exports.
#include "source/qzoxkai/accessors/oxkobjectAccessors.h"

#include <cstring>

#include <qzvyx/channelStrings.h>
#include <qzvyx/tConfigSessionManager.h>
#include <qzstatus/statusSources.h>

#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100::nAccessor {

namespace {

constexpr const char* kConvertSource = nStatusSource::kConvert;

// A status that is already fatal keeps its code and place, so the first failure is the one
// reported.
void raiseOutOfMemory(tStatus2& status, const char* source, uint32_t line) {
  if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, source, line);
}

// The count and the first element of a 1-D host numeric array of elements
// of `width` bytes; false (with kErrorOutOfMemory) for a negative count. A missing
// handle or block is an empty array.
bool hostArrayView(const UHandle& array, int32_t width, int32_t& count, const uint8_t*& elements,
                   tStatus2& status) {
  count = 0;
  elements = nullptr;
  if (!array || !*array) return true;
  const auto* block = reinterpret_cast<const uint8_t*>(*array);
  count = *reinterpret_cast<const int32_t*>(block);
  if (count < 0) {
    raiseOutOfMemory(status, kConvertSource, QZ_OWN_LINE);
    return false;
  }
  // The count fills bytes 0 to 3. Elements of 8 bytes start at byte 8, narrower ones directly
  // after the count.
  elements = block + (width == 8 ? 8 : 4);
  return true;
}

// Takes the handle by reference and nulls it, so a second call on the same variable does nothing.
void disposeText(LStrHandle& text) {
  if (text) DSDisposeHandle(reinterpret_cast<UHandle>(text));
  text = nullptr;
}

}  // namespace

void raiseHostPathResult(MgErr result, uint32_t line, tStatus2& status) {
  // An earlier fatal error wins over the host's result. Of the non-zero results only the host's
  // out-of-memory keeps its meaning; the others become kErrorItemNotSupported.
  if (result == 0 || status.isFatal()) return;
  status.setCode(result == kHostOutOfMemory ? kErrorOutOfMemory : kErrorItemNotSupported, kComponent, kAccessorSource,
                 line);
}

template <bool Boolean>
void tU32ListKind<Boolean>::toHost(const tU32Vector& values, tHost& array, tStatus2& status) {
  if (status.isFatal()) return emptyNumericArray(&array);
  if constexpr (Boolean) {
    std::vector<uint8_t> bytes;
    bytes.reserve(values.size());
    // Values are reduced to 0 or 1: the list 0, 5, 1 gives the bytes 0, 1, 1.
    for (uint32_t value : values) bytes.push_back(value != 0 ? 1 : 0);
    tStatusBridge bridge(status);
    convertU8VectorToHostArray(bytes, &array, bridge);
  } else {
    u32VectorToHostU32Array(std::span<const uint32_t>(values.data(), values.size()), &array, status);
  }
}

template <bool Boolean>
void tU32ListKind<Boolean>::fromHost(const tHost& array, tAttributeID, tU32Vector& values, tStatus2& status) {
  if (status.isFatal()) return;
  int32_t count = 0;
  const uint8_t* elements = nullptr;
  if (!hostArrayView(array, Boolean ? 1 : 4, count, elements, status)) return;
  // The whole count is reserved and checked here, since the push_back calls below report no
  // failure. Nothing clears the vector: elements are appended, so it is expected to come in empty.
  if (!values.reserve(size_t(count))) return raiseOutOfMemory(status, kConvertSource, QZ_OWN_LINE);
  for (int32_t i = 0; i < count; ++i) {
    if constexpr (Boolean) {
      values.push_back(elements[i] != 0 ? 1 : 0);
    } else {
      uint32_t word;
      // Copied bytewise, so the block needs no particular alignment. Element 2, for instance, is
      // read from bytes 12 to 15 of the block.
      std::memcpy(&word, elements + 4 * size_t(i), sizeof word);
      values.push_back(word);
    }
  }
}

// The header declares both instantiations extern, so users of the two kinds link against these.
template struct tU32ListKind<true>;
template struct tU32ListKind<false>;

void tPathKind::traceValue(tTraceDescriptors& d, const tHost* value) {
  if (!value) return d.text("paramValue", nullptr, 0);
  // Starts as null so that the disposal at the end is harmless when the host made no text.
  LStrHandle text = nullptr;
  if (FPathToFileSystemDSString(*value, &text) == 0)
    d.text("pathStrTemp", text);
  else if (!d.results())  // a get's result without its text has no entry
    d.text("pathStrTemp", nullptr, 0);
  disposeText(text);
}

void tPathKind::toHost(const tAttributeWString& text, tHost& path, tStatus2& status) {
  if (status.isNotFatal()) {
    LStrHandle bytes = nullptr;
    writeText(text.view(), bytes, status);
    // The byte string is only an intermediate form and is disposed of below whether or not the
    // host accepts it as a path.
    if (status.isNotFatal()) raiseHostPathResult(FStringToPath(bytes, &path), QZ_OWN_LINE, status);
    disposeText(bytes);
  }
  // One check covers a status that was fatal on entry, a failed text conversion and a failed path
  // conversion.
  if (status.isFatal()) clearAfterFailure(path);
}

void tPathKind::fromHost(const tHost& path, tAttributeID, tAttributeWString& text, tStatus2& status) {
  if (status.isFatal()) return;
  LStrHandle bytes = nullptr;
  // A path the host cannot give as text sets nothing and says so.
  raiseHostPathResult(FPathToFileSystemDSString(path, &bytes), QZ_OWN_LINE, status);
  if (status.isNotFatal()) {
    tCaseInsensitiveWString wide;
    hostStringToWideString(bytes, wide, status);
    // Reached only after both conversions succeeded, so a failure in either leaves the caller's
    // text alone. The assignment reports a failed allocation by its return value alone, which is
    // turned into a status here.
    if (status.isNotFatal() && !text.assign(wide.str())) raiseOutOfMemory(status, kAccessorSource, QZ_OWN_LINE);
  }
  disposeText(bytes);
}

void tCapabilitiesDevices::lookUp(void* session, LStrHandle* name, tAttributeWString& device, tStatus2& status) {
  tCaseInsensitiveWString qualified;
  readSessionQualifiedName(session, name, qualified, status);
  // The device is written only once the session has given a qualified name without error.
  if (status.isNotFatal() && !device.assign(qualified.str())) raiseOutOfMemory(status, kAccessorSource, QZ_OWN_LINE);
}

}  // namespace nQZOXKAI100::nAccessor
