// The framework's token manager: u32 tokens that stand for objects a caller
// keeps across calls (an error report under construction, for example).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <qzstatus/statusCodes.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// Tokens are never 0, and a token is not issued again while the manager has
// not run through all 2^32 - 1 values since, so a stale token names nothing.
// Safe for concurrent callers. The manager does not own the objects.
class QZVYXFU_API tTokenManager {
 public:
  // The process's manager.
  static tTokenManager& getInstance();

  // A new token for `pointer`; 0 when the status holds an error, the pointer
  // is null (kErrorMissingObject) or the entry cannot be stored (kErrorOutOfMemory).
  uint32_t addPointer(void* pointer, tStatus2& status);
  // The pointer of the token; null when the status holds an error, and with
  // kErrorNoSuchToken when the token is not registered.
  void* getPointer(uint32_t token, tStatus2& status);
  // Forgets the token (not the object); kErrorNoSuchToken when it is not registered.
  void deleteToken(uint32_t token, tStatus2& status);

  // Tokens registered now.
  size_t getTokenCount();

  tTokenManager() = default;
  tTokenManager(const tTokenManager&) = delete;
  tTokenManager& operator=(const tTokenManager&) = delete;

 private:
  std::mutex _mutex;
  std::unordered_map<uint32_t, void*> _pointers;
  uint32_t _last = 0;
};

}  // namespace nQZMSAI100
