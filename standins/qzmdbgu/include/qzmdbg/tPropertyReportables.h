// Reportables that name an attribute: its identifier alone, or the
// identifier with one or more values of the enumerated attribute.
#pragma once

#include <qzmdbg/iVariantReportable.h>

namespace nQZMDBG100 {

class QZMDBGU_API tPropertyIDReportable : public iVariantReportable {
  QZORB_CLASS_MEMBERS()
 public:
  tPropertyIDReportable() noexcept = default;
  tPropertyIDReportable(uint32_t propertyID, tStatus2& status) noexcept;

  void translate(iReportableTranslator& translator, tWideString& output, tStatus2& status) const override;
  bool isEqualTo(const iVariantReportable& other, tStatus2& status) const override;
  nQZORB100::iCloneable* clone(int32_t& code) const override;
  nQZORB100::tClass getClass(int32_t& code) const override;
  void writeExternal(nQZORB100::tSafeObjectWriter& writer) const override;
  void readExternal(nQZORB100::tSafeObjectReader& reader) override;

  uint32_t getPropertyID() const noexcept { return _propertyID; }
  // Takes the other's class binding and attribute.
  bool assignFrom(const tPropertyIDReportable& other) noexcept;

 private:
  uint32_t _propertyID = 0;
};

class QZMDBGU_API tEnumPropertyReportable : public iVariantReportable {
  QZORB_CLASS_MEMBERS()
 public:
  tEnumPropertyReportable() noexcept = default;
  // One value; kErrorOutOfMemory when it cannot be stored.
  tEnumPropertyReportable(uint32_t propertyID, int32_t value, tStatus2& status) noexcept;
  // A list of values, in order; kErrorOutOfMemory when they cannot be stored.
  tEnumPropertyReportable(uint32_t propertyID, const tVector<int32_t>& values, tStatus2& status) noexcept;

  void translate(iReportableTranslator& translator, tWideString& output, tStatus2& status) const override;
  bool isEqualTo(const iVariantReportable& other, tStatus2& status) const override;
  nQZORB100::iCloneable* clone(int32_t& code) const override;
  nQZORB100::tClass getClass(int32_t& code) const override;
  void writeExternal(nQZORB100::tSafeObjectWriter& writer) const override;
  void readExternal(nQZORB100::tSafeObjectReader& reader) override;

  uint32_t getPropertyID() const noexcept { return _propertyID; }
  const tVector<int32_t>& getValues() const noexcept { return _values; }
  // Takes the other's class binding, attribute and values; false when the
  // values could not be stored.
  bool assignFrom(const tEnumPropertyReportable& other) noexcept;

 private:
  uint32_t _propertyID = 0;
  tVector<int32_t> _values;
};

}  // namespace nQZMDBG100
