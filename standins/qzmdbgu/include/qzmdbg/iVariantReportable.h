// Reportable values and the translators that print them.
//
// A reportable is a value of a report item (a count, a name, an attribute
// identifier) that the error reporter can print through a translator, compare,
// clone and serialize. A translator gives the texts: an opening text, the text
// of each value and a separator between values. The texts it returns stay
// valid until its next call; the reportable appends them to its output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <qzmdbg/tStatus2.h>
#include <qzorb/tObject.h>
#include <qzpal/tVector.h>

namespace nQZMDBG100 {

// Wide text: UTF-16 code units.
using tWideString = std::u16string;
using tWideText = std::u16string_view;
using nQZPAL100::tVector;

// The status library's own source component, carried by the codes it raises.
inline constexpr const char* kStatusLibraryComponent = "qzmdbgu";

// Appends without throwing; false when the text could not grow.
inline bool appendWideText(tWideString& output, tWideText text) noexcept {
  try {
    output.append(text);
    return true;
  } catch (...) {
    return false;
  }
}

class QZMDBGU_API iReportableTranslator : public virtual nQZORB100::tObject {
  QZORB_CLASS_MEMBERS()
 public:
  virtual tWideText getOpeningText(tStatus2& status) = 0;
  virtual tWideText getSeparatorText(tStatus2& status) = 0;
  // Handed the output before the values are printed; may add to it.
  virtual void beginValues(tWideString& output, tStatus2& status) = 0;
  virtual tWideText getU32Text(uint32_t value, tStatus2& status) = 0;
  virtual tWideText getI32Text(int32_t value, tStatus2& status) = 0;
  virtual tWideText getU64Text(const uint64_t& value, tStatus2& status) = 0;
  virtual tWideText getF64Text(double value, tStatus2& status) = 0;
  virtual tWideText getStringText(const tWideString& value, tStatus2& status) = 0;
  // An attribute identifier, and a value of an enumerated attribute.
  virtual tWideText getPropertyIDText(uint32_t attribute, tStatus2& status) = 0;
  virtual tWideText getEnumValueText(uint32_t attribute, int32_t value, tStatus2& status) = 0;
  // The translator's interface of class `cls`, to be cast by its class
  // identifier; null when it has none. The base answers the translator itself
  // when it is of that class.
  virtual nQZORB100::tObject* getInterface(const nQZORB100::tClass& cls, tStatus2& status);
};

// Offered by translators that print 64-bit signed values.
class QZMDBGU_API iReportableTranslatorForI64 : public virtual nQZORB100::tObject {
  QZORB_CLASS_MEMBERS()
 public:
  virtual tWideText getI64Text(int64_t value, tStatus2& status) = 0;
};

// Offered by translators that print a reportable holding no value.
class QZMDBGU_API iReportableTranslatorForEmptyContainers : public virtual nQZORB100::tObject {
  QZORB_CLASS_MEMBERS()
 public:
  virtual tWideText getEmptyContainerText(tStatus2& status) = 0;
};

// The interface I of a translator (getInterface, then the cast), or null.
template <class I>
I* findTranslatorInterface(iReportableTranslator& translator, tStatus2& status) {
  return nQZORB100::orbCast<I>(translator.getInterface(nQZORB100::tClass(&I::___myClassImplementation), status));
}

// Plain text: numbers in decimal (doubles in their shortest exact form),
// attribute identifiers in hexadecimal ("0x1225"), enumerated values as
// numbers, strings as they are, values separated by ", ", an empty reportable
// as "(empty)".
class QZMDBGU_API tDefaultReportableTranslator : public iReportableTranslator,
                                                 public iReportableTranslatorForI64,
                                                 public iReportableTranslatorForEmptyContainers {
  QZORB_CLASS_MEMBERS()
 public:
  tWideText getOpeningText(tStatus2& status) override;
  tWideText getSeparatorText(tStatus2& status) override;
  void beginValues(tWideString& output, tStatus2& status) override;
  tWideText getU32Text(uint32_t value, tStatus2& status) override;
  tWideText getI32Text(int32_t value, tStatus2& status) override;
  tWideText getU64Text(const uint64_t& value, tStatus2& status) override;
  tWideText getF64Text(double value, tStatus2& status) override;
  tWideText getStringText(const tWideString& value, tStatus2& status) override;
  tWideText getPropertyIDText(uint32_t attribute, tStatus2& status) override;
  tWideText getEnumValueText(uint32_t attribute, int32_t value, tStatus2& status) override;
  tWideText getI64Text(int64_t value, tStatus2& status) override;
  tWideText getEmptyContainerText(tStatus2& status) override;

 private:
  tWideText setText(const char* text, size_t length);
  char16_t _text[40] = {};
};

class QZMDBGU_API iVariantReportable : public virtual nQZORB100::iCloneableExternalizable {
  QZORB_CLASS_MEMBERS()
 public:
  // Appends the text of the values; nothing when the status holds an error.
  virtual void translate(iReportableTranslator& translator, tWideString& output, tStatus2& status) const = 0;
  // Whether the other reportable is of the same class and holds equal values.
  virtual bool isEqualTo(const iVariantReportable& other, tStatus2& status) const = 0;
};

// The frame of a reportable's translate: the opening text, the translator's
// turn at the output, then the text of each value (textOf(i)) with the
// separator between two values, while the status holds no error; for no value
// the translator's empty-container text when it offers one. A failed append
// calls onAppendFailure() (which raises kErrorOutOfMemory for the reportable's module)
// and ends the translation.
template <class TextOf, class OnAppendFailure>
void translateReportableValues(iReportableTranslator& translator, tWideString& output, size_t count, TextOf textOf,
                               OnAppendFailure onAppendFailure, tStatus2& status) {
  if (status.isFatal()) return;
  if (!appendWideText(output, translator.getOpeningText(status))) return onAppendFailure();
  translator.beginValues(output, status);
  for (size_t i = 0; i < count && status.isNotFatal(); ++i) {
    if (!appendWideText(output, textOf(i))) return onAppendFailure();
    if (i + 1 < count && !appendWideText(output, translator.getSeparatorText(status))) return onAppendFailure();
  }
  if (count == 0 && status.isNotFatal()) {
    tStatus2 lookup(status);
    auto* empty = findTranslatorInterface<iReportableTranslatorForEmptyContainers>(translator, lookup);
    if (empty && !appendWideText(output, empty->getEmptyContainerText(status))) onAppendFailure();
  }
}

// `other` as R when both reportables' classes are known and the same; null
// otherwise (and when the status holds an error). When the classes agree but
// the cast fails, onWrongClass() raises kErrorWrongClass for the caller's module.
template <class R, class OnWrongClass>
const R* reportableOfSameClass(const R& self, const iVariantReportable& other, tStatus2& status,
                               OnWrongClass onWrongClass) {
  if (status.isFatal()) return nullptr;
  int32_t code = 0;
  nQZORB100::tClass mine = self.getClass(code), theirs = other.getClass(code);
  if (mine.isEmpty() || theirs.isEmpty() || !(mine == theirs)) return nullptr;
  const R* typed = nQZORB100::orbCast<R>(&other);
  if (!typed) onWrongClass();
  return typed;
}

}  // namespace nQZMDBG100
