// The framework's side of the host editor's I/O controls: the names a
// control of each type lists, filtered as its filter map asks, whether that
// list changed since it was last produced, a control's GUID text, and the
// configuration assistant's folder and target host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <qzvyx/iItemAdder.h>
#include <qzvyx/storage.h>

namespace nQZAVL100 {

// A value of a filter map: the caller allocates it and destroys it through
// the virtual destructor.
class iValue {
 public:
  virtual ~iValue() = default;
};

template <class T>
class tValue : public iValue {
 public:
  tValue(const T& value, nQZMDBG100::tStatus2&) : _value(value) {}
  const T& get() const { return _value; }

 private:
  T _value;
};

}  // namespace nQZAVL100

namespace nQZMSAI100 {

// One listed name: the name, then four fields (the item's identifier, its
// group, its flags, and a fourth the menus use).
struct tIONameInfo {
  tWideString name;
  uint32_t field1 = 0, field2 = 0, field3 = 0, field4 = 0;
  friend bool operator==(const tIONameInfo&, const tIONameInfo&) = default;
};

// Filter keys compare ignoring the case of ASCII letters.
struct tFilterKeyLess {
  bool operator()(const tWideString& a, const tWideString& b) const {
    auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
    return a.size() < b.size();
  }
};
using tIOControlFilterMap = std::map<tWideString, nQZAVL100::iValue*, tFilterKeyLess>;

// The filter map's keys. The bit field (u32) picks classes of items (for
// physical channels: bit 0 analog inputs, 1 analog outputs, 2 ports, 3
// lines, 4 counters, 5 power outputs); show-invalid (u32) nonzero lists the
// invalid items too (devices that fail their self-test, with flag 1);
// device (string) narrows physical channels and terminals to one device;
// project (u32) bit 0 lists the store's objects, bit 1 the hardware.
// A missing or null entry does not filter.
struct tIOControlInfo {
  static constexpr const char16_t* kIOControlFilter_projectFilter = u"projectFilter";
  static constexpr const char16_t* kIOControlFilter_bitfield = u"bitfield";
  static constexpr const char16_t* kIOControlFilter_showInvalidItems = u"showInvalidItems";
  static constexpr const char16_t* kIOControlFilter_device = u"device";
};

class QZVYXFU_API tIOControlInfoManager {
 public:
  static tIOControlInfoManager& getInstance();

  // The names of the control type's objects ("VyrexTask", "VyrexChannel" and
  // "VyrexScale": the store's at the URL; "VyrexDevice", "VyrexPhysChan",
  // "VyrexSwitch", "wqTerminal": the configured ones), with per name its
  // identifier (its 1-based place), its group (a physical channel's kind)
  // and its flags (1: invalid). Any other type lists nothing. The list
  // produced is remembered for these arguments.
  void getIONames(const tWideString& controlType, const tWideString& url, const tIOControlFilterMap& filters,
                  std::vector<tWideString>& names, std::vector<tIONameInfo>& infos, tStatus2& status);
  // 1 when the list for these arguments differs from the one last produced
  // for them (never produced, the store changed or the list itself), else 0.
  uint32_t hasIOControlInfoChanged(const tWideString& controlType, const tWideString& url,
                                   const tIOControlFilterMap& filters, tStatus2& status);
  // The GUID text of a control of the type named second; the first text (an
  // object's name) is rewritten to the object's own spelling when the
  // configuration or the store at the URL (third) knows it.
  // kErrorItemNotSupported for an unknown type.
  void getControlGUID(tWideString& name, const tWideString& controlType, const tWideString& url, std::string& guid,
                      tStatus2& status);

 private:
  tIOControlInfoManager() = default;
};

}  // namespace nQZMSAI100

namespace nQZDPAI100 {

// The configuration assistant's folder, ending in a backslash.
QZVYXFU_API void getQZAssistantDirectoryName(iItemAdder<char>& adder, tStatus2& status);
// The host the assistant targets for the session's store: "localhost" for
// a store of this system.
QZVYXFU_API void getTargetHostnameForAssistantInSession(nQZMS100::iStorageSession* session,
                                                        iItemAdder<char16_t>& adder, tStatus2& status);

}  // namespace nQZDPAI100
