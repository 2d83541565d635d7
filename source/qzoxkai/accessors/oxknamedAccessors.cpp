// The value families of the accessors by name that are more than a framework
// call: texts, string arrays and numeric arrays, to and from the host.
#include "source/qzoxkai/accessors/oxknamedAccessors.h"

#include <vector>

namespace nQZOXKAI100::nNamed {

void tGetString::call(tEntry entry, const tWideString& name, LStrHandle& value, tStatus2& status) {
  tWideString text;
  // The framework fills a local, so the caller's string is written only after the status is known:
  // emptied on a fatal error, otherwise converted, warnings included.
  entry(name, text, status);
  if (status.isFatal()) return notFound(&value);
  wideStringToHostString(text, value, status);
}

void tGetString::notFound(tValue value) {
  if (value) setHostStringBytes(*value, "", 0);
}

// There is no early return here: namesToHost also runs with a failed status and does the emptying
// itself, so notFound serves only failures before the call.
void tGetStringArray::call(tEntry entry, const tWideString& name, LStrArrayHandle& value, tStatus2& status) {
  tList<tWideString> names;
  entry(name, names, status);
  nGenerated::namesToHost(names, value, status);  // none after an error
}

void tGetStringArray::notFound(tValue value) {
  if (value) resizeHostStringArray(reinterpret_cast<tHostStringArrayHandle*>(value), 0);
}

// On false, count and elements are left unassigned, so a caller must test the result before using
// either.
bool hostArrayParts(const UHandle* value, int32_t*& count, uint8_t*& elements, int32_t width) {
  if (!value || !*value || !**value) return false;
  count = reinterpret_cast<int32_t*>(**value);
  // Eight-byte elements start at byte 8, leaving bytes 4 to 7 unused after the 4-byte count;
  // widths 1 and 4 start at byte 4.
  elements = reinterpret_cast<uint8_t*>(**value) + (width == 8 ? 8 : 4);
  return true;
}

void traceNumericArray(tTraceDescriptors& d, const tRow& row, const UHandle* value, tTraceType type,
                       bool elementsFirst, int32_t width) {
  int32_t* count = nullptr;
  uint8_t* elements = nullptr;
  if (!hostArrayParts(value, count, elements, width)) return;
  auto traceElements = [&] {
    // Only the element trace is clamped: for a count of -3 it shows 0 elements, while arraySizes
    // below is still handed the -3 itself.
    const int64_t shown = *count > 0 ? *count : 0;  // a negative count shows no elements
    if (row.naming == kElementsBySizeName)
      d.arrayElementsSizeNamedWhenFull(row.label, elements, shown, width, type);
    else
      d.arrayElements(row.label, elements, shown, width, type);
  };
  if (elementsFirst) traceElements();
  d.arraySizes(row.label, count, 1);
  if (!elementsFirst) traceElements();
}

// An element type without its own branch below falls through to the f64 conversion, so a new one
// needs a branch here, an instantiation below and its extern declaration in the header.
template <class T>
void tGetNumericArray<T>::call(tEntry entry, const tWideString& name, UHandle& value, tStatus2& status) {
  tList<T> values;
  entry(name, values, status);
  // The list records a failed allocation itself, apart from the status; without this test an
  // incomplete list would be converted as a success.
  if (status.isNotFatal() && values.allocationFailed())
    nGenerated::raiseAt(kErrorOutOfMemory, QZ_OWN_LINE, status);
  if (status.isFatal()) return notFound(&value);
  const std::span<const T> elements(values.data(), values.size());
  if constexpr (std::is_same_v<T, uint32_t>) {
    u32VectorToHostU32Array(elements, &value, status);
  } else {
    tStatusBridge bridge(status);
    if constexpr (std::is_same_v<T, int32_t>)
      convertI32VectorToHostArray(elements, &value, bridge);
    else if constexpr (std::is_same_v<T, uint8_t>)
      convertU8VectorToHostArray(elements, &value, bridge);
    else
      convertF64VectorToHostArray(elements, &value, bridge);
  }
}

template struct tGetNumericArray<uint32_t>;
template struct tGetNumericArray<int32_t>;
template struct tGetNumericArray<uint8_t>;
template struct tGetNumericArray<double>;

void tGetJoinedList::call(tEntry entry, const tWideString& name, LStrHandle& value, tStatus2& status) {
  tList<tWideString> names;
  entry(name, names, status);
  if (status.isNotFatal() && names.allocationFailed()) nGenerated::raiseAt(kErrorOutOfMemory, QZ_OWN_LINE, status);
  tWideString joined;
  nQZMSAI100::cpVectorToStringWc(names, joined, status);  // the framework's join, whatever the status
  // Tested only after the join, so that a failure of the join itself also empties the output.
  if (status.isFatal()) return notFound(&value);
  wideStringToHostString(joined, value, status);
}

void tSetF64Array::call(tEntry entry, const tWideString& name, const UHandle& value, tStatus2& status) {
  std::vector<double> host;
  hostF64ArrayToVector(value, host, status);  // a null handle or block: none
  tList<double> values;
  // Room for the whole list is reserved first; if that fails, the raised status keeps the copy
  // loop from running.
  if (status.isNotFatal() && !values.reserve(host.size())) nGenerated::raiseAt(kErrorOutOfMemory, QZ_OWN_LINE, status);
  for (size_t i = 0; i < host.size() && status.isNotFatal(); ++i) values.push_back(host[i]);
  if (status.isFatal()) values.clear();
  entry(name, values, status);
}

// No step tests the status before the next, so the entry point is called even after a failed
// conversion and receives that status.
void tSetString::call(tEntry entry, const tWideString& name, const LStrHandle& value, tStatus2& status) {
  tCaseInsensitiveWString text;
  hostStringToWideString(value, text, status);
  nQZMSAI100::filterWhiteSpaceW(text.str(), status);
  entry(name, text.str(), status);
}

// Hides the base's call when the family is tSetText; notFound and trace are still inherited from
// tSetString.
void tSetText::call(tEntry entry, const tWideString& name, const LStrHandle& value, tStatus2& status) {
  tCaseInsensitiveWString text;
  hostStringToWideString(value, text, status);
  trimWideStringWithStatus(text, status);
  entry(name, text.str(), status);
}

}  // namespace nQZOXKAI100::nNamed
