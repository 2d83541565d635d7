// The framework's own status description: texts by usage type (the error's
// context, the name of the object it concerns), on top of the report items
// of the status library's description.
#pragma once

#include <qzmdbg/tStatus2Description.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSTS100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;
using nQZPAL100::tVector;

// Data types of the entries.
enum : uint32_t { kDataTypeWideString = 1 };

struct tUsageAndDataType {
  uint32_t usageType;
  uint32_t dataType;
};

class QZVYXFU_API tGenericStatusDescription : public nQZMDBG100::tStatus2Description {
  QZORB_CLASS_MEMBERS()
 public:
  tGenericStatusDescription() noexcept;
  ~tGenericStatusDescription() override;

  // The usage and data type of every entry, in the order they were first set.
  void getUsageAndDataTypeVector(tVector<tUsageAndDataType>& entries, tStatus2& status) const;
  // Sets the text of the entry of that usage type (a new entry, or the
  // replaced text of the one there); kErrorOutOfMemory when it cannot be stored.
  void set(uint32_t usageType, const tWideString& text, tStatus2& status);
  // The text of the entry of that usage type; null when there is none.
  const tWideString* getText(uint32_t usageType) const noexcept;

  // The entries ("usage: text" lines), then the report items.
  void toString(nQZMDBG100::iReportableTranslator& translator, tWideString& text, tStatus2& status) const override;
  nQZORB100::iCloneable* clone(int32_t& code) const override;
  nQZORB100::tClass getClass(int32_t& code) const override;
  void writeExternal(nQZORB100::tSafeObjectWriter& writer) const override;
  void readExternal(nQZORB100::tSafeObjectReader& reader) override;

 private:
  struct tEntry {
    uint32_t usageType;
    uint32_t dataType;
    tWideString text;
  };
  tVector<tEntry> _entries;
};

}  // namespace nQZMSTS100
