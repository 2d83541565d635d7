// Library loading by locator. Only kernel transports exist: a module
// registers its library under a name when it loads, and
// "palktp://localhost/<name>" names it. Loads are counted per library; a
// library pointer coming back is checked against the registered ones.
#include <qzpal/library.h>

#include <qzstatus/statusCodes.h>

#include "qzpalu_testing.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace nQZPAL100 {

iKernelObject::~iKernelObject() = default;
iLib::~iLib() = default;

namespace {

constexpr const char kKernelTransportPrefix[] = "palktp://localhost/";

struct tTransport {
  iLib* library = nullptr;
  long references = 0;
};

struct tRegistry {
  std::mutex mutex;
  std::map<std::string, tTransport> byName;
};

tRegistry& registry() {
  static auto* r = new tRegistry;  // outlives every module that registers
  return *r;
}

void setStatus(int32_t* statusCode, int32_t code) {
  if (statusCode) *statusCode = code;
}

}  // namespace

void libRegisterKernelTransport(const char* name, iLib* library) {
  if (!name) return;
  tRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (library) {
    r.byName[name] = {library, 0};
  } else {
    r.byName.erase(name);
  }
}

}  // namespace nQZPAL100

using namespace nQZPAL100;

extern "C" {

iLib* libLoad(const tLibLoadParameters* parameters, int32_t* statusCode) {
  if (statusCode && *statusCode < 0) return nullptr;
  if (!parameters || parameters->version != 1 || !parameters->locator) {
    setStatus(statusCode, kErrorLibraryParametersInvalid);
    return nullptr;
  }
  const size_t prefix = sizeof kKernelTransportPrefix - 1;
  if (std::strncmp(parameters->locator, kKernelTransportPrefix, prefix) != 0) {
    setStatus(statusCode, kErrorLibraryLocatorUnknown);
    return nullptr;
  }
  tRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byName.find(parameters->locator + prefix);
  if (it == r.byName.end()) {
    setStatus(statusCode, kErrorLibraryLocatorUnknown);
    return nullptr;
  }
  ++it->second.references;
  return it->second.library;
}

void libUnload(iLib* library, int32_t* statusCode) {
  tRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& [name, transport] : r.byName) {
    if (transport.library == library && library && transport.references > 0) {
      --transport.references;
      return;
    }
  }
  if (statusCode && *statusCode >= 0) *statusCode = kErrorLibraryNotLoaded;
}

}  // extern "C"

namespace qzpalTesting {

long libraryReferences(const std::string& name) {
  tRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? -1 : it->second.references;
}

}  // namespace qzpalTesting
