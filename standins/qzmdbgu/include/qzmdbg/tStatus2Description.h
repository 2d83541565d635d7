// The description attached to a status code: headers and report items that
// name what went wrong. Each item is a key, a usage type (what the item is
// for: the error's context, or a value) and a reportable that the description
// owns (its own copy of the one added).
#pragma once

#include <qzmdbg/iVariantReportable.h>
#include <qzmdbg/tStatus2.h>

namespace nQZMDBG100 {

// Report keys.
enum : int32_t {
  kReportKeyErrorContext = 0,    // the channel or device an error concerns (wide string)
  kReportKeyAllowedValues = 19,  // allowed values of an enumerated attribute
  kReportKeyOffendingValue = 36, // offending value of an enumerated attribute
  kReportKeyPropertyID = 43,     // the attribute identifier
  kReportKeyValue = 44,          // the value of the attribute named by key 43
  kReportKeyRequestedCount = 48, // a requested count (i64)
  kReportKeyNameCount = 49,      // the number of names where one was expected (u32)
  kReportKeyAttributeValue = 83, // the value paired with key 43 in an error report
  kReportKeyName = 177,          // a name (wide string)
  kReportKeyPosition = 194,      // the position of an offending character (u32)
};

// Usage types of report items.
enum : uint32_t {
  kUsageErrorContext = 0,  // the object an error concerns, as its context text
  kUsageObjectName = 1,    // the object an error concerns, as a name the framework reports
  kUsageValue = 2,         // any other item
};

// The usage type an item of `key` gets from addReportItem(key, ...).
inline uint32_t usageTypeOfReportKey(int32_t key) {
  return key == kReportKeyErrorContext ? kUsageErrorContext : kUsageValue;
}

struct tReportItem {
  int32_t key;
  uint32_t usageType;
  iVariantReportable* reportable;  // owned by the description
};

class QZMDBGU_API iStatus2Description {
 public:
  virtual ~iStatus2Description();
  // The description as text: its headers, then one line per item ("key: " and
  // the item's text through the translator).
  virtual void toString(iReportableTranslator& translator, tWideString& text, tStatus2& status) const = 0;
};

class QZMDBGU_API tStatus2Description : public virtual iStatus2Description,
                                        public virtual nQZORB100::iCloneableExternalizable {
  QZORB_CLASS_MEMBERS()
 public:
  tStatus2Description() noexcept;
  explicit tStatus2Description(tStatus2& status) noexcept;
  tStatus2Description(const tStatus2Description&) = delete;
  tStatus2Description& operator=(const tStatus2Description&) = delete;
  ~tStatus2Description() override;

  // Adds a copy of `reportable` under `key` (with the usage type of the key,
  // or the one given); nothing when the status holds an error, kErrorOutOfMemory when the
  // copy or the item cannot be stored.
  void addReportItem(int32_t key, const iVariantReportable& reportable, tStatus2& status);
  void addReportItem(int32_t key, uint32_t usageType, const iVariantReportable& reportable, tStatus2& status);
  void addHeader(uint32_t header, tStatus2& status);

  size_t getReportItemCount() const noexcept { return _items.size(); }
  const tReportItem& getReportItem(size_t index) const noexcept { return _items[index]; }
  // The first item of that key, or of that usage type, at or after `from`; null when none.
  const tReportItem* findReportItem(int32_t key, size_t from = 0) const noexcept;
  const tReportItem* findMatchingUsageType(uint32_t usageType, size_t from = 0) const noexcept;
  const tVector<uint32_t>& getHeaders() const noexcept { return _headers; }

  // Replaces this description's headers and items with copies of `other`'s;
  // on failure (code set) it holds what was copied before.
  void assign(const tStatus2Description& other, int32_t& code);

  void toString(iReportableTranslator& translator, tWideString& text, tStatus2& status) const override;
  nQZORB100::iCloneable* clone(int32_t& code) const override;
  // A copy, or null when it could not be made.
  virtual tStatus2Description* clone() const;
  nQZORB100::tClass getClass(int32_t& code) const override;
  void writeExternal(nQZORB100::tSafeObjectWriter& writer) const override;
  void readExternal(nQZORB100::tSafeObjectReader& reader) override;

 private:
  void clearItems() noexcept;
  tVector<uint32_t> _headers;
  tVector<tReportItem> _items;
};

}  // namespace nQZMDBG100
