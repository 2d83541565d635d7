// Host arrays and the library's vectors: numeric arrays sized by the host,
// string arrays rebuilt whole, and host arrays read into vectors.
#include "hostbinding/hostArrays.h"

#include <cstring>
#include <type_traits>

#include "hostFunctions.h"
#include "utilities/allocationOutcome.h"

namespace nQZOXKAI100 {

namespace {

// Where the elements of a 1-D array start: after the i32 dimension size, at
// the next multiple of the element size.
constexpr size_t elementOffset(size_t elementSize) { return (4 + elementSize - 1) / elementSize * elementSize; }

// Whether an array output may be written: the record holds no error, the
// caller's handle variable is there and the host can take the count.
bool mayWrite(const void* output, size_t count, tStatusRecord& status,
              const nStatusLine::tPlace* nullAt = nullptr) {
  if (status.isFatal()) return false;
  if (!output) {
    if (nullAt)
      QZ_RAISE_AT(status, kErrorNullHandle, *nullAt);
    else
      QZ_SET_STATUS_FROM(status, kErrorNullHandle, kConvertSource);
    return false;
  }
  if (count > kMaxHostCount) {
    QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kInternalUtilsSource);
    return false;
  }
  return true;
}

// Writes `values` into the caller's array as `Stored` elements of the host's
// type code: one block copy when the types agree, else one element at a time.
template <class Stored, class Element>
void writeNumericArray(std::span<const Element> values, UHandle* handle, int32_t typeCode,
                       tStatusRecord& status, const nStatusLine::tPlace* resizeAt = nullptr) {
  if (!mayWrite(handle, values.size(), status)) return;
  if (NumericArrayResize(typeCode, 1, handle, values.size()) != 0 || !*handle || !**handle) {
    if (resizeAt)
      QZ_RAISE_AT(status, kErrorOutOfMemory, *resizeAt);
    else
      QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kConvertSource);
    return;
  }
  uint8_t* block = **handle;
  uint8_t* elements = block + elementOffset(sizeof(Stored));
  if constexpr (std::is_same_v<Stored, Element>) {
    if (!values.empty()) std::memcpy(elements, values.data(), values.size_bytes());
  } else {
    for (size_t i = 0; i < values.size(); ++i) {
      const Stored stored = static_cast<Stored>(values[i]);
      std::memcpy(elements + i * sizeof(Stored), &stored, sizeof(Stored));
    }
  }
  const int32_t count = int32_t(values.size());
  std::memcpy(block, &count, sizeof count);
}

// The element count at the start of a host array's block being read: 0 for a
// null block, -1 (and kErrorOutOfMemory) for a negative count.
int64_t hostArrayCount(const void* block, tStatusRecord& status) {
  if (!block) return 0;
  int32_t count;
  std::memcpy(&count, block, sizeof count);
  if (count < 0) {
    QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kConvertSource);
    return -1;
  }
  return count;
}

// Sizes the output vector to the count of the host array whose block is
// given (a null block: empty). Returns the count, or -1 after an error.
template <class Vector>
int64_t sizeToHostArray(const void* block, Vector& out, tStatusRecord& status,
                        const nStatusLine::tPlace& failedAt = nStatusLine::kConvertArrayCopy) {
  if (status.isFatal()) return -1;
  const int64_t count = hostArrayCount(block, status);
  if (count < 0) return -1;
  // A vector that cannot take the elements is the array copy's own failure, at its line.
  if (!allocationSucceeded([&] {
        out.clear();
        out.resize(size_t(count));
      })) {
    QZ_RAISE_AT(status, kErrorOutOfMemory, failedAt);
    return -1;
  }
  return count;
}

}  // namespace

bool hostArrayElements(const void* block, size_t elementSize, const uint8_t*& elements, int64_t& count,
                       tStatusRecord& status) {
  if (status.isFatal()) return false;
  count = hostArrayCount(block, status);
  if (count <= 0) return false;
  elements = static_cast<const uint8_t*>(block) + elementOffset(elementSize);
  return true;
}

namespace {

template <class Element>
void readNumericArray(const UHandle& handle, std::vector<Element>& out, tStatusRecord& status) {
  const int64_t count = sizeToHostArray(handle ? *handle : nullptr, out, status);
  if (count <= 0) return;
  std::memcpy(out.data(), *handle + elementOffset(sizeof(Element)), size_t(count) * sizeof(Element));
}

template <class String, class Convert>
void writeStringArray(std::span<const String> strings, tHostStringArrayHandle* array, tStatusRecord& status,
                      Convert convert) {
  if (!mayWrite(array, strings.size(), status, &nStatusLine::kConvertStringArrayResize)) return;
  if (resizeHostStringArray(array, int32_t(strings.size())) != 0) {
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertStringArrayResize);
    return;
  }
  // Filling a slot resizes that string's handle only; the array's block stays.
  LStrHandle* slots = (**array)->strings;
  for (size_t i = 0; i < strings.size() && status.isNotFatal(); ++i) convert(strings[i], slots[i], status);
}

// Runs a core conversion on the host's own handle, which must not be null: a
// local variable holds it, so the caller's handle is resized in place.
template <class Element>
void resizeInPlace(std::span<const Element> values, UHandle handle, tStatus2& status,
                   void (*convert)(std::span<const Element>, UHandle*, tStatusRecord&)) {
  tStatusBridge bridge(status);
  if (bridge.record().isFatal()) return;
  if (!handle) {
    QZ_RAISE_AT(bridge.record(), kErrorNullHandle, nStatusLine::kConvertNullArrayHandle);
    return;
  }
  UHandle local = handle;
  convert(values, &local, bridge);
}

}  // namespace

void convertI32VectorToHostArray(std::span<const int32_t> values, UHandle* handle, tStatusRecord& status) {
  writeNumericArray<int32_t>(values, handle, kHostTypeI32, status);
}

void convertU32VectorToHostU32Array(std::span<const uint32_t> values, UHandle* handle, tStatusRecord& status) {
  writeNumericArray<uint32_t>(values, handle, kHostTypeU32, status);
}

void convertU8VectorToHostArray(std::span<const uint8_t> values, UHandle* handle, tStatusRecord& status) {
  writeNumericArray<uint8_t>(values, handle, kHostTypeU8, status);
}

void convertF64VectorToHostArray(std::span<const double> values, UHandle* handle, tStatusRecord& status) {
  writeNumericArray<double>(values, handle, kHostTypeF64, status);
}

void convertI64VectorToHostArray(std::span<const int64_t> values, UHandle* handle, tStatusRecord& status) {
  writeNumericArray<int64_t>(values, handle, kHostTypeI64, status);
}

void convertU64VectorToHostArray(std::span<const uint64_t> values, UHandle* handle, tStatusRecord& status) {
  writeNumericArray<uint64_t>(values, handle, kHostTypeU64, status);
}

void convertU32VectorToHostI32Array(std::span<const uint32_t> values, UHandle* handle, tStatusRecord& status) {
  writeNumericArray<int32_t>(values, handle, kHostTypeI32, status, &nStatusLine::kConvertU32ToI32Resize);
}

void convertU32VectorToHostBooleanArray(std::span<const uint32_t> values, UHandle* handle,
                                        tStatusRecord& status) {
  writeNumericArray<uint8_t>(values, handle, kHostTypeU8, status);
}

void convertHostF64ArrayToVector(const UHandle& handle, std::vector<double>& out, tStatusRecord& status) {
  readNumericArray(handle, out, status);
}

void convertHostU32ArrayToVector(const UHandle& handle, std::vector<uint32_t>& out, tStatusRecord& status) {
  readNumericArray(handle, out, status);
}

void convertHostI32ArrayToVector(const UHandle& handle, std::vector<int32_t>& out, tStatusRecord& status) {
  readNumericArray(handle, out, status);
}

void convertHostI64ArrayToVector(const UHandle& handle, std::vector<int64_t>& out, tStatusRecord& status) {
  readNumericArray(handle, out, status);
}

void convertHostU64ArrayToVector(const UHandle& handle, std::vector<uint64_t>& out, tStatusRecord& status) {
  readNumericArray(handle, out, status);
}

void convertHostStringArrayToWideStrings(const tHostStringArrayHandle& array,
                                         std::vector<tCaseInsensitiveWString>& out, tStatusRecord& status) {
  const int64_t count = sizeToHostArray(array ? *array : nullptr, out, status, nStatusLine::kConvertStringArrayRead);
  for (int64_t i = 0; i < count && status.isNotFatal(); ++i)
    convertHostStringToWideString((*array)->strings[i], out[size_t(i)], status);
}

void convertWideStringsToHostStringArray(std::span<const tCaseInsensitiveWString> strings,
                                         tHostStringArrayHandle* array, tStatusRecord& status) {
  writeStringArray(strings, array, status, [](const tCaseInsensitiveWString& s, LStrHandle& h, tStatusRecord& r) {
    convertWideStringToHostString(s, h, r);
  });
}

void convertByteStringsToHostStringArray(std::span<const std::string> strings, tHostStringArrayHandle* array,
                                         tStatusRecord& status) {
  writeStringArray(strings, array, status, [](const std::string& s, LStrHandle& h, tStatusRecord& r) {
    convertByteStringToHostString(s, h, r);
  });
}

void wideStringsToWholeHostStringArray(std::span<const std::u16string> strings, tHostStringArrayHandle* array,
                                       tStatus2& status) {
  tStatusBridge bridge(status);
  if (bridge.record().isFatal()) return;
  if (!array) {
    QZ_SET_STATUS_FROM(bridge.record(), kErrorNullOutput, kConvertSource);
    return;
  }
  tHostStringArrayHandle made = nullptr;
  writeStringArray(strings, &made, bridge.record(), [](const std::u16string& s, LStrHandle& h, tStatusRecord& r) {
    convertWideStringToHostString(s, h, r);
  });
  if (bridge.record().isFatal()) return disposeHostStringArray(made);
  disposeHostStringArray(*array);
  *array = made;
}

void wideStringsToHostStringArray(std::span<const std::u16string> strings, tHostStringArrayHandle* array,
                                  tStatus2& status) {
  tStatusBridge bridge(status);
  writeStringArray(strings, array, bridge.record(), [](const std::u16string& s, LStrHandle& h, tStatusRecord& r) {
    convertWideStringToHostString(s, h, r);
  });
}

void u32VectorToHostU32Array(std::span<const uint32_t> values, UHandle* handle, tStatus2& status) {
  tStatusBridge bridge(status);
  convertU32VectorToHostU32Array(values, handle, bridge);
}

void f64VectorToHostArray(std::span<const double> values, UHandle handle, tStatus2& status) {
  resizeInPlace(values, handle, status, convertF64VectorToHostArray);
}

void i32VectorToHostArray(std::span<const int32_t> values, UHandle handle, tStatus2& status) {
  resizeInPlace(values, handle, status, convertI32VectorToHostArray);
}

void u32VectorToHostArray(std::span<const uint32_t> values, UHandle handle, tStatus2& status) {
  resizeInPlace(values, handle, status, convertU32VectorToHostU32Array);
}

void hostF64ArrayToVector(const UHandle& handle, std::vector<double>& out, tStatus2& status) {
  tStatusBridge bridge(status);
  convertHostF64ArrayToVector(handle, out, bridge);
}

void hostU32ArrayToVector(const UHandle& handle, std::vector<uint32_t>& out, tStatus2& status) {
  tStatusBridge bridge(status);
  convertHostU32ArrayToVector(handle, out, bridge);
}

void hostStringArrayToWideStrings(const tHostStringArrayHandle& array, std::vector<tCaseInsensitiveWString>& out,
                                  tStatus2& status) {
  tStatusBridge bridge(status);
  convertHostStringArrayToWideStrings(array, out, bridge);
}

}  // namespace nQZOXKAI100
