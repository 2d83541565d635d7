// The typed accessors' shared steps: selectors, the 64-bit retry, and the
// conversions of texts, name lists and arrays.
#include "source/qzoxkai/accessors/oxkaccessorFrame.h"

#include <cstring>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>

#include "source/qzoxkai/text/oxkstatusDescription.h"

namespace nQZOXKAI100::nAccessor {

using nQZMDBG100::kReportKeyPropertyID;
using nQZMDBG100::kReportKeyValue;
using nQZMDBG100::tIntrinsicTypeReportable;
using nQZMDBG100::tPropertyIDReportable;

namespace {

// Whether the selector holds text: pointer, handle and block present and a
// count other than 0. A negative count is not taken as no selector: reading
// it refuses it, as every string sink does. The host's block may be
// unaligned, so the count is copied out.
bool selectorHoldsText(LStrHandle* activeProperty) {
  if (!activeProperty || !*activeProperty || !**activeProperty) return false;
  int32_t count = 0;
  std::memcpy(&count, **activeProperty, sizeof count);
  return count != 0;
}

// A description with item 43 (the attribute) and one more item, raised with
// `code`; when the description cannot be built, its error instead.
template <class Reportable>
void raiseWithItems(int32_t code, tAttributeID attributeID, int32_t key, const Reportable& item, uint32_t line,
                    tStatus2& status) {
  if (status.isFatal()) return;
  tStatus2 local;
  auto* description = new (std::nothrow) tStatus2Description(local);
  if (!description) {
    local.setCode(kErrorOutOfMemory, kComponent, kAccessorSource, QZ_OWN_LINE);
  } else {
    tPropertyIDReportable property(attributeID, local);
    description->addReportItem(kReportKeyPropertyID, property, local);
    description->addReportItem(key, item, local);
  }
  if (local.isNotFatal()) {
    status.setCode(code, kComponent, kAccessorSource, line, description);
    return;
  }
  delete description;
  status = local;
}

}  // namespace

void replaceActiveChannelString(tTask& task, LStrHandle* activeProperty, tStatus2& status) {
  if (status.isFatal()) return;
  std::u16string& active = nQZMSAI100::getActiveChannelString(task);
  if (!selectorHoldsText(activeProperty)) {
    active.clear();
    return;
  }
  // The text is converted into a local first, so a failed conversion leaves the task's previous
  // string as it was.
  tCaseInsensitiveWString text;
  hostStringToWideString(*activeProperty, text, status);
  if (status.isFatal()) return;
  active = std::move(text.str());
}

// When the replacement fails, _names still points to the empty list it was initialised with, so
// names() can be called after an error too.
void tChannelSelector::select(tTask& task, LStrHandle* activeProperty, tAttributeID, tStatus2& status) {
  replaceActiveChannelString(task, activeProperty, status);
  if (status.isFatal()) return;
  _names = &nQZMSAI100::getChannelList(task, nQZMSAI100::getActiveChannelString(task), status);
}

// The parser reads the string that the first call has just stored in the task, so the order of the
// two calls matters.
void tDeviceSelector::selectNames(tTask& task, LStrHandle* activeProperty, tStatus2& status) {
  replaceActiveChannelString(task, activeProperty, status);
  nQZMSAI100::parseColonSyntaxStringToListW(nQZMSAI100::getActiveChannelString(task), _names, status);
}

void tDeviceSelector::select(tTask& task, LStrHandle* activeProperty, tAttributeID attributeID, tStatus2& status) {
  selectNames(task, activeProperty, status);
  // This list is only a probe: whether it is empty decides the error, and its contents are then
  // dropped. The workers get the names, not these pointers.
  nQZMSAI100::tAttributePtrList held;
  nQZMSAI100::getTimingAttributePtrList(task, _names, attributeID, held, status);
  // The status is tested first because a failed lookup also leaves the list empty, and its own
  // error must not be reported as an unsupported attribute.
  if (status.isNotFatal() && held.empty())
    setStatusWithPropertyID(attributeID, kErrorAttributeNotSupported, kAccessorSource, QZ_OWN_LINE, status);
}

// The line comes from the caller, so the error points to the accessor that found the null pointer
// and not to this helper.
void raiseNullValuePointer(tStatus2& status, uint32_t line) {
  status.setCode(kErrorNullOutput, kComponent, kAccessorSource, line);
}

// Runs last in each accessor. Called before the 64-bit retry it would replace the very code that
// retryAs64Bit looks for, and the retry would never happen.
void reportClassMismatch(tAttributeID attributeID, tStatus2& status) {
  if (status.getCode() != kErrorWrongClass) return;
  status.clear();
  setStatusWithPropertyID(attributeID, kErrorAttributeClassMismatch, kAccessorSource, QZ_OWN_LINE, status);
}

// A true result means that the error is already gone, so the caller must run the 64-bit worker
// next or the failure is lost. Success and other errors return false with the status untouched.
bool retryAs64Bit(tStatus2& status) {
  if (status.getCode() != kErrorWrongClass) return false;
  status.clear();
  return true;
}

void narrowTo32(int64_t value, int32_t& out, tStatus2& status) {
  if (value < -2147483647 || value > 2147483647)
    status.setCode(kErrorValueBeyond32Bits, kComponent, kAccessorSource, QZ_OWN_LINE);
  // Going through the unsigned types keeps the low 32 bits whatever the range check said:
  // 4294967297 gives 1 and 4294967295 gives -1, both with the error raised above.
  out = int32_t(uint32_t(uint64_t(value)));
}

void narrowTo32(uint64_t value, uint32_t& out, tStatus2& status) {
  // The code is set only while there is no earlier error, so a failed worker's status survives.
  // For example, 4294967296 writes 0 and reports kErrorValueBeyond32Bits.
  if (value > 0xFFFFFFFFull && status.isNotFatal()) setBareStatusCode(status, kErrorValueBeyond32Bits);
  out = uint32_t(value);
}

void readFilteredText(LStrHandle handle, tAttributeWString& out, tStatus2& status) {
  if (status.isFatal()) return;
  tCaseInsensitiveWString text;
  hostStringToWideString(handle, text, status);
  nQZMSAI100::filterWhiteSpaceW(text.str(), status);
  if (status.isFatal()) return;
  // The assignment reports a failed allocation by returning false, not by an exception, so its
  // result has to be checked here.
  if (!out.assign(text.str())) status.setCode(kErrorOutOfMemory, kComponent, kAccessorSource, QZ_OWN_LINE);
}

void writeText(std::u16string_view text, LStrHandle& handle, tStatus2& status) {
  wideStringToHostString(text, handle, status);
}

// A null pointer is accepted, since the caller may have passed no string at all.
void emptyText(LStrHandle* handle) {
  if (handle) setHostStringBytes(*handle, nullptr, 0);
}

void checkOneTerminal(const tAttributeWString& text, tAttributeID attributeID, tStatus2& status) {
  checkSingleTerminal(std::u16string(text.view()), attributeID, kAccessorSource, QZ_OWN_LINE, status);
}

void joinNames(const tWStringVector& names, std::u16string& text, tStatus2& status) {
  if (status.isFatal()) return;
  nQZPAL100::tVector<std::u16string> list;
  for (const tAttributeWString& name : names)
    if (!list.push_back(std::u16string(name.view()))) break;
  // A failed push_back ends the loop early. This check keeps the shortened list from being joined
  // and returned as if it were complete.
  if (list.allocationFailed()) return (void)status.setCode(kErrorOutOfMemory, kComponent, kAccessorSource, QZ_OWN_LINE);
  nQZMSAI100::cpVectorToStringWc(list, text, status);
}

// Names are appended and `names` is not emptied first, so the caller must pass an empty vector, as
// tConvertedKind::set does through readFilteredText and fromHost.
void splitNames(const tAttributeWString& text, tWStringVector& names, tStatus2& status) {
  if (status.isFatal()) return;
  nQZPAL100::tVector<std::u16string> list;
  nQZMSAI100::parseColonSyntaxStringToVectorW(std::u16string(text.view()), list, status);
  if (status.isFatal()) return;
  for (const std::u16string& name : list)
    if (!names.push_back(tAttributeWString(name))) break;
  if (attributeValueAllocationFailed(names)) status.setCode(kErrorOutOfMemory, kComponent, kAccessorSource, QZ_OWN_LINE);
}

void emptyNumericArray(UHandle* handle) {
  constexpr int32_t kEmpty = 0;
  // Only the dimension size at the start of the block is overwritten; the block itself is neither
  // freed nor resized. Pointer, handle and block may each be null, and then nothing is written.
  if (handle && *handle && **handle) std::memcpy(**handle, &kEmpty, sizeof kEmpty);
}

// Call it straight after the conversion: it acts only on kErrorU64Conversion and adds the
// attribute and the offending value to that error, leaving the code itself unchanged.
void describeU64Conversion(tAttributeID attributeID, double value, tStatus2& status) {
  if (status.getCode() != kErrorU64Conversion) return;
  // Built on a status of its own: when it cannot be built, the code stays
  // without it.
  tStatus2 local;
  auto* description = new (std::nothrow) tStatus2Description(local);
  if (!description) return;
  tPropertyIDReportable property(attributeID, local);
  description->addReportItem(kReportKeyPropertyID, property, local);
  tIntrinsicTypeReportable<double> offending(value, local);
  description->addReportItem(kReportKeyValue, offending, local);
  // Until it is handed to the status the description belongs to this function, so this path has to
  // delete it.
  if (local.isFatal()) {
    delete description;
    return;
  }
  status.setDescription(description);
}

template <class E, tTraceType ElementTrace, bool ElementsFirst>
void tNumericVectorKind<E, ElementTrace, ElementsFirst>::fromHost(const UHandle& handle, tAttributeID,
                                                                  nQZPAL100::tVector<E>& out, tStatus2& status) {

  if (status.isFatal()) return;
  if constexpr (std::is_same_v<E, double>) {
    std::vector<double> values;
    hostF64ArrayToVector(handle, values, status);
    if (status.isFatal()) return;
    // Reserving the full size up front means that the push_back calls below need no further
    // storage, which is why their results are not checked.
    if (!out.reserve(values.size()))
      return (void)status.setCode(kErrorOutOfMemory, kComponent, kConvertSource, QZ_OWN_LINE);
    for (double v : values) out.push_back(v);
  } else {
    std::vector<uint32_t> values;
    hostU32ArrayToVector(handle, values, status);
    if (status.isFatal()) return;
    if (!out.reserve(values.size()))
      return (void)status.setCode(kErrorOutOfMemory, kComponent, kConvertSource, QZ_OWN_LINE);
    // The host elements are read as unsigned and keep their bits in the cast, so 4294967295
    // arrives as -1.
    for (uint32_t v : values) out.push_back(int32_t(v));
  }
}

// fromHost is defined in this source and not in the header, so only the combinations instantiated
// here can be linked. A new element type, trace type or order needs its own line.
template struct tNumericVectorKind<double, kTraceF64Array, false>;
template struct tNumericVectorKind<int32_t, kTraceEnumArray, true>;
template struct tNumericVectorKind<int32_t, kTraceI32Array, false>;

void tStringArrayKind::toHost(const tWStringVector& names, tHost& array, tStatus2& status) {
  // After an earlier error the caller's array is emptied, so it does not keep names from a
  // previous call.
  if (status.isFatal()) return clearAfterFailure(array);
  std::vector<tCaseInsensitiveWString> strings;
  strings.reserve(names.size());
  for (const tAttributeWString& name : names) strings.emplace_back(name.view());
  tStatusBridge bridge(status);
  convertWideStringsToHostStringArray(strings, reinterpret_cast<tHostStringArrayHandle*>(&array), bridge);
}

void tStringArrayKind::fromHost(const tHost& array, tAttributeID, tWStringVector& names, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<tCaseInsensitiveWString> strings;
  hostStringArrayToWideStrings(*reinterpret_cast<const tHostStringArrayHandle*>(&array), strings, status);
  if (status.isFatal()) return;
  for (const tCaseInsensitiveWString& text : strings)
    if (!names.push_back(tAttributeWString(text.str()))) break;
  // When storage runs out `names` may hold only the first part of the list. The fatal status keeps
  // tConvertedKind::set from passing it to the worker.
  if (attributeValueAllocationFailed(names)) status.setCode(kErrorOutOfMemory, kComponent, kConvertSource, QZ_OWN_LINE);
}

}  // namespace nQZOXKAI100::nAccessor
