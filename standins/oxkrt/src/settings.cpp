// Application settings and target URLs, per application reference. Reference 0
// (the application itself) is always known; tests make others known by
// configuring them.
#include <map>
#include <mutex>
#include <optional>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

namespace {

constexpr const char kDefaultURL[] = "localhost";

struct tTarget {
  std::map<std::string, std::string, std::less<>> settings;
  std::map<std::string, MgErr, std::less<>> results;
  std::optional<std::string> url;
};

struct tSettings {
  std::mutex lock;
  std::map<TargetAppRef, tTarget> targets;
};

tSettings& settings() {
  static tSettings* s = new tSettings;
  return *s;
}

// The target of a reference; null when it is not known.
const tTarget* findLocked(tSettings& s, TargetAppRef target) {
  static const tTarget kEmpty;
  auto it = s.targets.find(target);
  if (it != s.targets.end()) return &it->second;
  return target == 0 ? &kEmpty : nullptr;
}

}  // namespace

namespace nOXKRT {

void resetSettings() { nOXKRT::underLock(settings(), [&](tSettings& s) { s.targets.clear(); }); }

}  // namespace nOXKRT

extern "C" {

// A string setting ("LStr") of the application in the caller's host string
// (made when null): 20 when the application has no such setting, 1424 for an
// unknown application reference.
MgErr TargetAppGetConfigSettings(TargetAppRef target, uint32_t typeCode, ConstPStr key, LStrHandle* value) {
  return nOXKRT::hostCall(kHostOutOfMemory, [&]() -> MgErr {
    if (!value || !key || typeCode != kHostTypeCodeLStr) return kHostArgumentError;
    std::string bytes;
    {
      tSettings& s = settings();
      std::lock_guard guard(s.lock);
      const tTarget* t = findLocked(s, target);
      if (!t) return kHostNoSuchTarget;
      std::string_view name = nOXKRT::pascalStringBytes(key);
      auto forced = t->results.find(name);
      if (forced != t->results.end() && forced->second != kHostNoError) return forced->second;
      auto it = t->settings.find(name);
      if (it == t->settings.end()) return kHostNotFound;
      bytes = it->second;
    }
    return nOXKRT::storeHostString(value, bytes);
  });
}

// The URL of the application's target in the caller's host string (made when
// null); an unknown application reference gives -1424.
MgErr TargetURL(TargetAppRef target, LStrHandle* url) {
  return nOXKRT::hostCall(kHostOutOfMemory, [&]() -> MgErr {
    if (!url) return kHostArgumentError;
    std::string bytes;
    {
      tSettings& s = settings();
      std::lock_guard guard(s.lock);
      const tTarget* t = findLocked(s, target);
      if (!t) return -kHostNoSuchTarget;
      bytes = t->url.value_or(kDefaultURL);
    }
    return nOXKRT::storeHostString(url, bytes);
  });
}

}  // extern "C"

namespace oxkrtTesting {

void setConfigSetting(TargetAppRef target, const std::string& key, const std::string& value) {
  nOXKRT::underLock(settings(), [&](tSettings& s) { s.targets[target].settings[key] = value; });
}

void removeConfigSetting(TargetAppRef target, const std::string& key) {
  tSettings& s = settings();
  std::lock_guard guard(s.lock);
  auto it = s.targets.find(target);
  if (it != s.targets.end()) it->second.settings.erase(key);
}

void setConfigSettingResult(TargetAppRef target, const std::string& key, MgErr result) {
  nOXKRT::underLock(settings(), [&](tSettings& s) { s.targets[target].results[key] = result; });
}

void setTargetURL(TargetAppRef target, const std::string& url) {
  nOXKRT::underLock(settings(), [&](tSettings& s) { s.targets[target].url = url; });
}

}  // namespace oxkrtTesting
