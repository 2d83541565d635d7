// Host arrays and the library's vectors.
//
// A host numeric array handle holds one i32 dimension size followed by the
// elements, which start at the next offset that is a multiple of their size:
// byte 4 for elements of 1 and 4 bytes, byte 8 for 8-byte elements. Outputs
// are sized with the host's NumericArrayResize by type code (3 i32, 5 u8 and
// Boolean, 7 u32, 10 f64, 4 i64, 8 u64); name lists go into host string arrays, disposed of
// and rebuilt whole before they are filled. All arrays here are 1-D.
//
// Core forms report into a C status record and do nothing while it holds an
// error; bridged forms take a Status through one status bridge. A vector of
// more than 2^31 - 1 elements cannot be written, and a non-zero host result
// gives kErrorOutOfMemory (as does a negative count in a host array being read); an
// output that is resized in place must not be null (kErrorNullHandle).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "hostbinding/hostStrings.h"

namespace nQZOXKAI100 {

// --- Vector to host numeric array (the caller's handle variable; null makes a new handle) ---

void convertI32VectorToHostArray(std::span<const int32_t> values, UHandle* handle, tStatusRecord& status);
void convertU32VectorToHostU32Array(std::span<const uint32_t> values, UHandle* handle, tStatusRecord& status);
void convertU8VectorToHostArray(std::span<const uint8_t> values, UHandle* handle, tStatusRecord& status);
void convertF64VectorToHostArray(std::span<const double> values, UHandle* handle, tStatusRecord& status);
void convertI64VectorToHostArray(std::span<const int64_t> values, UHandle* handle, tStatusRecord& status);
void convertU64VectorToHostArray(std::span<const uint64_t> values, UHandle* handle, tStatusRecord& status);
// Each 32-bit value stored unchanged in an i32 array.
void convertU32VectorToHostI32Array(std::span<const uint32_t> values, UHandle* handle, tStatusRecord& status);
// One byte per value (its low byte) in a Boolean array.
void convertU32VectorToHostBooleanArray(std::span<const uint32_t> values, UHandle* handle,
                                        tStatusRecord& status);

// --- Host array to vector (a null handle empties the vector) ---

void convertHostF64ArrayToVector(const UHandle& handle, std::vector<double>& out, tStatusRecord& status);
void convertHostU32ArrayToVector(const UHandle& handle, std::vector<uint32_t>& out, tStatusRecord& status);
void convertHostI32ArrayToVector(const UHandle& handle, std::vector<int32_t>& out, tStatusRecord& status);
void convertHostI64ArrayToVector(const UHandle& handle, std::vector<int64_t>& out, tStatusRecord& status);
void convertHostU64ArrayToVector(const UHandle& handle, std::vector<uint64_t>& out, tStatusRecord& status);
// Element i becomes string i (null or empty strings read as empty).
void convertHostStringArrayToWideStrings(const tHostStringArrayHandle& array,
                                         std::vector<tCaseInsensitiveWString>& out, tStatusRecord& status);

// --- Host array into the caller's own vector, converted once ---
// Each element of a host array (a null handle or block: none) is given to
// `keep`, which adds it to the caller's vector and returns false when it
// could not: the array copy's own failure (kErrorOutOfMemory at
// nStatusLine::kConvertArrayCopy). Nothing is read while the status holds an
// error, and the first error stops.

// The elements' block and count of a host array being read; false (with
// kErrorOutOfMemory for a negative count) when there is nothing to read.
bool hostArrayElements(const void* block, size_t elementSize, const uint8_t*& elements, int64_t& count,
                       tStatusRecord& status);

// Each element of the array whose block is given to `keep(element, record)`;
// false from it stops, and is the copy's failure (at `failedAt`) unless the
// record holds an error.
template <class Element, class Keep>
void eachElement(const void* block, tStatus2& status, Keep&& keep,
                 const nStatusLine::tPlace& failedAt = nStatusLine::kConvertArrayCopy) {
  tStatusBridge bridge(status);
  const uint8_t* elements = nullptr;
  int64_t count = 0;
  if (!hostArrayElements(block, sizeof(Element), elements, count, bridge)) return;
  for (int64_t i = 0; i < count; ++i) {
    Element element;
    std::memcpy(&element, elements + size_t(i) * sizeof(Element), sizeof element);
    if (keep(element, bridge.record())) continue;
    if (bridge.record().isNotFatal()) QZ_RAISE_AT(bridge.record(), kErrorOutOfMemory, failedAt);
    return;
  }
}

template <class Element, class Keep>
void eachHostArrayElement(const UHandle& handle, tStatus2& status, Keep&& keep) {
  eachElement<Element>(handle ? *handle : nullptr, status, [&](Element value, tStatusRecord&) { return keep(value); });
}

// Each string converted from the system code page, given as a wide string.
template <class Keep>
void eachHostString(const tHostStringArrayHandle& array, tStatus2& status, Keep&& keep) {
  eachElement<LStrHandle>(array ? *array : nullptr, status, [&](LStrHandle element, tStatusRecord& record) {
    tCaseInsensitiveWString name;
    convertHostStringToWideString(element, name, record);
    return record.isNotFatal() && keep(std::move(name.str()));
  });
}

// --- Strings to a host string array (the caller's array handle variable) ---
// The array is rebuilt with one empty string per element, then filled in
// order; the first error stops, and the later strings stay empty.

void convertWideStringsToHostStringArray(std::span<const tCaseInsensitiveWString> strings,
                                         tHostStringArrayHandle* array, tStatusRecord& status);
void convertByteStringsToHostStringArray(std::span<const std::string> strings, tHostStringArrayHandle* array,
                                         tStatusRecord& status);
// The strings as a new host array that replaces the caller's only once it is
// whole: when a string cannot be made (kErrorOutOfMemory) the caller's array
// stays as it was. A null `array` is kErrorNullOutput; nothing is done when
// the status holds an error.
void wideStringsToWholeHostStringArray(std::span<const std::u16string> strings, tHostStringArrayHandle* array,
                                       tStatus2& status);

// --- Bridged forms ---

void u32VectorToHostU32Array(std::span<const uint32_t> values, UHandle* handle, tStatus2& status);
// These resize the host's own handle in place; a null handle gives kErrorNullHandle.
void f64VectorToHostArray(std::span<const double> values, UHandle handle, tStatus2& status);
void i32VectorToHostArray(std::span<const int32_t> values, UHandle handle, tStatus2& status);
void u32VectorToHostArray(std::span<const uint32_t> values, UHandle handle, tStatus2& status);
void hostF64ArrayToVector(const UHandle& handle, std::vector<double>& out, tStatus2& status);
void hostU32ArrayToVector(const UHandle& handle, std::vector<uint32_t>& out, tStatus2& status);
void hostStringArrayToWideStrings(const tHostStringArrayHandle& array, std::vector<tCaseInsensitiveWString>& out,
                                  tStatus2& status);
// The framework's texts into the caller's string array, as
// convertWideStringsToHostStringArray (nothing while the status holds an error).
void wideStringsToHostStringArray(std::span<const std::u16string> strings, tHostStringArrayHandle* array,
                                  tStatus2& status);

}  // namespace nQZOXKAI100
