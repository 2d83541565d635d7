/*
 * Hands out nonzero 32-bit tokens that stand for raw pointers and resolves them again. One
 * process-wide instance keeps the map and the last issued token under a mutex. The pointers are
 * not owned: deleteToken forgets the mapping and leaves the object alone.
 */
#include <qzvyx/tTokenManager.h>

#include <new>

namespace nQZMSAI100 {

namespace {
constexpr const char* kFile = "tokenManager";
}

tTokenManager& tTokenManager::getInstance() {
  // Never destroyed: tokens may be looked up from other modules' teardown.
  static tTokenManager* manager = new tTokenManager;
  return *manager;
}

uint32_t tTokenManager::addPointer(void* pointer, tStatus2& status) {
  if (status.isFatal()) return 0;
  if (!pointer) {
    status.setCode(kErrorMissingObject, kFrameworkComponent, kFile, __LINE__);
    return 0;
  }
  std::lock_guard<std::mutex> lock(_mutex);
  // Guarantees that the search below finds a free value, since at least two of the UINT32_MAX
  // nonzero tokens are unused here.
  if (_pointers.size() >= UINT32_MAX - 1) {
    status.setCode(kErrorOutOfMemory, kFrameworkComponent, kFile, __LINE__);
    return 0;
  }
  // The next value after the last one issued that is neither 0 nor in use.
  uint32_t token = _last;
  // Counting wraps around: after 4294967295 comes 0, which is skipped as the failure result, and
  // then 1 if it is free.
  do {
    ++token;
  } while (token == 0 || _pointers.count(token));
  try {
    _pointers.emplace(token, pointer);
  } catch (...) {
    status.setCode(kErrorOutOfMemory, kFrameworkComponent, kFile, __LINE__);
    return 0;
  }
  // Moved on only after the insertion succeeded, so a failed call uses up no token.
  _last = token;
  return token;
}

void* tTokenManager::getPointer(uint32_t token, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  std::lock_guard<std::mutex> lock(_mutex);
  auto found = _pointers.find(token);
  if (found == _pointers.end()) {
    status.setCode(kErrorNoSuchToken, kFrameworkComponent, kFile, __LINE__);
    return nullptr;
  }
  return found->second;
}

void tTokenManager::deleteToken(uint32_t token, tStatus2& status) {
  if (status.isFatal()) return;
  std::lock_guard<std::mutex> lock(_mutex);
  if (_pointers.erase(token) == 0) status.setCode(kErrorNoSuchToken, kFrameworkComponent, kFile, __LINE__);
}

size_t tTokenManager::getTokenCount() {
  std::lock_guard<std::mutex> lock(_mutex);
  return _pointers.size();
}

}  // namespace nQZMSAI100
