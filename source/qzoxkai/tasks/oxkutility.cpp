#include "source/qzoxkai/tasks/oxkutility.h"

#include <map>
#include <mutex>

#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/channelStrings.h>

#include "hostFunctions.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/text/oxkstatusDescription.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = "oxkutility";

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
  char bytes[8];
  LStr* pointer;
  LStrHandle handle() { return &pointer; }
};
// Each points at itself from the start, so that flushes on many threads only read it.
tStaticHostString gClassName{5, "QZVYR", reinterpret_cast<LStr*>(&gClassName)};
tStaticHostString gTypeName{4, "Task", reinterpret_cast<LStr*>(&gTypeName)};

LStrHandle staticHandle(tStaticHostString& s) { return s.handle(); }

void raise(tStatusRecord& status, int32_t code, uint32_t line) {
  setStatusRecordCode(status, code, kComponent, kSource, line);
}

// A setting's text: the host's handle is copied, given back, and the copy's
// bytes (less one trailing NUL) read in the system code page.
MgErr readSetting(uint32_t applicationReference, const uint8_t* key, tCaseInsensitiveWString& text,
                  tStatusRecord& status) {
  LStrHandle value = nullptr;
  MgErr result = TargetAppGetConfigSettings(applicationReference, kHostTypeCodeLStr, key, &value);
  LStrHandle copy = nullptr;
  if (value && *value && (*value)->cnt >= 0) {
    copy = reinterpret_cast<LStrHandle>(DSNewHandle(size_t((*value)->cnt) + 4));
    if (copy) {
      (*copy)->cnt = (*value)->cnt;
      MoveBlock((*value)->str, (*copy)->str, size_t((*value)->cnt));
    }
  }
  if (value) DSDisposeHandle(reinterpret_cast<UHandle>(value));
  if (result == 0) convertHostStringToWideString(copy, text, status);
  if (copy) DSDisposeHandle(reinterpret_cast<UHandle>(copy));
  return result;
}

bool isAbsolutePath(const std::u16string& path) {
  return (path.size() >= 2 && path[1] == u':') || (!path.empty() && path[0] == u'\\');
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
  // Relative or empty: it follows the host application's path. When that
  // path cannot be had, the setting's text is kept as it is.
  store.location = setting.str();
  Path path = FNotAPath(nullptr);
  if (path && FAppPath(path) == 0) {
    LStrHandle pathText = nullptr;
    if (FPathToDSString(path, &pathText) == 0) {
      tCaseInsensitiveWString applicationPath;
      convertHostStringToWideString(pathText, applicationPath, status);
      store.location = std::u16string(kIniStoragePrefix) + applicationPath.str() + u"\\" + setting.str();
    }
    if (pathText) DSDisposeHandle(reinterpret_cast<UHandle>(pathText));
  }
  if (path) FDestroyPath(&path);
  return store;
}

}  // namespace

bool getApplicationStorageURL(uint32_t applicationReference, tCaseInsensitiveWString& location,
                              tStatusRecord& status) {
  std::lock_guard<std::mutex> guard(gApplicationStoresMutex);
  try {
    if (!gApplicationStores) gApplicationStores = new std::map<uint32_t, tApplicationStore>;
    auto found = gApplicationStores->find(applicationReference);
    if (found == gApplicationStores->end()) {
      tApplicationStore store = computeApplicationStore(applicationReference, status);
      if (status.isFatal()) return false;  // not remembered: the next call asks again
      found = gApplicationStores->emplace(applicationReference, std::move(store)).first;
    }
    location.str() = found->second.location;
    return found->second.settingResult == 0;
  } catch (const std::bad_alloc&) {
    raise(status, kErrorOutOfMemory, __LINE__);
    return false;
  }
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
  raise(status, kErrorItemNotSupported, __LINE__);
  return false;
}

void getTargetAppRefFromVariant(OxkVariant variant, uint32_t* applicationReference, tStatusRecord& status) {
  if (status.isFatal() || !variant || !applicationReference) return;
  uint32_t value = 0;
  const MgErr result = OxkVariantPStrGetUI32Attr(&variant, kTargetAppRefName, &value);
  if (result == 0)
    *applicationReference = value;
  else if (result != kAttributeAbsent)
    raise(status, result, __LINE__);  // a positive host code is a warning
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
    raise(status, kErrorHostEventsNotSupported, __LINE__);
    return;
  }
  flush(const_cast<void*>(task), 21, staticHandle(gClassName), staticHandle(gTypeName));
}

void flushPendingEventsWithStatus(const void* task, nQZMDBG100::tStatus2& status) {
  tStatusBridge bridge(status);
  flushPendingHostEvents(task, bridge);
}

bool hostSupportsEvents() {
  return findHostFunctionByName(kUDRegisterSesnKindName) && findHostFunctionByName(kOMFlushPendingEventsName);
}

}  // namespace nQZOXKAI100

extern "C" {

QZOXKAI_API int32_t VyrGetProjectURLFromOXK(uint32_t* applicationReference, LStrHandle* location) {
  using namespace nQZOXKAI100;
  tStatusRecord status;
  tCaseInsensitiveWString url;
  getStorageURLForHostContext(applicationReference, nullptr, url, status);
  if (status.isNotFatal()) {
    if (!location)
      setStatusRecordCode(status, kErrorNullOutput, kComponent, "oxkutility", __LINE__);
    else
      convertWideStringToHostString(url.str(), *location, status);
  }
  return status.code;
}

QZOXKAI_API uint32_t areEventsSupported(void) { return nQZOXKAI100::hostSupportsEvents() ? 1 : 0; }

}  // extern "C"
