#include "source/qzoxkai/tasks/oxkutility.h"

#include <algorithm>
#include <map>
#include <new>
#include <mutex>

#include <qzoxkai_nr_mbcs.h>
#include <qzmhwcf/deviceConfiguration.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/generatedAccessorsApi.h>
#include <qzvyx/nameControls.h>
#include <qzvyx/polynomials.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/tConfigSessionManager.h>

#include "hostFunctions.h"
#include "hostbinding/hostArrays.h"
#include "hostbinding/hostBinding.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "utilities/parse.h"
#include "source/qzoxkai/text/oxkstatusDescription.h"
#include "utilities/allocationOutcome.h"
#include "utilities/atScopeEnd.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = nStatusSource::kUtility;

// Length-prefixed setting keys and the variant attribute name.
constexpr uint8_t kApplicationStorageKey[] = "\x1fQZ-Vyrex.ApplicationStorageFile";
constexpr uint8_t kOfflineStorageKey[] = "\x17QZ-Vyrex.OfflineStorage";
constexpr uint8_t kTargetAppRefName[] = "\x0ctargetAppRef";
static_assert(sizeof kApplicationStorageKey == 33 && sizeof kOfflineStorageKey == 25 &&
              sizeof kTargetAppRefName == 14);

constexpr MgErr kSettingAbsent = 20;
constexpr MgErr kUnknownApplication = 1424;
constexpr MgErr kAttributeAbsent = 90;

// Host strings kept in static storage and passed as handles.
struct tStaticHostString {
  int32_t count;
  char bytes[12];
  LStr* pointer;
  LStrHandle handle() { return &pointer; }
};
// Each points at itself from the start, so that flushes and posts on many threads only read it.
tStaticHostString gClassName{5, "QZVYR", reinterpret_cast<LStr*>(&gClassName)};
tStaticHostString gTypeName{4, "Task", reinterpret_cast<LStr*>(&gTypeName)};
tStaticHostString gTypeLibrary{9, "Types.udr", reinterpret_cast<LStr*>(&gTypeLibrary)};

LStrHandle staticHandle(tStaticHostString& s) { return s.handle(); }

void raise(tStatusRecord& status, int32_t code, uint32_t line) {
  setStatusRecordCode(status, code, kComponent, kSource, line);
}

// A setting's text: the host's handle is copied, given back, and the copy's
// bytes (less one trailing NUL) read in the system code page. A setting the
// host is out of memory for, or a copy that cannot be made, is
// kErrorOutOfMemory, not an absent or empty setting: the store a setting
// names is remembered for the process.
MgErr readSetting(uint32_t applicationReference, const uint8_t* key, tCaseInsensitiveWString& text,
                  tStatusRecord& status) {
  LStrHandle value = nullptr;
  MgErr result = TargetAppGetConfigSettings(applicationReference, kHostTypeCodeLStr, key, &value);
  if (result == kHostOutOfMemory) raise(status, kErrorOutOfMemory, QZ_OWN_LINE);
  LStrHandle copy = nullptr;
  const tAtScopeEnd disposeCopy([&] {
    if (copy) DSDisposeHandle(reinterpret_cast<UHandle>(copy));
  });
  if (value && *value && (*value)->cnt >= 0) {
    copy = reinterpret_cast<LStrHandle>(DSNewHandle(size_t((*value)->cnt) + 4));
    if (copy) {
      (*copy)->cnt = (*value)->cnt;
      MoveBlock((*value)->str, (*copy)->str, size_t((*value)->cnt));
    } else if (result == 0) {
      raise(status, kErrorOutOfMemory, QZ_OWN_LINE);
    }
  }
  if (value) DSDisposeHandle(reinterpret_cast<UHandle>(value));
  if (result == 0) convertHostStringToWideString(copy, text, status);
  return result;
}

// A drive ("D:..."), or a path from the root in either separator ("\\...",
// "/..."): a Linux path is as absolute as a Windows one.
bool isAbsolutePath(const std::u16string& path) {
  return (path.size() >= 2 && path[1] == u':') || (!path.empty() && (path[0] == u'\\' || path[0] == u'/'));
}

// The application store, read once per application reference. The lock is
// held across the host calls, so that two first calls for one reference do
// not both ask.
struct tApplicationStore {
  MgErr settingResult = 0;
  std::u16string location;
};
std::mutex gApplicationStoresMutex;
std::map<uint32_t, tApplicationStore>* gApplicationStores = nullptr;  // made on first use, kept

tApplicationStore computeApplicationStore(uint32_t applicationReference, tStatusRecord& status) {
  tApplicationStore store;
  tCaseInsensitiveWString setting;
  store.settingResult = readSetting(applicationReference, kApplicationStorageKey, setting, status);
  if (store.settingResult != 0) return store;
  if (isAbsolutePath(setting.str())) {
    store.location = std::u16string(kIniStoragePrefix) + setting.str();
    return store;
  }
  // Relative or empty: it follows the host application's path. When the host
  // has no such path, the setting's text is kept as it is; when it is out of
  // memory for it, the store is not known yet (kErrorOutOfMemory).
  store.location = setting.str();
  Path path = FNotAPath(nullptr);
  const tAtScopeEnd destroyPath([&] {
    if (path) FDestroyPath(&path);
  });
  const MgErr found = path ? FAppPath(path) : kHostOutOfMemory;
  if (found == 0) {
    LStrHandle pathText = nullptr;
    const tAtScopeEnd disposeText([&] {
      if (pathText) DSDisposeHandle(reinterpret_cast<UHandle>(pathText));
    });
    const MgErr written = FPathToDSString(path, &pathText);
    if (written == 0) {
      tCaseInsensitiveWString applicationPath;
      convertHostStringToWideString(pathText, applicationPath, status);
      store.location = std::u16string(kIniStoragePrefix) + applicationPath.str() + u"\\" + setting.str();
    } else if (written == kHostOutOfMemory) {
      raise(status, kErrorOutOfMemory, QZ_OWN_LINE);
    }
  } else if (found == kHostOutOfMemory) {
    raise(status, kErrorOutOfMemory, QZ_OWN_LINE);
  }
  return store;
}

}  // namespace

bool getApplicationStorageURL(uint32_t applicationReference, tCaseInsensitiveWString& location,
                              tStatusRecord& status) {
  std::lock_guard<std::mutex> guard(gApplicationStoresMutex);
  if (!gApplicationStores) gApplicationStores = new std::map<uint32_t, tApplicationStore>;
  auto found = gApplicationStores->find(applicationReference);
  if (found == gApplicationStores->end()) {
    tApplicationStore store = computeApplicationStore(applicationReference, status);
    if (status.isFatal()) return false;  // not remembered: the next call asks again
    found = gApplicationStores->emplace(applicationReference, std::move(store)).first;
  }
  location.str() = found->second.location;
  return found->second.settingResult == 0;
}

bool getOfflineStorageURL(uint32_t applicationReference, tCaseInsensitiveWString& location,
                          tStatusRecord& status) {
  tCaseInsensitiveWString text;
  const MgErr result = readSetting(applicationReference, kOfflineStorageKey, text, status);
  if (result == 0) {
    location = std::move(text);
    return true;
  }
  if (result == kSettingAbsent || (result == kUnknownApplication && applicationReference == 0)) {
    location.str().clear();
    return false;
  }
  raise(status, kErrorItemNotSupported, QZ_OWN_LINE);
  return false;
}

void getTargetAppRefFromVariant(OxkVariant variant, uint32_t* applicationReference, tStatusRecord& status) {
  if (status.isFatal() || !variant || !applicationReference) return;
  uint32_t value = 0;
  const MgErr result = OxkVariantPStrGetUI32Attr(&variant, kTargetAppRefName, &value);
  if (result == 0)
    *applicationReference = value;
  else if (result != kAttributeAbsent)
    raise(status, result, QZ_OWN_LINE);  // a positive host code is a warning
}

void getStorageURLForHostContext(uint32_t* applicationReference, OxkVariant variant,
                                 tCaseInsensitiveWString& location, tStatusRecord& status) {
  if (status.isFatal()) return;
  if (applicationReference && variant) getTargetAppRefFromVariant(variant, applicationReference, status);
  if (status.isFatal()) return;
  const uint32_t reference = applicationReference ? *applicationReference : 0;
  if (getApplicationStorageURL(reference, location, status)) return;
  if (status.isFatal()) return;
  if (getOfflineStorageURL(reference, location, status)) return;
  if (status.isNotFatal()) location.str().clear();
}

void getTargetStorageURLWithStatus(uint32_t* applicationReference, OxkVariant variant,
                                   tCaseInsensitiveWString& location, nQZMDBG100::tStatus2& status) {
  tStatusBridge bridge(status);
  getStorageURLForHostContext(applicationReference, variant, location, bridge);
}

namespace {

constexpr const char* kScaleSource = nStatusSource::kCreateScale;
constexpr const char* kSplitSource = nStatusSource::kSplitName;

bool holdsMarker(const std::u16string& text, std::u16string_view marker, size_t& at) {
  const int64_t found = findCaseInsensitiveW(text.data(), text.size(), 0, marker.data(), marker.size());
  if (found < 0) return false;
  at = static_cast<size_t>(found);
  return true;
}

}  // namespace

bool holdsQualifiedMarker(const tCaseInsensitiveWString& name) {
  size_t at = 0;
  return holdsMarker(name.str(), kQualifiedMarker, at);
}

void qualifyNameWithSession(const void* session, tCaseInsensitiveWString& name, nQZMDBG100::tStatus2& status,
                            const char* source, uint32_t line, uint32_t sessionLine) {
  nQZMDBG100::tWideString sessionText;
  if (sessionLine && !makeWorkingString(sessionText, source, sessionLine, status)) return;
  if (holdsQualifiedMarker(name)) return;
  if (nQZMSAI100::tConfigSessionManager* manager = nQZMSAI100::tConfigSessionManager::getInstance(status))
    manager->getURLForSession(session, sessionText, status);
  if (sessionText.empty()) return;
  if (!allocationSucceeded([&] { name.str() += sessionText; }) && status.isNotFatal())
    status.setCode(kErrorOutOfMemory, kComponent, source, line);
}

void appendAppRefURL(uint32_t* applicationReference, tCaseInsensitiveWString& name, nQZMDBG100::tStatus2& status) {
  tCaseInsensitiveWString location;
  if (!allocationSucceeded([&] { location.str().reserve(8); })) {
    if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kScaleSource, 35);
    return;
  }
  getTargetStorageURLWithStatus(applicationReference, nullptr, location, status);
  if (status.isFatal()) return;
  if (!allocationSucceeded([&] {
        std::u16string qualified = name.str();
        qualified += kUrlMarker;
        qualified += location.str();
        name.str() = std::move(qualified);
      }))
    status.setCode(kErrorOutOfMemory, kComponent, kScaleSource, 42);
}

void splitQualifiedName(const tCaseInsensitiveWString& qualified, tCaseInsensitiveWString& tail,
                        tCaseInsensitiveWString& plain, nQZMDBG100::tStatus2& status) {
  const std::u16string& text = qualified.str();
  size_t at = 0;
  size_t markerLength = 0;
  if (holdsMarker(text, kUrlMarker, at))
    markerLength = std::char_traits<char16_t>::length(kUrlMarker);
  else if (holdsMarker(text, kHostnameMarker, at))
    markerLength = std::char_traits<char16_t>::length(kHostnameMarker);
  // Both copied out of the input before either is stored, so that an output
  // may be `qualified` itself; the tail's failure is raised first.
  std::u16string after, before;
  if (!allocationSucceeded([&] { after = markerLength ? text.substr(at + markerLength) : std::u16string(); })) {
    if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kSplitSource, 146);
    return;
  }
  if (!allocationSucceeded([&] { before = markerLength ? text.substr(0, at) : text; })) {
    if (status.isNotFatal()) status.setCode(kErrorOutOfMemory, kComponent, kSplitSource, 150);
    return;
  }
  tail.str() = std::move(after);
  plain.str() = std::move(before);
}

// The host's name, white space filtered by the framework or trimmed, then
// qualified with the session. With `lines` the session's text and the
// name's are made first, at their lines of `source`, and the qualified
// name's failure is raised at its own.
static void readQualifiedName(void* session, LStrHandle* name, tCaseInsensitiveWString& qualified, bool trimmed,
                              const tQualifyLines* lines, const char* source, tStatus2& status) {
  if (status.isFatal()) return;
  if (lines && !makeWorkingString(qualified, source, lines->name, status)) return;
  hostStringToWideString(name ? *name : nullptr, qualified, status);
  if (trimmed)
    trimWideStringWithStatus(qualified, status);
  else
    nQZMSAI100::filterWhiteSpaceW(qualified.str(), status);
  if (status.isFatal()) return;
  if (lines)
    qualifyNameWithSession(session, qualified, status, source, lines->combined, lines->session);
  else
    qualifyNameWithSession(session, qualified, status, kSource, QZ_OWN_LINE);
}

// Declared with the frame's object kinds, which read every session name through them.
void readSessionQualifiedName(void* session, LStrHandle* name, tCaseInsensitiveWString& qualified,
                              tStatus2& status) {
  readQualifiedName(session, name, qualified, false, nullptr, kSource, status);
}
void readSessionQualifiedName(void* session, LStrHandle* name, tCaseInsensitiveWString& qualified,
                              const tQualifyLines& lines, const char* source, tStatus2& status) {
  readQualifiedName(session, name, qualified, false, &lines, source, status);
}
void readTrimmedSessionQualifiedName(void* session, LStrHandle* name, tCaseInsensitiveWString& qualified,
                                     tStatus2& status) {
  readQualifiedName(session, name, qualified, true, nullptr, kSource, status);
}

void hostStringToSingleTerminalW(uint32_t attributeID, LStrHandle terminal, std::u16string& out,
                                 nQZMDBG100::tStatus2& status) {
  if (status.isFatal()) return;
  tCaseInsensitiveWString text;
  hostStringToWideString(terminal, text, status);
  nQZMSAI100::filterWhiteSpaceW(text.str(), status);
  trimWideStringWithStatus(text, status);
  if (status.isFatal()) return;
  out = std::move(text.str());
  checkSingleTerminal(out, attributeID, kSource, 1265, status);
}

void flushPendingHostEvents(const void* task, tStatusRecord& status) {
  if (status.isFatal()) return;
  auto flush = reinterpret_cast<tOMFlushPendingEventsFn>(findHostFunctionByName(kOMFlushPendingEventsName));
  if (!flush) {
    raise(status, kErrorHostEventsNotSupported, QZ_OWN_LINE);
    return;
  }
  flush(const_cast<void*>(task), 21, staticHandle(gClassName), staticHandle(gTypeName));
}

void flushPendingEventsWithStatus(const void* task, nQZMDBG100::tStatus2& status) {
  tStatusBridge bridge(status);
  flushPendingHostEvents(task, bridge);
}

LStrHandle taskClassNameHandle() { return staticHandle(gClassName); }
LStrHandle taskTypeNameHandle() { return staticHandle(gTypeName); }
LStrHandle taskTypeLibraryHandle() { return staticHandle(gTypeLibrary); }

bool hostSupportsEvents() {
  return findHostFunctionByName(kUDRegisterSesnKindName) && findHostFunctionByName(kOMFlushPendingEventsName);
}

namespace {

// The text the host's "gOXKRTVersion" points to; false (the text empty) for
// a host without the export.
bool readHostVersionText(std::string& text) {
  text.clear();
  HMODULE host = findHostModule();
  FARPROC symbol = host ? GetProcAddress(host, "gOXKRTVersion") : nullptr;
  if (!symbol) return false;
  const char* version = *reinterpret_cast<const char* const*>(reinterpret_cast<uintptr_t>(symbol));
  text = version ? version : "";
  return true;
}

}  // namespace

void getHostVersionParts(std::string& major, std::string& minor, tStatusRecord& record) {
  if (record.isFatal()) return;
  std::string text;
  if (!allocationSucceeded([&] { readHostVersionText(text); }))
    return void(QZ_RAISE_AT(record, kErrorOutOfMemory, nStatusLine::kUtilityVersionPartsCopy));
  const size_t point = text.find('.');
  if (point != std::string::npos) {
    major = text.substr(0, point);
    const std::string rest = text.substr(point + 1);
    minor = rest.substr(0, rest.find('.'));
  }
  if (major.empty() || minor.empty()) QZ_RAISE_AT(record, kErrorHostVersionUnavailable, nStatusLine::kUtilityVersionPartsMissing);
}

}  // namespace nQZOXKAI100

extern "C" {

QZOXKAI_API int32_t VyrGetProjectURLFromOXK(uint32_t* applicationReference, LStrHandle* location) {
  using namespace nQZOXKAI100;
  return runUntracedExport([&](tStatus2& status) {
    tStatusBridge bridge(status);
    tStatusRecord& record = bridge;
    tCaseInsensitiveWString url;
    getStorageURLForHostContext(applicationReference, nullptr, url, record);
    if (record.isFatal()) return;
    if (!location)
      setStatusRecordCode(record, kErrorNullOutput, kComponent, kSource, QZ_OWN_LINE);
    else
      convertWideStringToHostString(url.str(), *location, record);
  }, kSource);
}

QZOXKAI_API uint32_t areEventsSupported(void) { return nQZOXKAI100::hostSupportsEvents() ? 1 : 0; }

}  // extern "C"

// --- Channel strings and host utilities ---

namespace nQZOXKAI100 {

namespace {

using tNames = nQZPAL100::tVector<std::u16string>;

// The working string of an export (room for 8 characters) and its list, made
// first, so that a failure to make them is raised at the place given for it.
// False after an error.
bool madeWorkingString(std::u16string& text, tStatus2& status, const nStatusLine::tPlace& place) {
  if (allocationSucceeded([&] { text.reserve(8); })) return true;
  if (status.isNotFatal()) QZ_RAISE_AT(status, kErrorOutOfMemory, place);
  return false;
}
bool madeWorkingList(tNames& names, tStatus2& status, const nStatusLine::tPlace& place) {
  if (names.reserve(1)) return true;
  if (status.isNotFatal()) QZ_RAISE_AT(status, kErrorOutOfMemory, place);
  return false;
}

// The list exports with an error-text handle run on kListExportForm
// (traced, no task, the returns traced with the caller's handle as it is
// then, and the error text written only afterwards); those without one on
// kTasklessStatusOnlyForm (the returns are the status alone).

template <class Params, class Work, class Results>
int32_t runListExport(const char* tracedName, LStrHandle* errorText, Params&& params, Work&& work,
                      Results&& results) {
  tStatus2 outcome;
  const int32_t code = runFrame<kListExportForm>(
      {.tracedName = tracedName, .errorText = errorText ? *errorText : nullptr, .source = kSource,
       .errorTextName = "extendedErrorInfo"},
      kNoObject, params,
      [&](tStatus2& status) {
        runCatchingExceptions(status, kSource, work);
        outcome = status;
      },
      results);
  if (code < 0) {
    // A failure of the frame's own steps, outside the work, is the frame's
    // code: the text names that code.
    if (outcome.getCode() != code) {
      outcome.clear();
      outcome.setCode(code, kComponent, kSource, QZ_OWN_LINE);
    }
    reportStatusToHost(outcome, nullptr, nullptr, errorText);
  }
  return code;
}

template <class Rewrite>
int32_t rewriteInPlace(const char* tracedName, LStrHandle* channels, const nStatusLine::tPlace& stringPlace,
                       Rewrite rewrite) {
  return runFrame<kTasklessStatusOnlyForm>(
      {.tracedName = tracedName, .source = kSource}, kNoObject,
      [&](tTraceDescriptors& p) { p.text("channels", channels ? *channels : nullptr); },
      [&](tStatus2& status) {
        if (!channels) {
          QZ_SET_STATUS(status, kErrorNullOutput);
          return;
        }
        tCaseInsensitiveWString text;
        if (!madeWorkingString(text.str(), status, stringPlace)) return;
        rewrite(*channels, text, status);
        if (status.isNotFatal()) wideStringToHostString(text.str(), *channels, status);
      });
}

// The host string through UTF-16 and back into the destination.
void copyHostString(const LStrHandle& source, LStrHandle& destination, tStatus2& status,
                    const nStatusLine::tPlace& stringPlace) {
  tCaseInsensitiveWString text;
  if (!madeWorkingString(text.str(), status, stringPlace)) return;
  tStatusBridge bridge(status);
  tStatusRecord& record = bridge;
  convertHostStringToWideString(source, text, record);
  if (record.isNotFatal()) convertWideStringToHostString(text.str(), destination, record);
}

}  // namespace

}  // namespace nQZOXKAI100

extern "C" {

QZOXKAI_API int32_t VyrFlattenChannelString(LStrArrayHandle* channelsValue, LStrHandle* channels,
                                            LStrHandle* errorText) {
  using namespace nQZOXKAI100;
  return runListExport(
      "VyrFlattenChannelString", errorText,
      [&](tTraceDescriptors& p) {
        if (channelsValue) p.stringArray("channelsValue", reinterpret_cast<UHandle>(*channelsValue));
      },
      [&](tStatus2& status) {
        std::vector<tCaseInsensitiveWString> names;
        if (channelsValue)
          hostStringArrayToWideStrings(reinterpret_cast<tHostStringArrayHandle>(*channelsValue), names, status);
        tNames vector;
        for (const tCaseInsensitiveWString& name : names)
          if (!vector.push_back(name.str())) QZ_SET_STATUS(status, kErrorOutOfMemory);
        std::u16string text;
        if (!madeWorkingString(text, status, nStatusLine::kUtilityFlattenString)) return;
        nQZMSAI100::cpVectorToStringWc(vector, text, status);
        nQZMSAI100::combineChannelListUsingRangeSyntaxW(text, status);
        if (!channels)
          QZ_SET_STATUS(status, kErrorNullOutput);
        else
          wideStringToHostString(text, *channels, status);
      },
      [&](tTraceDescriptors& r) { r.text("channels", channels ? *channels : nullptr); });
}

QZOXKAI_API int32_t VyrUnflattenChannelString(LStrHandle channels, LStrArrayHandle* channelsValue,
                                              LStrHandle* errorText) {
  using namespace nQZOXKAI100;
  return runListExport(
      "VyrUnflattenChannelString", errorText, [&](tTraceDescriptors& p) { p.text("channels", channels); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString text;
        tNames names;
        if (!madeWorkingString(text.str(), status, nStatusLine::kUtilityUnflattenString) ||
            !madeWorkingList(names, status, nStatusLine::kUtilityUnflattenList))
          return;
        hostStringToWideString(channels, text, status);
        nQZMSAI100::parseStringToChannelListW(text.str(), names, status);
        if (!channelsValue) {
          QZ_SET_STATUS(status, kErrorNullOutput);
          return;
        }
        if (status.isFatal()) return;
        std::vector<tCaseInsensitiveWString> wide(names.begin(), names.end());
        tStatusBridge bridge(status);
        convertWideStringsToHostStringArray(wide, reinterpret_cast<tHostStringArrayHandle*>(channelsValue), bridge);
      },
      [&](tTraceDescriptors& r) {
        if (channelsValue) r.stringArray("channelsValue", reinterpret_cast<UHandle>(*channelsValue));
      });
}

QZOXKAI_API int32_t VyrExpandChannelVector(LStrHandle* channels) {
  using namespace nQZOXKAI100;
  // Joined without ranges (the framework's cpListToStringW writes them).
  return rewriteInPlace("VyrExpandChannelVector", channels, nStatusLine::kUtilityExpandString,
                        [](LStrHandle given, tCaseInsensitiveWString& text, tStatus2& status) {
                          tNames names;
                          if (!madeWorkingList(names, status, nStatusLine::kUtilityExpandList)) return;
                          hostStringToWideString(given, text, status);
                          nQZMSAI100::parseStringToChannelListW(text.str(), names, status);
                          text.clear();
                          nQZMSAI100::cpVectorToStringWc(names, text.str(), status);
                        });
}

QZOXKAI_API int32_t VyrCollapseChannelVector(LStrHandle* channels) {
  using namespace nQZOXKAI100;
  return rewriteInPlace("VyrCollapseChannelVector", channels, nStatusLine::kUtilityCollapseString,
                        [](LStrHandle given, tCaseInsensitiveWString& text, tStatus2& status) {
                          hostStringToWideString(given, text, status);
                          nQZMSAI100::combineChannelListUsingRangeSyntaxW(text.str(), status);
                        });
}

QZOXKAI_API int32_t VyrCopyStringToStringW(LStrHandle source, LStrHandle destination) {
  using namespace nQZOXKAI100;
  return runUntracedExport([&](tStatus2& status) {
    if (!destination) return void(QZ_SET_STATUS(status, kErrorNullHandle));
    copyHostString(source, destination, status, nStatusLine::kUtilityCopyString);
  }, kSource);
}

QZOXKAI_API int32_t VyrCopyStringToStringPtrW(LStrHandle* source, LStrHandle* destination) {
  using namespace nQZOXKAI100;
  return runUntracedExport([&](tStatus2& status) {
    if (!destination) return void(QZ_SET_STATUS(status, kErrorNullHandle));
    copyHostString(source ? *source : nullptr, *destination, status, nStatusLine::kUtilityCopyStringPointer);
  }, kSource);
}

QZOXKAI_API int32_t getOXKVersion(LStrHandle version) {
  using namespace nQZOXKAI100;
  return runUntracedExport([&](tStatus2& status) {
    if (!version) return void(QZ_SET_STATUS(status, kErrorNullHandle));
    std::string text;
    if (!allocationSucceeded([&] { text.reserve(8); }))
      return void(QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kUtilityVersionString));
    bool found = false;
    if (!allocationSucceeded([&] { found = readHostVersionText(text); }))
      return void(QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kUtilityVersionCopy));
    if (!found) return void(QZ_RAISE_AT(status, kErrorHostVersionUnavailable, nStatusLine::kUtilityVersionMissing));
    if (text.size() > kMaxHostCount) return void(QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertTextLength));
    if (setHostStringBytes(version, text.data(), int32_t(text.size())) != 0)
      QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertHandleSize);
  }, kSource);
}

QZOXKAI_API int32_t VyrCheckName(LStrHandle name, uint32_t kind, LStrHandle* errorText) {
  using namespace nQZOXKAI100;
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    tCaseInsensitiveWString text;
    if (!madeWorkingString(text.str(), status, nStatusLine::kUtilityCheckNameString)) return;
    hostStringToWideString(name, text, status);
    validateNameReportingPosition(text.str(), kind, status);
  });
}

QZOXKAI_API int32_t VyrCalculateReversePolyCoeff(UHandle forwardCoefficients, double minimumX, double maximumX,
                                                 int32_t points, int32_t reverseOrder, UHandle reverseCoefficients,
                                                 LStrHandle* errorText) {
  using namespace nQZOXKAI100;
  return runExport(nullptr, nullptr, errorText, tTraceNothing{}, [&](tStatus2& status) {
    if (!reverseCoefficients) {
      QZ_SET_STATUS(status, kErrorNullHandle);
      return;
    }
    std::vector<double> forward;
    hostF64ArrayToVector(forwardCoefficients, forward, status);  // a null handle: no coefficients
    if (status.isFatal()) return;
    // In 64 bits: the order INT_MAX asks for 2^31 coefficients, more than a host array holds.
    const int64_t n = reverseOrder == -1 ? int64_t(forward.size()) : reverseOrder >= 0 ? int64_t(reverseOrder) + 1 : 0;
    UHandle resized = reverseCoefficients;
    if (n > int64_t(kMaxHostCount) || NumericArrayResize(10, 1, &resized, size_t(n)) != 0 || !resized || !*resized) {
      QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kUtilityReverseCoefficients);
      return;
    }
    *reinterpret_cast<int32_t*>(*resized) = int32_t(n);
    double* reverse = reinterpret_cast<double*>(*resized + 8);
    nQZMSAI100::calculateReversePolyCoeff(forward.data(), uint32_t(forward.size()), minimumX, maximumX, points,
                                          reverseOrder, reverse, status);
  });
}

}  // extern "C"

// --- The store's lists ---
// Flat lists of what the driver knows, each one text of names joined by the
// framework: the saved tasks and global channels, the configured devices and
// their terminals, and the global channels with their devices. None takes a
// task lock or writes error text; each returns its status code, and the
// three traced ones trace their texts after writing them, then the code.

namespace nQZOXKAI100 {

namespace {

// The default store's session for one call, released at its end with a
// status of its own; what opening it reports joins the call's status by the
// set rule.
class tDefaultStoreSession {
 public:
  explicit tDefaultStoreSession(tStatus2& status) {
    if (status.isFatal()) return;
    tStatus2 opened;
    _session = nQZDPAI100::getSession(std::u16string(), opened);
    nQZMDBG100::mergeStatusInto(status, opened);
  }
  ~tDefaultStoreSession() {
    if (!_session) return;
    tStatus2 released;
    nQZDPAI100::releaseSession(_session, released);
  }
  tDefaultStoreSession(const tDefaultStoreSession&) = delete;
  tDefaultStoreSession& operator=(const tDefaultStoreSession&) = delete;
  nQZMS100::iStorageSession* get() const { return _session; }

 private:
  nQZMS100::iStorageSession* _session = nullptr;
};

// The configured devices of the session's hardware configuration, each by
// its name (none without a configuration).
void configuredDeviceNames(nQZMS100::iStorageSession* session, tNames& names, tStatus2& status) {
  if (status.isFatal()) return;
  const nQZMHWCF100::tHardwareConfiguration* configuration = nQZDPAI100::getMHWConfigPtrForSession(session, status);
  if (!configuration || status.isFatal()) return;
  const nQZMHWCF100::tDeviceConfiguration devices = configuration->getDeviceConfiguration();
  std::vector<nQZPAL100::tSSGUID> guids;
  devices.getConfiguredDevices(guids, status);
  std::u16string name;
  if (!madeWorkingString(name, status, nStatusLine::kUtilityDeviceInfosName)) return;
  for (const nQZPAL100::tSSGUID& guid : guids) {
    devices.getDeviceIdentifier(guid, name, status);
    if (status.isFatal()) return;
    if (!names.push_back(name)) return void(QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kUtilityDeviceInfosNames));
  }
}

// The names joined into the working text and written into the caller's
// string (kErrorNullOutput for a null pointer), without an error.
void writeJoinedNames(const tNames& names, std::u16string& text, LStrHandle* out, tStatus2& status) {
  nQZMSAI100::cpVectorToStringWc(names, text, status);
  if (status.isFatal()) return;
  if (!out) return void(QZ_SET_STATUS(status, kErrorNullOutput));
  wideStringToHostString(text, *out, status);
}

// A store list: no task, no error text; when traced, the texts after they
// are written and then the code.
template <class Params, class Work, class Results>
int32_t runStoreList(const char* tracedName, Params&& params, Work&& work, Results&& results) {
  return runFrame<kTasklessResultsForm>({.tracedName = tracedName, .source = kSource}, kNoObject, params, work,
                                        results);
}

// One list text: the working text made first, then the names `fetch(names,
// status)` gives, joined and written; traced under `label` (when the export
// is traced).
template <class Params, class Fetch>
int32_t runNameList(const char* tracedName, const char* label, LStrHandle* out, const nStatusLine::tPlace& textPlace,
                    Params&& params, Fetch&& fetch) {
  return runStoreList(
      tracedName, params,
      [&](tStatus2& status) {
        std::u16string text;
        if (!madeWorkingString(text, status, textPlace)) return;
        tNames names;
        fetch(names, status);
        writeJoinedNames(names, text, out, status);
      },
      [&](tTraceDescriptors& r) { r.text(label, out ? *out : nullptr); });
}

}  // namespace

}  // namespace nQZOXKAI100

extern "C" {

QZOXKAI_API int32_t VyrGetTaskNames(LStrHandle* taskNames) {
  using namespace nQZOXKAI100;
  return runNameList("VyrGetTaskNames", "taskNames", taskNames, nStatusLine::kUtilityTaskNamesText, tTraceNothing{},
                     [](tNames& names, tStatus2& status) { nQZMSAI100::get1267(names, status); });
}

QZOXKAI_API int32_t VyrGetChannelNames(LStrHandle* channelNames, uint32_t filter) {
  using namespace nQZOXKAI100;
  // The filter is traced and plays no other part.
  return runNameList(
      "VyrGetChannelNames", "channelNames", channelNames, nStatusLine::kUtilityChannelNamesText,
      [&](tTraceDescriptors& p) { p.scalar("filter", filter, kTraceU32); },
      [](tNames& names, tStatus2& status) { nQZMSAI100::get1265(names, status); });
}

QZOXKAI_API int32_t VyrGetDeviceInfos(LStrHandle* deviceNames) {
  using namespace nQZOXKAI100;
  return runNameList(nullptr, "deviceNames", deviceNames, nStatusLine::kUtilityDeviceInfosText, tTraceNothing{},
                     [](tNames& names, tStatus2& status) {
                       const tDefaultStoreSession session(status);
                       configuredDeviceNames(session.get(), names, status);
                     });
}

QZOXKAI_API int32_t VyrGetTerminalInfos(LStrHandle* terminalNames, LStrHandle* deviceNames) {
  using namespace nQZOXKAI100;
  // Every configured device's canonical terminals, each with its device at
  // the same place of the second text.
  return runStoreList(
      "VyrGetTerminalInfos", tTraceNothing{},
      [&](tStatus2& status) {
        const tDefaultStoreSession session(status);
        tNames devices;
        configuredDeviceNames(session.get(), devices, status);
        std::u16string terminalText, deviceText;
        if (!madeWorkingString(terminalText, status, nStatusLine::kUtilityTerminalInfosTerminals) ||
            !madeWorkingString(deviceText, status, nStatusLine::kUtilityTerminalInfosDevices))
          return;
        if (!terminalNames || !deviceNames) return void(QZ_SET_STATUS(status, kErrorNullOutput));
        tNames terminals, owners;
        for (const std::u16string& device : devices) {
          std::vector<std::u16string> own;
          nQZMSAI100::GetTerminals(device, std::u16string(), 0, 0, own, status);
          if (status.isFatal()) return;
          for (const std::u16string& terminal : own)
            if (!terminals.push_back(terminal) || !owners.push_back(device))
              return void(QZ_SET_STATUS(status, kErrorOutOfMemory));
        }
        writeJoinedNames(terminals, terminalText, terminalNames, status);
        writeJoinedNames(owners, deviceText, deviceNames, status);
      },
      [&](tTraceDescriptors& r) {
        r.text("terminalNames", terminalNames ? *terminalNames : nullptr);
        r.text("deviceNames", deviceNames ? *deviceNames : nullptr);
      });
}

QZOXKAI_API int32_t VyrGetChannelInfos(LStrHandle* channelNames, LStrHandle* deviceNames) {
  using namespace nQZOXKAI100;
  // The channels in case-insensitive order, each device staying beside its
  // channel (one entry per channel, a device used twice given twice).
  return runStoreList(nullptr, tTraceNothing{}, [&](tStatus2& status) {
    const tDefaultStoreSession session(status);
    if (status.isFatal()) return;
    std::vector<nQZMS100::tGlobalChannelEntry> entries;
    {
      const nQZMS100::tStorageSessionSpecReaderWithLock reader(session.get(), status);
      reader.appendAllGlobalChannels(entries, status);
    }
    tNames channels, devices;
    if (!madeWorkingList(channels, status, nStatusLine::kUtilityChannelInfosChannels) ||
        !madeWorkingList(devices, status, nStatusLine::kUtilityChannelInfosDevices) || status.isFatal())
      return;
    std::vector<std::pair<tCaseInsensitiveWString, std::u16string>> pairs;
    if (!allocationSucceeded([&] {
          for (const nQZMS100::tGlobalChannelEntry& entry : entries)
            pairs.emplace_back(entry.getNameRef(status), entry.getEndpointDeviceIdentifierRef(status));
        }))
      return void(QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kUtilityChannelInfosChannel));
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& pair : pairs) {
      if (!channels.push_back(pair.first.str()))
        return void(QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kUtilityChannelInfosChannel));
      if (!devices.push_back(pair.second))
        return void(QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kUtilityChannelInfosDevice));
    }
    std::u16string channelText, deviceText;
    if (!madeWorkingString(channelText, status, nStatusLine::kUtilityChannelInfosChannelText) ||
        !madeWorkingString(deviceText, status, nStatusLine::kUtilityChannelInfosDeviceText))
      return;
    if (!channelNames || !deviceNames) return void(QZ_SET_STATUS(status, kErrorNullOutput));
    writeJoinedNames(channels, channelText, channelNames, status);
    writeJoinedNames(devices, deviceText, deviceNames, status);
  }, tTraceNothing{});
}

}  // extern "C"
