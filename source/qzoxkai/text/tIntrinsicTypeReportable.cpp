// The library's share of the intrinsic-type reportables: their construction,
// printing, comparison, cloning and class lookup for the six value types, and
// the factories through which the object library makes them. Their class
// identities, casts and external form are the status library's.
#include <qzmdbg/tIntrinsicTypeReportable.h>

#include <type_traits>

#include <qzstatus/statusLines.h>
#include <qzstatus/statusSources.h>

#include "utilities/statusRecord.h"

namespace nQZMDBG100 {

using nQZORB100::mergeCode;
using nQZORB100::tClass;

namespace {

constexpr const char* kFile = nStatusSource::kIntrinsicTypeReportable;

// The line comes from the caller, so that failures raised through this helper can still be told
// apart in the status.
void raise(tStatus2& status, int32_t code, uint32_t line) {
  status.setCode(code, nQZOXKAI100::kComponent, kFile, line);
}

// One overload for each value type except int64_t, which translate handles itself; overload
// resolution on the element type picks the translator call.
tWideText textOf(iReportableTranslator& t, uint32_t value, tStatus2& s) { return t.getU32Text(value, s); }
tWideText textOf(iReportableTranslator& t, int32_t value, tStatus2& s) { return t.getI32Text(value, s); }
tWideText textOf(iReportableTranslator& t, const uint64_t& value, tStatus2& s) { return t.getU64Text(value, s); }
tWideText textOf(iReportableTranslator& t, double value, tStatus2& s) { return t.getF64Text(value, s); }
tWideText textOf(iReportableTranslator& t, const tWideString& value, tStatus2& s) { return t.getStringText(value, s); }

}  // namespace

template <class T>
tIntrinsicTypeReportable<T>::tIntrinsicTypeReportable(const T& value, tStatus2& status) {
  // With an error already in the status the object is still constructed, but holds no value.
  if (status.isFatal()) return;
  if (!_values.push_back(value)) QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kIntrinsicReportableValue);
}

template <class T>
tIntrinsicTypeReportable<T>::tIntrinsicTypeReportable(const tVector<T>& values, tStatus2& status)
  requires std::is_same_v<T, tWideString>
{
  // Unlike the single-value constructor, this one copies the values whatever the status holds on
  // entry.
  if (!_values.assign(values)) raise(status, kErrorOutOfMemory, QZ_OWN_LINE);
}

template <class T>
tIntrinsicTypeReportable<T>::~tIntrinsicTypeReportable() = default;

template <class T>
void tIntrinsicTypeReportable<T>::translate(iReportableTranslator& translator, tWideString& output,
                                            tStatus2& status) const {
  if (status.isFatal()) return;
  auto onAppendFailure = [&] { raise(status, kErrorOutOfMemory, QZ_OWN_LINE); };
  // The choice has to be made at compile time: a textOf call with an int64_t would be ambiguous
  // among the integer and double overloads and would not compile.
  if constexpr (std::is_same_v<T, int64_t>) {
    // A translator without 64-bit text prints the low 32 bits as an i32.
    tStatus2 lookup(status);
    // The search works on a status of its own, so a translator without the interface leaves the
    // caller's status unchanged and only makes the lambda fall back.
    auto* wide = findTranslatorInterface<iReportableTranslatorForI64>(translator, lookup);
    translateReportableValues(
        translator, output, _values.size(),
        [&](size_t i) {
          // In the fallback the value is first reduced modulo 2^32 and then read as signed:
          // 4294967297 prints as 1, 4294967295 as -1, and -5 stays -5.
          return wide ? wide->getI64Text(_values[i], status)
                      : translator.getI32Text(static_cast<int32_t>(static_cast<uint32_t>(_values[i])), status);
        },
        onAppendFailure, status);
  } else {
    translateReportableValues(
        translator, output, _values.size(), [&](size_t i) { return textOf(translator, _values[i], status); },
        onAppendFailure, status);
  }
}

template <class T>
bool tIntrinsicTypeReportable<T>::isEqualTo(const iVariantReportable& other, tStatus2& status) const {
  // A null result here makes the answer false without looking at the values.
  const auto* typed = reportableOfSameClass(*this, other, status, [&] { raise(status, kErrorWrongClass, QZ_OWN_LINE); });
  // Element equality: integers by value, doubles by floating-point equality
  // (NaN equals nothing), wide strings by length and code unit.
  return typed && typed->_values == _values;
}

template <class T>
tIntrinsicTypeReportable<T>* tIntrinsicTypeReportable<T>::newReportableInstance(const tClass& cls, int32_t& code) {
  if (code < 0) return nullptr;
  nQZORB100::tObject* object = cls.newInstance(code);
  auto* typed = nQZORB100::orbCast<tIntrinsicTypeReportable>(object);
  // The new object is of no use without the expected type, so it goes back through the class that
  // made it. The result of that deletion is kept apart in ignored, so it cannot alter the code the
  // caller sees.
  if (!typed) {
    mergeCode(code, kErrorWrongClass);
    int32_t ignored = 0;
    cls.deleteInstance(object, ignored);
  }
  return typed;
}

template <class T>
nQZORB100::iCloneable* tIntrinsicTypeReportable<T>::clone(int32_t& code) const {
  // The copy is made through the class rather than with new, so it comes from the registered
  // factory and starts without this object's values; they are filled in below.
  tIntrinsicTypeReportable* copy = newReportableInstance(tClass(&___myClassImplementation), code);
  if (!copy) return nullptr;
  if (code >= 0 && copy->_values.allocationFailed()) mergeCode(code, kErrorOutOfMemory);
  if (code >= 0) {
    // Only the tObject part is assigned this way. The values are copied separately because assign
    // reports a lack of memory, which is then merged into the code.
    static_cast<nQZORB100::tObject&>(*copy) = *this;
    if (!copy->_values.assign(_values)) mergeCode(code, kErrorOutOfMemory);
  }
  // A copy that could not be completed is destroyed here, so the caller gets either a full copy,
  // which it then owns, or null.
  if (code < 0) {
    delete copy;
    return nullptr;
  }
  return copy;
}

template <class T>
tClass tIntrinsicTypeReportable<T>::getClass(int32_t& code) const {
  return bindClass(___myClassImplementation, code);
}

// The member bodies are in this file, so each value type needs these explicit instantiations for
// other code to link. A member added with its body here needs a line in this list too.
#define QZOXKAI_INSTANTIATE_REPORTABLE(T)                                                          \
  template tIntrinsicTypeReportable<T>::tIntrinsicTypeReportable(const T&, tStatus2&);             \
  template tIntrinsicTypeReportable<T>::~tIntrinsicTypeReportable();                               \
  template void tIntrinsicTypeReportable<T>::translate(iReportableTranslator&, tWideString&, tStatus2&) const; \
  template bool tIntrinsicTypeReportable<T>::isEqualTo(const iVariantReportable&, tStatus2&) const; \
  template tIntrinsicTypeReportable<T>* tIntrinsicTypeReportable<T>::newReportableInstance(const tClass&, int32_t&); \
  template nQZORB100::iCloneable* tIntrinsicTypeReportable<T>::clone(int32_t&) const;             \
  template tClass tIntrinsicTypeReportable<T>::getClass(int32_t&) const;
// The type list is applied here for the members and again below for the factories, so both cover
// the same types. The constructor from a vector is instantiated apart, since its requires clause
// admits only tWideString.
QZMDBG_REPORTABLE_VALUE_TYPES(QZOXKAI_INSTANTIATE_REPORTABLE)
#undef QZOXKAI_INSTANTIATE_REPORTABLE
template tIntrinsicTypeReportable<tWideString>::tIntrinsicTypeReportable(const tVector<tWideString>&, tStatus2&);

namespace {

// The factories of the six classes, registered while the library is loaded.
template <class T>
nQZORB100::tObject* makeReportable() {
  // The nothrow form gives null when memory runs out, so no exception for that leaves the factory.
  return new (std::nothrow) tIntrinsicTypeReportable<T>;
}

#define QZOXKAI_REGISTER_REPORTABLE(T) \
  {tIntrinsicTypeReportable<T>::___myClassImplementation, &makeReportable<T>},
// Each entry pairs a class identity with the function that makes its objects. A value type without
// an entry would have no factory here for newInstance, which clone depends on.
const nQZORB100::tClassRegistration gFactories[] = {QZMDBG_REPORTABLE_VALUE_TYPES(QZOXKAI_REGISTER_REPORTABLE)};
#undef QZOXKAI_REGISTER_REPORTABLE

}  // namespace

}  // namespace nQZMDBG100
