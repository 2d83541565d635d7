/*
 * Implements the default translator, the two attribute reportables, and the identity, cast and
 * external form of the intrinsic-type reportables. Printing runs through
 * translateReportableValues, which asks the translator for one text at a time and appends it
 * before asking for the next, because number texts share one buffer. The external form is written
 * and read by paired helpers that must keep the same order and widths. Failures are raised on the
 * status, merged into a plain code when cloning, or handed to the reader.
 */
#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>

#include <qzorb/tSafeObjectStream.h>

#include <charconv>
#include <cstdio>

namespace nQZMDBG100 {

using nQZORB100::mergeCode;
using nQZORB100::orbCast;
using nQZORB100::tClass;

namespace {
constexpr const char* kFile = "reportables";

// Goes through setCode, so an error already in the status is kept and a warning gives way to the
// new error.
void raise(tStatus2& status, int32_t code, uint32_t line) {
  status.setCode(code, kStatusLibraryComponent, kFile, line);
}
}  // namespace

// Interfaces.

QZORB_DEFINE_CLASS_IDENTITY(iVariantReportable, "nQZMDBG100::iVariantReportable")
QZORB_DEFINE_CASTS(iVariantReportable, nQZORB100::iCloneableExternalizable)
QZORB_DEFINE_CLASS_IDENTITY(iReportableTranslator, "nQZMDBG100::iReportableTranslator")
QZORB_DEFINE_CASTS(iReportableTranslator, nQZORB100::tObject)
QZORB_DEFINE_CLASS_IDENTITY(iReportableTranslatorForI64, "nQZMDBG100::iReportableTranslatorForI64")
QZORB_DEFINE_CASTS(iReportableTranslatorForI64, nQZORB100::tObject)
QZORB_DEFINE_CLASS_IDENTITY(iReportableTranslatorForEmptyContainers,
                            "nQZMDBG100::iReportableTranslatorForEmptyContainers")
QZORB_DEFINE_CASTS(iReportableTranslatorForEmptyContainers, nQZORB100::tObject)

nQZORB100::tObject* iReportableTranslator::getInterface(const tClass& cls, tStatus2&) {
  // The cast serves only as a test here; its pointer is dropped. The caller gets the tObject view
  // and casts that to the wanted interface itself, as findTranslatorInterface does.
  return ___CPPKRLDynamicCast(cls.getClassID()) ? ___ORBGetTObject() : nullptr;
}

// The default translator.

QZORB_DEFINE_CLASS_IDENTITY(tDefaultReportableTranslator, "nQZMDBG100::tDefaultReportableTranslator")
QZORB_DEFINE_CASTS(tDefaultReportableTranslator, iReportableTranslator, iReportableTranslatorForI64,
                   iReportableTranslatorForEmptyContainers)

tWideText tDefaultReportableTranslator::setText(const char* text, size_t length) {
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended. The text must
  // fit the 40 units of _text, and the next setText overwrites it, which ends the life of the view
  // returned before.
  for (size_t i = 0; i < length; ++i) _text[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return tWideText(_text, length);
}

namespace {
template <class T>
size_t formatNumber(char (&buffer)[40], T value) {
  // std::to_chars writes no terminator, so the length comes from the end pointer. Its error code
  // is not needed: 40 characters hold the longest 64-bit integer (20 with its sign) and the
  // longest shortest-form double (24).
  return static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer);
}
}  // namespace

#define QZMDBG_NUMBER_TEXT(Name, Type)                                   \
  tWideText tDefaultReportableTranslator::Name(Type value, tStatus2&) {  \
    char buffer[40];                                                     \
    return setText(buffer, formatNumber(buffer, value));                 \
  }
// Each of these formats into a local buffer and widens the result into _text, so a second number
// call replaces the text of the first.
QZMDBG_NUMBER_TEXT(getU32Text, uint32_t)
QZMDBG_NUMBER_TEXT(getI32Text, int32_t)
QZMDBG_NUMBER_TEXT(getU64Text, const uint64_t&)
QZMDBG_NUMBER_TEXT(getF64Text, double)
QZMDBG_NUMBER_TEXT(getI64Text, int64_t)
#undef QZMDBG_NUMBER_TEXT

tWideText tDefaultReportableTranslator::getOpeningText(tStatus2&) { return u""; }
// With this separator and an empty opening text, the values 3 and 5 print as "3, 5".
tWideText tDefaultReportableTranslator::getSeparatorText(tStatus2&) { return u", "; }
void tDefaultReportableTranslator::beginValues(tWideString&, tStatus2&) {}
// The view points into the caller's string, not into _text, so it lives only as long as that
// string is unchanged.
tWideText tDefaultReportableTranslator::getStringText(const tWideString& value, tStatus2&) { return value; }
// The attribute is ignored: value 3 prints as "3" whichever attribute it belongs to.
tWideText tDefaultReportableTranslator::getEnumValueText(uint32_t, int32_t value, tStatus2& status) {
  return getI32Text(value, status);
}
tWideText tDefaultReportableTranslator::getEmptyContainerText(tStatus2&) { return u"(empty)"; }

tWideText tDefaultReportableTranslator::getPropertyIDText(uint32_t attribute, tStatus2&) {
  char buffer[40];
  // 4645 gives "0x1225" and 0 gives "0x0"; a 32-bit value needs at most 10 characters, so the
  // buffer is never too short.
  int length = std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(attribute));
  return setText(buffer, static_cast<size_t>(length));
}

// The intrinsic-type reportables: what the status library owns of them.

namespace {
// Null unless specialized below. The names are fixed texts and not derived from the compiler's
// types: uint32_t is named "unsigned long" and int32_t "long" whatever the width of long here. A
// new value type needs its specialization before the instantiations further down.
template <class T>
constexpr const char* kReportableClassName = nullptr;
template <>
constexpr const char* kReportableClassName<uint32_t> = "nQZMDBG100::tIntrinsicTypeReportable<unsigned long>";
template <>
constexpr const char* kReportableClassName<double> = "nQZMDBG100::tIntrinsicTypeReportable<double>";
template <>
constexpr const char* kReportableClassName<tWideString> = "nQZMDBG100::tIntrinsicTypeReportable<wstring>";
template <>
constexpr const char* kReportableClassName<int64_t> = "nQZMDBG100::tIntrinsicTypeReportable<__int64>";
template <>
constexpr const char* kReportableClassName<int32_t> = "nQZMDBG100::tIntrinsicTypeReportable<long>";
template <>
constexpr const char* kReportableClassName<uint64_t> = "nQZMDBG100::tIntrinsicTypeReportable<unsigned __int64>";

// The overload picked by the element type decides the width in the stream, so each one must stay
// matched with the readValue of the same type.
void writeValue(nQZORB100::tSafeObjectWriter& w, uint32_t v) { w.writeUInt32(v); }
void writeValue(nQZORB100::tSafeObjectWriter& w, int32_t v) { w.writeInt32(v); }
void writeValue(nQZORB100::tSafeObjectWriter& w, uint64_t v) { w.writeUInt64(v); }
void writeValue(nQZORB100::tSafeObjectWriter& w, int64_t v) { w.writeInt64(v); }
void writeValue(nQZORB100::tSafeObjectWriter& w, double v) { w.writeFloat64(v); }
void writeValue(nQZORB100::tSafeObjectWriter& w, const tWideString& v) { w.writeWideString(v); }

// The comma expression stores the value and then answers true, so the scalar overloads never
// report a failed read; readValues relies on atEnd() for that. Only the wide-string overload
// passes on a result of its own.
bool readValue(nQZORB100::tSafeObjectReader& r, uint32_t& v) { return v = r.readUInt32(), true; }
bool readValue(nQZORB100::tSafeObjectReader& r, int32_t& v) { return v = r.readInt32(), true; }
bool readValue(nQZORB100::tSafeObjectReader& r, uint64_t& v) { return v = r.readUInt64(), true; }
bool readValue(nQZORB100::tSafeObjectReader& r, int64_t& v) { return v = r.readInt64(), true; }
bool readValue(nQZORB100::tSafeObjectReader& r, double& v) { return v = r.readFloat64(), true; }
bool readValue(nQZORB100::tSafeObjectReader& r, tWideString& v) { return r.readWideString(v); }

// A count and the values; reading stops with the data.
template <class T>
void writeValues(nQZORB100::tSafeObjectWriter& writer, const tVector<T>& values) {
  // The list {3, 5} is written as the count 2, then 3, then 5; an empty list is just the count 0.
  writer.writeUInt32(static_cast<uint32_t>(values.size()));
  for (const T& value : values) writeValue(writer, value);
}
template <class T>
void readValues(nQZORB100::tSafeObjectReader& reader, tVector<T>& values) {
  // Reading replaces the old values, also when the count turns out to be 0.
  values.clear();
  uint32_t count = reader.readUInt32();
  // The count comes from the stream and may exceed the data that follows, so it only bounds the
  // loop and no storage is reserved from it.
  for (uint32_t i = 0; i < count && !reader.atEnd(); ++i) {
    T value{};
    // The end is tested again after the read, so a value is kept only if the read succeeded and
    // the reader is not at its end afterwards.
    if (!readValue(reader, value) || reader.atEnd()) break;
    // The vector reports a failed allocation by its result. Its failure mark is cleared and the
    // error goes to the reader instead, which is where callers of readExternal look for it.
    if (!values.push_back(std::move(value))) {
      values.clearAllocationFailed();
      reader.fail(kErrorOutOfMemory);
    }
  }
}
}  // namespace

template <class T>
const nQZORB100::tClassImplementation tIntrinsicTypeReportable<T>::___myClassImplementation{kReportableClassName<T>};
// The identifier is the address of the class implementation, so two modules agree on a class only
// if they share one definition. That is why these members are instantiated here and declared
// extern in the header.
template <class T>
const nQZORB100::tClassID tIntrinsicTypeReportable<T>::___classID = &tIntrinsicTypeReportable<T>::___myClassImplementation;

template <class T>
void* tIntrinsicTypeReportable<T>::___castByClassID(nQZORB100::tClassID id) {
  // The chain names this class and its base, which lets an identifier of either one be answered.
  return nQZORB100::orbCastChain<tIntrinsicTypeReportable, iVariantReportable>(this, id);
}
template <class T>
void tIntrinsicTypeReportable<T>::___writeValues(nQZORB100::tSafeObjectWriter& writer) const {
  writeValues(writer, _values);
}
template <class T>
void tIntrinsicTypeReportable<T>::___readValues(nQZORB100::tSafeObjectReader& reader) {
  readValues(reader, _values);
}

// Every instantiation's class is known by name from the start; the factory
// comes from the module that instantiates its constructors.
#define QZMDBG_INSTANTIATE_REPORTABLE(T)                                                           \
  template const nQZORB100::tClassImplementation tIntrinsicTypeReportable<T>::___myClassImplementation; \
  template const nQZORB100::tClassID tIntrinsicTypeReportable<T>::___classID;                       \
  template void* tIntrinsicTypeReportable<T>::___castByClassID(nQZORB100::tClassID);               \
  template void tIntrinsicTypeReportable<T>::___writeValues(nQZORB100::tSafeObjectWriter&) const;    \
  template void tIntrinsicTypeReportable<T>::___readValues(nQZORB100::tSafeObjectReader&);          \
  static const nQZORB100::tClassRegistration gRegistration##T##Name(                              \
      tIntrinsicTypeReportable<T>::___myClassImplementation, nullptr);
namespace {
using wideString = tWideString;
}
// The macro pastes its argument into the name of the registration object, so the argument must be
// a single identifier; the qualified ::nQZMDBG100::tWideString of the header's type list would not
// paste.
QZMDBG_INSTANTIATE_REPORTABLE(uint32_t)
QZMDBG_INSTANTIATE_REPORTABLE(double)
QZMDBG_INSTANTIATE_REPORTABLE(wideString)
QZMDBG_INSTANTIATE_REPORTABLE(int64_t)
QZMDBG_INSTANTIATE_REPORTABLE(int32_t)
QZMDBG_INSTANTIATE_REPORTABLE(uint64_t)
#undef QZMDBG_INSTANTIATE_REPORTABLE

// The attribute reportables.

namespace {
// Gives an object with default members, to be filled by readExternal, or null when memory runs
// out.
nQZORB100::tObject* makePropertyID() { return new (std::nothrow) tPropertyIDReportable; }
nQZORB100::tObject* makeEnumProperty() { return new (std::nothrow) tEnumPropertyReportable; }
const nQZORB100::tClassRegistration gPropertyIDRegistration(tPropertyIDReportable::___myClassImplementation,
                                                            &makePropertyID);
const nQZORB100::tClassRegistration gEnumPropertyRegistration(tEnumPropertyReportable::___myClassImplementation,
                                                              &makeEnumProperty);

template <class R>
nQZORB100::iCloneable* copyOf(const R& self, int32_t& code) {
  // Only an error blocks the copy; a positive code, a warning, lets it go on.
  if (code < 0) return nullptr;
  auto* copy = new (std::nothrow) R;
  if (!copy) {
    mergeCode(code, kErrorOutOfMemory);
    return nullptr;
  }
  // A failed assignFrom can leave the copy with the attribute but not the values, so it is deleted
  // and never handed out. On success the caller owns the new object.
  if (!copy->assignFrom(self)) {
    delete copy;
    mergeCode(code, kErrorOutOfMemory);
    return nullptr;
  }
  return copy;
}
}  // namespace

QZORB_DEFINE_CLASS_IDENTITY(tPropertyIDReportable, "nQZMDBG100::tPropertyIDReportable")
QZORB_DEFINE_CASTS(tPropertyIDReportable, iVariantReportable)

tPropertyIDReportable::tPropertyIDReportable(uint32_t propertyID, tStatus2&) noexcept : _propertyID(propertyID) {}

void tPropertyIDReportable::translate(iReportableTranslator& translator, tWideString& output,
                                      tStatus2& status) const {
  // The count is fixed at 1, so neither the separator nor the empty-container text is ever used,
  // and attribute 0 prints like any other.
  translateReportableValues(
      translator, output, 1, [&](size_t) { return translator.getPropertyIDText(_propertyID, status); },
      [&] { raise(status, kErrorOutOfMemory, __LINE__); }, status);
}

bool tPropertyIDReportable::isEqualTo(const iVariantReportable& other, tStatus2& status) const {
  const auto* typed = reportableOfSameClass(*this, other, status, [&] { raise(status, kErrorWrongClass, __LINE__); });
  // A null here means the status held an error, a class was unknown, or the classes differ; all of
  // these compare as unequal.
  return typed && typed->_propertyID == _propertyID;
}

// Nothing is allocated, so this cannot fail; the result exists because copyOf expects one from
// every reportable it copies.
bool tPropertyIDReportable::assignFrom(const tPropertyIDReportable& other) noexcept {
  tObject::operator=(other);
  _propertyID = other._propertyID;
  return true;
}

nQZORB100::iCloneable* tPropertyIDReportable::clone(int32_t& code) const { return copyOf(*this, code); }
tClass tPropertyIDReportable::getClass(int32_t& code) const { return bindClass(___myClassImplementation, code); }
void tPropertyIDReportable::writeExternal(nQZORB100::tSafeObjectWriter& writer) const {
  writer.writeUInt32(_propertyID);
}
void tPropertyIDReportable::readExternal(nQZORB100::tSafeObjectReader& reader) {
  _propertyID = reader.readUInt32();
}

QZORB_DEFINE_CLASS_IDENTITY(tEnumPropertyReportable, "nQZMDBG100::tEnumPropertyReportable")
QZORB_DEFINE_CASTS(tEnumPropertyReportable, iVariantReportable)

tEnumPropertyReportable::tEnumPropertyReportable(uint32_t propertyID, int32_t value, tStatus2& status) noexcept
    : _propertyID(propertyID) {
  // When the status already holds an error the attribute is set but no value is stored, and no
  // second error is raised.
  if (status.isNotFatal() && !_values.push_back(value)) raise(status, kErrorOutOfMemory, __LINE__);
}

tEnumPropertyReportable::tEnumPropertyReportable(uint32_t propertyID, const tVector<int32_t>& values,
                                                 tStatus2& status) noexcept
    : _propertyID(propertyID) {
  // The whole list is copied, so the reportable does not depend on the caller's vector afterwards.
  if (status.isNotFatal() && !_values.assign(values)) raise(status, kErrorOutOfMemory, __LINE__);
}

void tEnumPropertyReportable::translate(iReportableTranslator& translator, tWideString& output,
                                        tStatus2& status) const {
  // The attribute itself is not printed, only passed along with each value so a translator can
  // look up its name for it. With the default translator, {1, 3} prints "1, 3" and an empty list
  // prints "(empty)".
  translateReportableValues(
      translator, output, _values.size(),
      [&](size_t i) { return translator.getEnumValueText(_propertyID, _values[i], status); },
      [&] { raise(status, kErrorOutOfMemory, __LINE__); }, status);
}

bool tEnumPropertyReportable::isEqualTo(const iVariantReportable& other, tStatus2& status) const {
  const auto* typed = reportableOfSameClass(*this, other, status, [&] { raise(status, kErrorWrongClass, __LINE__); });
  // The attribute counts too: equal numbers under different attributes are not equal.
  return typed && typed->_propertyID == _propertyID && typed->_values == _values;
}

// On false the class binding and the attribute have already been taken over, so the object mixes
// both states and should be discarded, as copyOf does.
bool tEnumPropertyReportable::assignFrom(const tEnumPropertyReportable& other) noexcept {
  tObject::operator=(other);
  _propertyID = other._propertyID;
  return _values.assign(other._values);
}

nQZORB100::iCloneable* tEnumPropertyReportable::clone(int32_t& code) const { return copyOf(*this, code); }
tClass tEnumPropertyReportable::getClass(int32_t& code) const { return bindClass(___myClassImplementation, code); }
void tEnumPropertyReportable::writeExternal(nQZORB100::tSafeObjectWriter& writer) const {
  // The attribute goes first, then the counted list: attribute 0x1225 with {1, 3} is written as
  // 0x1225, 2, 1, 3. readExternal depends on this order.
  writer.writeUInt32(_propertyID);
  writeValues(writer, _values);
}
void tEnumPropertyReportable::readExternal(nQZORB100::tSafeObjectReader& reader) {
  _propertyID = reader.readUInt32();
  // If the data ends early, the object keeps the values read so far, which may be fewer than the
  // written count.
  readValues(reader, _values);
}

}  // namespace nQZMDBG100
