// --- Name controls: queries, object GUIDs and name lists ---
// What the host's name controls (controls holding the name of a task, a
// global channel or a scale) ask of the framework. Each export is a thin
// layer over one framework function: the query lists (a handle the framework
// makes and checks; the library never reads it), the GUIDs and types of
// stored objects by name, the fixed control GUIDs and the name lists. None is
// traced or takes a task lock; the query and object exports return the
// status code alone, the list exports write error text as well. The fixed
// GUIDs, the GUIDs by name and the task and global-channel lists are rows
// of codegen/nameControls.tsv on the helpers below.
#include "source/qzoxkai/currentGen/oxknameControl.h"

#include <cstring>

#include <qzstatus/statusLines.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/nameControls.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kNameControlSource = nStatusSource::kNameControl;

static_assert(sizeof(VyrGUID) == sizeof(tGuid) && sizeof(VyrGUID) == sizeof(nQZPAL100::tSSGUID));

// The host's text as a wide name into a working string made first (its
// failure kErrorOutOfMemory at `line`); a null or empty handle is the empty
// name. Trimmed at both ends when `trimmed`.
bool readName(LStrHandle* handle, tCaseInsensitiveWString& name, bool trimmed, const char* source, uint32_t line,
              tStatus2& status) {
  if (!makeWorkingString(name, source, line, status)) return false;
  hostStringToWideString(handle ? *handle : nullptr, name, status);
  if (trimmed) trimWideStringWithStatus(name, status);
  return status.isNotFatal();
}

// The names into the caller's string array, without an error.
void writeNames(const std::vector<std::u16string>& names, LStrArrayHandle* out, tStatus2& status) {
  if (status.isNotFatal()) storageNamesOut(names, out, status);
}

// A list export: no trace, no task, the error text for an error.
template <class Work>
int32_t runListExport(LStrHandle* errorText, Work&& work) {
  return runFrame<kTasklessExportForm>({.errorTextAddress = errorText, .source = kNameControlSource}, kNoObject,
                                       tTraceNothing{}, work);
}

const nQZMSAI100::tControlObjectQueryList* queryOf(void* query) {
  return static_cast<const nQZMSAI100::tControlObjectQueryList*>(query);
}

}  // namespace

void copyControlGuid(const tGuid& guid, VyrGUID* out) noexcept {
  if (out) std::memcpy(out, &guid, sizeof guid);
}

int32_t runObjectGuidExport(LStrHandle* name, LStrHandle* guidText, uint32_t line, tGuidLookUp lookUp) {
  return runUntracedExport(
      [&](tStatus2& status) {
        tCaseInsensitiveWString text;
        if (!readName(name, text, false, kNameControlSource, line, status)) return;
        nQZPAL100::tSSGUID guid;
        lookUp(text.str(), guid, status);
        if (status.isNotFatal()) storageGuidOut(guid, guidText, status);
      },
      kNameControlSource);
}

int32_t runStoreNameListExport(LStrHandle* text, uint32_t first, uint32_t second, uint32_t third,
                               LStrArrayHandle* names, LStrHandle* errorText, uint32_t line, tStoreNameList list) {
  return runListExport(errorText, [&](tStatus2& status) {
    tCaseInsensitiveWString given;
    if (!readName(text, given, true, kNameControlSource, line, status)) return;
    std::vector<std::u16string> found;
    list(given.str(), first, second, third, found, status);
    writeNames(found, names, status);
  });
}

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrexIsCurrentQuery(int32_t storageClass, int32_t sorted, void** query, uint32_t* isCurrent) {
  return runUntracedExport(
      [&](tStatus2& status) {
        const int32_t answer = nQZMSAI100::MAPIIsCurrentQuery(
            storageClass, sorted, reinterpret_cast<nQZMSAI100::tControlObjectQueryList**>(query), status);
        if (isCurrent) *isCurrent = uint32_t(answer);  // the framework's answer, an error or not
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetInfoObjectI32(void* query, int32_t index, uint32_t info, int32_t* value) {
  return runUntracedExport(
      [&](tStatus2& status) {
        int32_t read = 0;
        nQZMSAI100::MAPIGetInfoObjectI32(queryOf(query), index, info, read, status);
        if (status.isFatal()) return;
        if (!value) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kNameControlSource));
        *value = read;
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetInfoObjectGUID(void* query, int32_t index, uint32_t info, VyrGUID* guid) {
  return runUntracedExport(
      [&](tStatus2& status) {
        nQZPAL100::tSSGUID read;
        nQZMSAI100::MAPIGetInfoObjectGUID(queryOf(query), index, info, read, status);
        if (status.isFatal()) return;
        if (!guid) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kNameControlSource));
        std::memcpy(guid, &read, sizeof read);
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetInfoObjectStr(void* query, int32_t index, uint32_t info, LStrHandle* text) {
  return runUntracedExport(
      [&](tStatus2& status) {
        tCaseInsensitiveWString read;
        if (!makeWorkingString(read, nStatusLine::kNameControlInfoText.source, nStatusLine::kNameControlInfoText.line,
                               status))
          return;
        nQZMSAI100::MAPIGetInfoObjectStr(queryOf(query), index, info, read.str(), status);
        if (status.isNotFatal()) storageTextOut(read.str(), text, status);
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexDestroyQuery(void* query) {
  return runUntracedExport([&](tStatus2& status) { nQZMSAI100::MAPIDestroyQuery(queryOf(query), status); },
                           kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetChannelType(LStrHandle* name, int32_t* type) {
  return runUntracedExport(
      [&](tStatus2& status) {
        tCaseInsensitiveWString text;
        if (!readName(name, text, false, nStatusLine::kNameControlChannelTypeName.source,
                      nStatusLine::kNameControlChannelTypeName.line, status))
          return;
        int32_t read = 0;
        nQZMSAI100::MAPIGetChannelType(text.str(), read, status);
        if (status.isFatal()) return;
        if (!type) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kNameControlSource));
        *type = read;
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetTerminals(LStrHandle* device, LStrHandle* filter, uint32_t first, uint32_t second,
                                      LStrArrayHandle* names, LStrHandle* errorText) {
  return runListExport(errorText, [&](tStatus2& status) {
    tCaseInsensitiveWString deviceText, filterText;
    if (!readName(device, deviceText, true, nStatusLine::kNameControlTerminalsDevice.source,
                  nStatusLine::kNameControlTerminalsDevice.line, status) ||
        !readName(filter, filterText, true, nStatusLine::kNameControlTerminalsFilter.source,
                  nStatusLine::kNameControlTerminalsFilter.line, status))
      return;
    std::vector<std::u16string> found;
    nQZMSAI100::GetTerminals(deviceText.str(), filterText.str(), first, second, found, status);
    writeNames(found, names, status);
  });
}

}  // extern "C"

// --- The editor's I/O controls ---
// The host editor's I/O controls: the names a control lists (asked of the
// framework's I/O-control information manager with the control's filters,
// only when its list changed or a refresh is forced), a control's GUID, its
// right-click menu items (rows of ioControlMenus.tsv) and their handling,
// which runs the configuration assistant's template VIs (rows of
// ioControlMenuActions.tsv) with the editor's user edits blocked. None of
// these exports is traced or takes a task lock.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/ioControlInfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hostFunctions.h"
#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/currentGen/oxkcinterface.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/tasks/oxkutility.h"
#include "source/qzoxkai/text/oxkstringPack.h"
#include "utilities/allocationOutcome.h"
#include "utilities/codePage.h"
#include "utilities/parse.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

using nQZMSAI100::tIOControlFilterMap;
using nQZMSAI100::tIOControlInfo;
using nQZMSAI100::tIOControlInfoManager;
using nQZMSAI100::tIONameInfo;

namespace {

constexpr const char* kSource = nStatusSource::kNameControl;
// Where each local string or list that cannot be made is raised.
constexpr uint32_t kNamesTypeLine = 628;
constexpr uint32_t kVyrexNamesTypeLine = 490;
constexpr uint32_t kVyrexNamesUrlLine = 484;
constexpr uint32_t kVyrexNamesDeviceLine = 496;
constexpr uint32_t kMenuTypeLine = 758;
constexpr uint32_t kMenuTextLine = 762;
constexpr uint32_t kMenuNarrowTypeLine = 799;
constexpr uint32_t kHandlerTypeLine = 878;
constexpr uint32_t kHandlerTextLine = 882;
constexpr uint32_t kCharAdderLine = 899;
constexpr uint32_t kWCharAdderLine = 926;
constexpr uint32_t kVersionTextLine = 966;
constexpr uint32_t kVersionMinorLine = 967;
constexpr uint32_t kFolderLine = 989;
constexpr uint32_t kDisplayFilterLine = 1135;
constexpr uint32_t kDeviceNameLine = 1170;
constexpr uint32_t kDeviceAttributeLine = 1175;
constexpr uint32_t kProjectFilterLine = 1199;
constexpr uint32_t kGuidSecondLine = 1236;
constexpr uint32_t kGuidFirstLine = 1242;
constexpr uint32_t kGuidThirdLine = 1248;
constexpr uint32_t kItemNameLine = 1302;
constexpr uint32_t kItemIdLine = 1306;
constexpr uint32_t kItemGroupLine = 1310;
constexpr uint32_t kItemFlagsLine = 1316;
constexpr uint32_t kItemArrayLine = 1322;
constexpr uint32_t kMenuVectorLine = 1472;
constexpr uint32_t kGetInfoUrlLine = 593;
constexpr uint32_t kAssistantUrlLine = 1760;
constexpr uint32_t kAssistantHostLine = 1769;
constexpr uint32_t kMenuArrayLine = 1480;

constexpr MgErr kAttributeAbsent = 90;

// Attribute names of the host variants, length-prefixed.
constexpr uint8_t kDisplayFilterName[] = "\x0d" "displayFilter";
constexpr uint8_t kDeviceName[] = "\x06" "device";
constexpr uint8_t kProjectFilterName[] = "\x0d" "projectFilter";
constexpr uint8_t kNameName[] = "\x01" "n";
constexpr uint8_t kIdName[] = "\x02" "id";
constexpr uint8_t kGroupName[] = "\x01" "g";
constexpr uint8_t kFlagsName[] = "\x01" "f";
constexpr uint8_t kLevelName[] = "\x01" "l";
constexpr uint8_t kUseName[] = "\x01" "u";

// Every listed name's "f" carries these bits besides the framework's flags.
constexpr uint32_t kItemFlagBits = 0x30000;
constexpr uint32_t kDefaultClassBitField = 0x7FFF, kDefaultProjectFilter = 3;
constexpr uint32_t kRunOption = 64;
constexpr int32_t kTextControl = 10, kCallerControl = 11;
constexpr int32_t kNamesProduced = 0, kNamesUnchanged = 1, kNamesFailed = 7;

void raise(tStatus2& status, int32_t code, uint32_t line) {
  if (status.isNotFatal() || (code < 0 && status.getCode() >= 0)) status.setCode(code, kComponent, kSource, line);
}

// A host result: 90 (absent) is none, anything else non-zero the status and
// a failed read. True when the attribute was there.
bool hostAttributeRead(MgErr result, tStatus2& status, uint32_t line, bool* failed = nullptr) {
  if (result == kAttributeAbsent) return false;
  if (result != 0) {
    raise(status, int32_t(result), line);
    if (failed) *failed = true;
  }
  return result == 0;
}

// A length-prefixed host string, each byte one UTF-16 unit.
bool widenPascal(ConstPStr text, std::u16string& out, tStatus2& status, uint32_t line) {
  const size_t n = text ? text[0] : 0;
  if (!allocationSucceeded([&] { out.assign(n, u'\0'); })) return raise(status, kErrorOutOfMemory, line), false;
  for (size_t i = 0; i < n; ++i) out[i] = char16_t(text[1 + i]);
  return true;
}

// A host string's text from the system code page (a null handle is empty).
void hostText(const LStrHandle* handle, tCaseInsensitiveWString& out, tStatus2& status, uint32_t line) {
  if (!makeWorkingString(out, kSource, line, status)) return;
  hostStringToWideString(handle ? *handle : nullptr, out, status);
}

// The same, blanks around it trimmed.
void trimmedHostText(const LStrHandle* handle, tCaseInsensitiveWString& out, tStatus2& status, uint32_t line) {
  hostText(handle, out, status, line);
  trimWideStringWithStatus(out, status);
}

std::u16string_view wideView(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The filters of one request, owning their values.
class tFilterMap {
 public:
  ~tFilterMap() {
    for (auto& entry : map)
      delete entry.second;
  }
  // Inserts the value (null when it cannot be made); an existing key keeps its first.
  template <class T>
  void add(const char16_t* key, const T& value, tStatus2& status) {
    nQZAVL100::iValue* made = new (std::nothrow) nQZAVL100::tValue<T>(value, status);
    if (!allocationSucceeded([&] {
          if (!map.emplace(key, made).second) delete made;
        })) {
      delete made;
      raise(status, kErrorOutOfMemory, kDeviceNameLine);
    }
  }
  tIOControlFilterMap map;
};

}  // namespace

// Item adders: the framework hands text item by item; the items are joined
// without a separator.
template <class tChar, uint32_t kLine>
class tGrowingItemAdder : public nQZDPAI100::iItemAdder<tChar> {
 public:
  void add(const tChar* item, tStatus2& status) override {
    if (status.isFatal()) return;
    if (!_failed && item) _failed = !allocationSucceeded([&] { _text += item; });
    if (_failed) raise(status, kErrorOutOfMemory, kLine);
  }
  const std::basic_string<tChar>& text() const { return _text; }

 private:
  std::basic_string<tChar> _text;
  bool _failed = false;
};
class tCharItemAdder : public tGrowingItemAdder<char, kCharAdderLine> {};
class tWCharItemAdder : public tGrowingItemAdder<char16_t, kWCharAdderLine> {};

namespace {

// The host item array of a name list: the caller's old array and its
// variants go first; after a failure part-way the count is that of the items
// written.
void disposeVariantArray(UHandle* items) {
  if (!items || !*items) return;
  if (*reinterpret_cast<UHandle>(*items)) {
    const int32_t count = *reinterpret_cast<int32_t*>(**items);
    OxkVariant* slots = reinterpret_cast<OxkVariant*>(**items + 8);
    for (int32_t i = 0; i < count; ++i) OxkVariantDispose(&slots[i]);
  }
  DSDisposeHandle(*items);
  *items = nullptr;
}

void setString(OxkVariant* slot, const uint8_t* name, std::u16string_view text, tStatus2& status, uint32_t line,
               bool checked) {
  LStrHandle handle = nullptr;
  wideStringToHostString(text, handle, status);
  if (status.isNotFatal()) {
    const MgErr result = OxkVariantPStrSetStringAttr(slot, name, handle);
    if (checked && result) raise(status, int32_t(result), line);
  }
  disposeHostString(handle);
}

void setU32(OxkVariant* slot, const uint8_t* name, uint32_t value, tStatus2& status, uint32_t line, bool checked) {
  const MgErr result = OxkVariantPStrSetUI32Attr(slot, name, value);
  if (checked && result) raise(status, int32_t(result), line);
}

void writeNameItems(const std::vector<tIONameInfo>& infos, UHandle* items, tStatus2& status) {
  if (!items) return;
  disposeVariantArray(items);
  const size_t n = infos.size();
  UHandle made = DSNewHClr(8 + 8 * n);
  if (!made) return raise(status, kErrorOutOfMemory, kItemArrayLine);
  *items = made;
  int32_t written = 0;
  for (size_t i = 0; i < n && status.isNotFatal(); ++i) {
    OxkVariant* slot = reinterpret_cast<OxkVariant*>(*made + 8) + i;
    setString(slot, kNameName, infos[i].name, status, kItemNameLine, true);
    if (status.isNotFatal()) setU32(slot, kIdName, infos[i].field1, status, kItemIdLine, true);
    if (status.isNotFatal()) setU32(slot, kGroupName, infos[i].field2, status, kItemGroupLine, true);
    if (status.isNotFatal()) setU32(slot, kFlagsName, infos[i].field3 | kItemFlagBits, status, kItemFlagsLine, true);
    if (status.isNotFatal()) ++written;
  }
  *reinterpret_cast<int32_t*>(*made) = written;
}

// A u32 attribute of the control; a control without a variant has none.
MgErr readU32(OxkVariant* control, const uint8_t* name, uint32_t* value) {
  return control ? OxkVariantPStrGetUI32Attr(control, name, value) : kAttributeAbsent;
}

// The filters a control's variant asks for; defaults where it says nothing.
// False when the host failed to read one (its result is in the status).
bool readControlFilters(OxkVariant* control, tFilterMap& filters, tStatus2& status) {
  bool failed = false;
  uint32_t word = 0;
  uint32_t bitfield = kDefaultClassBitField, showInvalid = 1, narrow = 0;
  if (hostAttributeRead(readU32(control, kDisplayFilterName, &word), status, kDisplayFilterLine,
                        &failed)) {
    bitfield = word >> 12;
    showInvalid = word & 8;
    narrow = word & 4;
  }
  if (status.isNotFatal()) {
    filters.add(tIOControlInfo::kIOControlFilter_bitfield, bitfield, status);
    filters.add(tIOControlInfo::kIOControlFilter_showInvalidItems, showInvalid, status);
  }
  tCaseInsensitiveWString device;
  if (!makeWorkingString(device, kSource, kDeviceNameLine, status)) return false;
  if (narrow && status.isNotFatal()) {
    LStrHandle text = nullptr;
    if (hostAttributeRead(control ? OxkVariantPStrGetStringAttr(control, kDeviceName, &text) : kAttributeAbsent, status, kDeviceAttributeLine,
                          &failed)) {
      hostStringToWideString(text, device, status);
      trimWideStringWithStatus(device, status);
    }
    disposeHostString(text);
  }
  filters.add(tIOControlInfo::kIOControlFilter_device, nQZMSAI100::tWideString(device.str()), status);
  uint32_t project = kDefaultProjectFilter;
  if (!hostAttributeRead(readU32(control, kProjectFilterName, &project), status, kProjectFilterLine,
                         &failed))
    project = kDefaultProjectFilter;
  if (status.isNotFatal()) filters.add(tIOControlInfo::kIOControlFilter_projectFilter, project, status);
  return !failed && status.isNotFatal();
}

}  // namespace

int32_t GetIOCtrlNames(uint32_t, const char16_t* controlType, const char16_t* storageURL, UHandle*, UHandle* items,
                       OxkVariant* control, int32_t force, void*, tStatus2& status) {
  std::vector<nQZMSAI100::tWideString> names;
  std::vector<tIONameInfo> infos;
  bool unchanged = false, filtersFailed = false;
  const bool whole = allocationSucceeded([&] {
    const nQZMSAI100::tWideString type(wideView(controlType)), url(wideView(storageURL));
    tFilterMap filters;
    // Filters the host could not read: no list, whether it changed or not.
    if (status.isFatal() || !readControlFilters(control, filters, status)) {
      filtersFailed = true;
      return;
    }
    tIOControlInfoManager& manager = tIOControlInfoManager::getInstance();
    if (force == 0 && manager.hasIOControlInfoChanged(type, url, filters.map, status) == 0) {
      unchanged = true;
      return;
    }
    manager.getIONames(type, url, filters.map, names, infos, status);
    if (status.isNotFatal()) writeNameItems(infos, items, status);
  });
  if (!whole) raise(status, kErrorOutOfMemory, kItemArrayLine);
  if (filtersFailed || !whole) return kNamesFailed;
  if (unchanged) return kNamesUnchanged;
  return status.isFatal() ? kNamesFailed : kNamesProduced;
}

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

namespace {

// The host's store of a host context: the variant's target application (when
// it names one) else the caller's.
void hostContextURL(uint32_t applicationReference, OxkVariant* control, tCaseInsensitiveWString& url,
                    tStatus2& status) {
  uint32_t reference = applicationReference;
  getTargetStorageURLWithStatus(&reference, control ? *control : nullptr, url, status);
}

}  // namespace

QZOXKAI_API int32_t GetIOControlNames(uint32_t applicationReference, ConstPStr controlType, UHandle* names,
                                      UHandle* items, OxkVariant* control, int32_t force) {
  tStatus2 status;
  std::u16string type;
  tCaseInsensitiveWString url;
  if (!widenPascal(controlType, type, status, kNamesTypeLine)) return kNamesFailed;
  if (status.isNotFatal() && allocationSucceeded([&] { hostContextURL(applicationReference, control, url, status); }))
    return GetIOCtrlNames(applicationReference, type.c_str(), url.c_str(), names, items, control, force, nullptr,
                          status);
  return kNamesFailed;
}

QZOXKAI_API int32_t GetVyrexIOControlNames(LStrHandle* controlType, LStrHandle* storageURL, uint32_t projectFilter,
                                           uint32_t classBitField, LStrHandle* device, LStrArrayHandle* names,
                                           UHandle* identifiers, UHandle* flags, UHandle* groups,
                                           LStrHandle* errorText) {
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tCaseInsensitiveWString url, type, deviceName;
    trimmedHostText(storageURL, url, status, kVyrexNamesUrlLine);
    trimmedHostText(controlType, type, status, kVyrexNamesTypeLine);
    trimmedHostText(device, deviceName, status, kVyrexNamesDeviceLine);
    if (status.isFatal()) return;
    tFilterMap filters;
    filters.add(tIOControlInfo::kIOControlFilter_projectFilter, projectFilter, status);
    filters.add(tIOControlInfo::kIOControlFilter_bitfield, classBitField, status);
    filters.add(tIOControlInfo::kIOControlFilter_device, nQZMSAI100::tWideString(deviceName.str()), status);
    std::vector<nQZMSAI100::tWideString> listed;
    std::vector<tIONameInfo> infos;
    tIOControlInfoManager::getInstance().getIONames(type.str(), url.str(), filters.map, listed, infos, status);
    if (status.isFatal()) return;
    std::vector<tCaseInsensitiveWString> texts;
    std::vector<uint32_t> field1, field2, field3;
    for (size_t i = 0; i < infos.size(); ++i) {
      texts.emplace_back(listed[i]);
      field1.push_back(infos[i].field1);
      field2.push_back(infos[i].field2);
      field3.push_back(infos[i].field3);
    }
    {
      tStatusBridge bridge(status);
      convertWideStringsToHostStringArray(texts, reinterpret_cast<tHostStringArrayHandle*>(names), bridge);
    }
    u32VectorToHostU32Array(field2, groups, status);
    u32VectorToHostU32Array(field1, identifiers, status);
    u32VectorToHostU32Array(field3, flags, status);
  });
}

QZOXKAI_API int32_t GetVyrexIOControlGUID(LStrHandle* name, LStrHandle* controlType, LStrHandle* storageURL,
                                          LStrHandle* guid, LStrHandle* errorText) {
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tCaseInsensitiveWString first, second, third;
    trimmedHostText(controlType, second, status, kGuidSecondLine);
    trimmedHostText(name, first, status, kGuidFirstLine);
    trimmedHostText(storageURL, third, status, kGuidThirdLine);
    if (status.isFatal()) return;
    nQZMSAI100::tWideString rewritten(first.str());
    std::string text;
    tIOControlInfoManager::getInstance().getControlGUID(rewritten, second.str(), third.str(), text, status);
    if (status.isFatal()) return;
    tStatusBridge bridge(status);
    if (guid) convertByteStringToHostString(text, *guid, bridge);
    if (name) convertWideStringToHostString(rewritten, *name, bridge);
  });
}

// --- Right-click menus ---

namespace nQZOXKAI100 {
namespace {

enum tMenuGroup : uint32_t { kMenuGroupA, kMenuGroupB };
enum tMenuTerm : uint32_t { kMenuTermNone, kMenuTermE, kMenuTermR };
enum tMenuUrl : uint32_t { kMenuUrlControl, kMenuUrlAssistant, kMenuUrlHost };

struct tMenuItemRow {
  const char* type;
  tMenuGroup group;
  uint32_t label;  // the group-5 term that labels it; 0: none
  uint32_t id, f;
  tMenuTerm term;
  uint32_t l, u;
};
struct tMenuActionRow {
  uint32_t id;
  const char* templateName;
  tMenuUrl url;
};

#include "ioControlMenus.inc"
#include "ioControlMenuActions.inc"

constexpr int32_t kFlagNoItems = 1, kFlagNoGroupB = 4, kFlagNoGroupA = 8;

struct tMenuItem {
  std::u16string label;
  uint32_t id, f, l, u;
};

// Whether the control's text names no single object: empty, or a list.
bool noSingleObject(std::u16string_view text) {
  return text.empty() || text.find(u',') != text.npos || text.find(u':') != text.npos;
}

void buildMenu(std::string_view type, int32_t flags, uint32_t e, uint32_t r, std::vector<tMenuItem>& items,
               tStatus2& status) {
  if (flags & kFlagNoItems) return;
  tZELTstringPackAccessor accessor;
  bool packAsked = false;
  for (const tMenuItemRow& row : kMenuItemRows) {
    if (type != row.type) continue;
    if (row.group == kMenuGroupA ? (flags & kFlagNoGroupA) : (flags & kFlagNoGroupB)) continue;
    tMenuItem item{u"", row.id, row.f | (row.term == kMenuTermE ? e : row.term == kMenuTermR ? r : 0), row.l, row.u};
    if (row.label && status.isNotFatal()) {
      if (!packAsked) {
        tStatus2 making;  // a pack that cannot be made shows in each lookup
        accessor.getStringPack(making);
        packAsked = true;
      }
      tWCharItemAdder label;
      tStatus2 lookup;
      getAuxiliaryTermString(accessor, row.label, label, lookup);
      if (lookup.isFatal()) {
        if (status.isNotFatal()) status = lookup;
      } else {
        item.label = label.text();
      }
    }
    items.push_back(std::move(item));
  }
}

// The menu into the caller's array: made or resized to the items; slots past
// the old count start empty, slots past the new count lose their variants,
// and every item gets a fresh variant.
void writeMenuItems(const std::vector<tMenuItem>& items, UHandle* array, tStatus2& status) {
  if (!array) return;
  const size_t n = items.size();
  const size_t bytes = 8 + 8 * n;
  int32_t oldCount = 0;
  if (!*array) {
    UHandle made = DSNewHClr(bytes);
    if (!made) return raise(status, kErrorOutOfMemory, kMenuArrayLine);
    *array = made;
  } else {
    oldCount = std::max(*reinterpret_cast<int32_t*>(**array), 0);
    const size_t oldBytes = 8 + 8 * size_t(oldCount);
    // A growth that the host refuses leaves the caller's array as it was.
    if (bytes > oldBytes && DSSetHandleSize(*array, bytes) != 0)
      return raise(status, kErrorOutOfMemory, kMenuArrayLine);
    OxkVariant* old = reinterpret_cast<OxkVariant*>(**array + 8);
    for (int32_t i = 0; i < oldCount; ++i) OxkVariantDispose(&old[i]);
    *reinterpret_cast<int32_t*>(**array) = 0;
    if (bytes < oldBytes && DSSetHandleSize(*array, bytes) != 0)
      return raise(status, kErrorOutOfMemory, kMenuArrayLine);
    old = reinterpret_cast<OxkVariant*>(**array + 8);
    for (size_t i = 0; i < n; ++i) old[i] = nullptr;
  }
  OxkVariant* slots = reinterpret_cast<OxkVariant*>(**array + 8);
  for (size_t i = 0; i < n; ++i) {
    setU32(&slots[i], kIdName, items[i].id, status, 0, false);
    setU32(&slots[i], kFlagsName, items[i].f, status, 0, false);
    setU32(&slots[i], kLevelName, items[i].l, status, 0, false);
    setU32(&slots[i], kUseName, items[i].u, status, 0, false);
    if (!items[i].label.empty()) {
      tStatus2 converting;
      setString(&slots[i], kNameName, items[i].label, converting, 0, false);
    }
  }
  *reinterpret_cast<int32_t*>(**array) = int32_t(n);
}

}  // namespace

void GetRtClickMenuItems(uint32_t applicationReference, uint32_t, const char16_t* controlType, OxkVariant* control,
                         const char16_t* text, int32_t flags, UHandle* items, tStatus2& status) {
  if (status.isFatal()) return;
  std::string type;
  std::vector<tMenuItem> menu;
  if (!allocationSucceeded([&] {
        for (char16_t c : wideView(controlType)) type.push_back(char(c & 0xFF));
        menu.reserve(8);
      }))
    return raise(status, kErrorOutOfMemory, kMenuNarrowTypeLine);
  if (!allocationSucceeded([&] {
        const uint32_t e = noSingleObject(wideView(text)) ? 1 : 0;
        tCaseInsensitiveWString url;
        hostContextURL(applicationReference, control, url, status);
        const uint32_t r = url.empty() ? 1 : 0;
        if (status.isNotFatal()) buildMenu(type, flags, e, r, menu, status);
      })) {
    raise(status, kErrorOutOfMemory, kMenuVectorLine);
    menu.clear();
  }
  writeMenuItems(menu, items, status);
}

}  // namespace nQZOXKAI100

QZOXKAI_API int32_t GetIOControlRtClickMenuItems(uint32_t applicationReference, uint32_t unused,
                                                 ConstPStr controlType, OxkVariant* control, LStrHandle* text,
                                                 int32_t flags, UHandle* items) {
  tStatus2 status;
  std::u16string type;
  tCaseInsensitiveWString current;
  if (widenPascal(controlType, type, status, kMenuTypeLine)) hostText(text, current, status, kMenuTextLine);
  if (status.isFatal()) return status.getCode();
  GetRtClickMenuItems(applicationReference, unused, type.c_str(), control, current.c_str(), flags, items, status);
  return status.getCode();
}

// --- Menu handling ---

namespace nQZOXKAI100 {
namespace {

// The assistant's template folder: its directory, the support files, then
// "briskVIs", the host version for hosts before 22, and ".llb\".
constexpr size_t kVersionTextRoom = 16;  // beyond a short string's own room, so each is a block of its own

bool templateFolder(std::string& folder, tStatus2& status) {
  tCharItemAdder directory;
  nQZDPAI100::getQZAssistantDirectoryName(directory, status);
  // The version's two texts, made before they are read, each at its line.
  std::string major, minor;
  if (!allocationSucceeded([&] { major.reserve(kVersionTextRoom); }))
    return raise(status, kErrorOutOfMemory, kVersionTextLine), false;
  if (!allocationSucceeded([&] { minor.reserve(kVersionTextRoom); }))
    return raise(status, kErrorOutOfMemory, kVersionMinorLine), false;
  {
    tStatusBridge bridge(status);
    getHostVersionParts(major, minor, bridge);
  }
  if (status.isFatal()) return false;
  if (!allocationSucceeded([&] {
        folder = directory.text() + "Assistants\\Vyr Assistant\\common\\supportFiles\\briskVIs";
        if (std::atoi(major.c_str()) < 22) folder += (major.empty() && minor.empty()) ? "80" : major + minor;
        folder += ".llb\\";
      }))
    return raise(status, kErrorOutOfMemory, kFolderLine), false;
  return true;
}

// The host the assistant targets for a store.
void assistantTarget(const tCaseInsensitiveWString& url, tCaseInsensitiveWString& host, tStatus2& status) {
  if (status.isFatal()) return;
  nQZMS100::iStorageSession* session = nQZDPAI100::getSession(url.str(), status);
  tWCharItemAdder adder;
  if (status.isNotFatal()) nQZDPAI100::getTargetHostnameForAssistantInSession(session, adder, status);
  if (status.isNotFatal() && !allocationSucceeded([&] { host = adder.text(); }))
    raise(status, kErrorOutOfMemory, kAssistantHostLine);
  if (session) {
    tStatus2 releasing;
    nQZDPAI100::releaseSession(session, releasing);
  }
}

const tMenuActionRow* actionOf(int32_t id) {
  for (const tMenuActionRow& row : kMenuActionRows)
    if (int64_t(row.id) == id) return &row;
  return nullptr;
}

// Copies a status into the main one: an error replaces a warning, a warning
// only a success.
void merge(const tStatus2& from, tStatus2& into) {
  if (from.getCode() == 0 || into.isFatal()) return;
  if (from.isFatal() || into.getCode() == 0) into = from;
}

}  // namespace

uint32_t HandleIOCtrlMenuItem(uint32_t applicationReference, uint32_t callerReference, const char16_t*,
                              OxkVariant* control, const char16_t*, int32_t itemId, int32_t, tStatus2& status) {
  if (status.isFatal()) return 1;
  tVICallMgr* manager = getThreadVICallMgr(status);
  if (status.isFatal() || !manager) return 1;
  std::string folder;
  tCaseInsensitiveWString url;
  if (!allocationSucceeded([&] {
        if (templateFolder(folder, status)) hostContextURL(applicationReference, control, url, status);
      }))
    raise(status, kErrorOutOfMemory, kVersionTextLine);
  const tMenuActionRow* action = actionOf(itemId);
  if (action && action->url == kMenuUrlHost) return 0;
  if (!action || status.isFatal()) return 1;
  if (action->url == kMenuUrlAssistant && !allocationSucceeded([&] {
        tCaseInsensitiveWString host;
        assistantTarget(url, host, status);
        url = host;
      }))
    raise(status, kErrorOutOfMemory, kAssistantHostLine);
  if (status.isFatal()) return 1;

  // The editor's user edits stay blocked while the template runs.
  tStatus2 blocking = status;
  std::string blockerPath, templatePath;
  if (!allocationSucceeded([&] {
        blockerPath = folder + "BlockAllowUserEdits.vit";
        templatePath = folder + action->templateName;
      }))
    return raise(status, kErrorOutOfMemory, kFolderLine), 1;
  tVICall* blocker = manager->newVICall(blockerPath.c_str(), blocking, nullptr);
  if (blocker && blocking.isNotFatal()) {
    blocker->setI32(kCallerControl, callerReference, blocking);
    blocker->setBoolean(kTextControl, 1, blocking);
    blocker->run(blocking, kRunOption);
  }
  merge(blocking, status);
  if (status.isNotFatal()) {
    tVICall* call = manager->newVICall(templatePath.c_str(), status, nullptr);
    if (call && status.isNotFatal()) {
      call->setI32(kCallerControl, callerReference, status);
      call->setWideString(kTextControl, url.c_str(), status, 0);
      call->run(status, kRunOption);
    }
    manager->deleteVICall(call);
  }
  if (blocker && blocking.isNotFatal()) {
    blocker->setBoolean(kTextControl, 0, blocking);
    blocker->run(blocking, kRunOption);
  }
  manager->deleteVICall(blocker);
  return 1;
}

}  // namespace nQZOXKAI100

QZOXKAI_API uint32_t HandleIOControlMenuItem(uint32_t applicationReference, uint32_t callerReference,
                                             ConstPStr controlType, OxkVariant* control, LStrHandle* text,
                                             int32_t itemId, int32_t unused) {
  tStatus2 status;
  std::u16string type;
  tCaseInsensitiveWString current;
  if (widenPascal(controlType, type, status, kHandlerTypeLine)) hostText(text, current, status, kHandlerTextLine);
  if (status.isFatal()) return 1;
  uint32_t result = 1;
  if (!allocationSucceeded([&] {
        result = HandleIOCtrlMenuItem(applicationReference, callerReference, type.c_str(), control, current.c_str(),
                                      itemId, unused, status);
      }))
    return 1;
  return result;
}

QZOXKAI_API uint32_t GetInfo(uint32_t applicationReference, void*, void*, void*, int32_t selector) {
  constexpr uint32_t kLocal = 0, kOtherSelector = 4, kNotLocal = 5;
  if (selector != 1) return kOtherSelector;
  LStrHandle target = nullptr;
  if (TargetURL(applicationReference, &target) < 0) return kNotLocal;
  tStatus2 status;
  tCaseInsensitiveWString url;
  if (makeWorkingString(url, kSource, kGetInfoUrlLine, status)) hostStringToWideString(target, url, status);
  disposeHostString(target);
  if (status.isFatal()) return kNotLocal;
  tStatusBridge bridge(status);
  return isLocalHost(std::u16string_view(url.str()), bridge) && bridge.record().isNotFatal() ? kLocal : kNotLocal;
}

QZOXKAI_API int32_t VyrGetTargetHostnameForAssistant(LStrHandle* storageURL, LStrHandle* hostName,
                                                     LStrHandle* errorText) {
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tCaseInsensitiveWString url, host;
    hostText(storageURL, url, status, kAssistantUrlLine);
    assistantTarget(url, host, status);
    if (status.isNotFatal() && hostName) {
      tStatusBridge bridge(status);
      convertWideStringToHostString(host.str(), *hostName, bridge);
    }
  });
}
