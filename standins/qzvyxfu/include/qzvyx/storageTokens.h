// Storage tokens: u32 values that stand for the framework's storage sessions,
// session writers and configuration-interface sessions while a caller holds
// them across calls. One template serves the framework and its callers, who
// issue tokens into the same process-wide managers.
//
// A manager hands out the tokens of its range [First, Last] from a counter
// that moves upward; past the last token it starts again at the first,
// skipping live tokens and, once it has wrapped, the tokens removed most
// recently (a ring of fixed capacity), so that a token given back a moment
// ago does not come back at once. None is never issued: it is what a caller
// gets when no token could be issued. The operations set bare status codes
// (no description, source or line) into the caller's code.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <qzstatus/statusCodes.h>

namespace nQZMS100 {

// The lock object of a token manager: re-entrant for its owner thread,
// acquired with a timeout in milliseconds (0xFFFFFFFF: for ever) and the
// caller's code. An acquire made while the code holds an error takes
// nothing; one that times out sets kErrorResourceNotAvailable. The caller
// releases only what it acquired.
class tStorageTokenMutex {
 public:
  static constexpr uint32_t kWaitForever = 0xFFFFFFFF;

  bool acquire(uint32_t timeout, int32_t& code) {
    if (code < 0) return false;
    if (timeout == kWaitForever) {
      _mutex.lock();
      return true;
    }
    if (_mutex.try_lock_for(std::chrono::milliseconds(timeout))) return true;
    code = kErrorResourceNotAvailable;
    return false;
  }
  void release() { _mutex.unlock(); }
  // For a caller that holds it as a standard lock: waits for ever.
  void lock() { _mutex.lock(); }
  void unlock() { _mutex.unlock(); }

 private:
  std::recursive_timed_mutex _mutex;
};

template <class TValue, uint32_t First, uint32_t Last, uint32_t None,
          template <class> class Allocator = std::allocator>
class tStorageTokenManager {
  static_assert(First <= Last && (None < First || None > Last), "none lies outside the range");

 public:
  using tValue = TValue;
  static constexpr uint32_t kFirstToken = First;
  static constexpr uint32_t kLastToken = Last;
  static constexpr uint32_t kNoToken = None;

  // `counter` is the first candidate (a token of the range); `ringCapacity`
  // the count of recently removed tokens held back after a wrap (0: none).
  explicit tStorageTokenManager(uint32_t counter = First, size_t ringCapacity = 16, TValue nullValue = TValue())
      : _counter(counter < First || counter > Last ? First : counter),
        _ring(ringCapacity, None),
        _null(nullValue) {}
  tStorageTokenManager(const tStorageTokenManager&) = delete;
  tStorageTokenManager& operator=(const tStorageTokenManager&) = delete;

  // A new token for `value`; None when the code holds an error, no token is
  // free (kErrorItemNotSupported) or the table cannot grow (kErrorOutOfMemory,
  // the table as before).
  uint32_t addToken(TValue value, int32_t& code) {
    tLocked locked(*this, code);
    if (!locked.held) return None;
    return issue(value, code);
  }
  // The token's value; the null value with kErrorNoSuchToken for a token that is not live.
  TValue findToken(uint32_t token, int32_t& code) {
    tLocked locked(*this, code);
    if (!locked.held) return _null;
    return findUnlocked(token, code);
  }
  // Withdraws the token and gives its value; the null value with kErrorNoSuchToken
  // (nothing changed) for a token that is not live.
  TValue removeToken(uint32_t token, int32_t& code) {
    tLocked locked(*this, code);
    if (!locked.held) return _null;
    return remove(token, code);
  }
  // The search of findToken for a caller that holds the mutex: no merge of
  // the manager's own code.
  TValue findUnlocked(uint32_t token, int32_t& code) const {
    if (code < 0) return _null;
    auto found = _map.lower_bound(token);
    if (found == _map.end() || found->first != token) {
      code = kErrorNoSuchToken;
      return _null;
    }
    return found->second.value;
  }

  tStorageTokenMutex& mutex() { return _mutex; }
  TValue nullValue() const { return _null; }
  // Tests: the next candidate, under the mutex.
  void setCounter(uint32_t counter) {
    int32_t code = 0;
    tLocked locked(*this, code);
    if (locked.held && counter >= First && counter <= Last) _counter = counter;
  }
  // Tests: the most tokens live at once, so that the range is used up
  // sooner (0: the whole range), under the mutex.
  void setLiveLimit(size_t limit) {
    int32_t code = 0;
    tLocked locked(*this, code);
    if (locked.held) _liveLimit = limit;
  }
  // The live tokens in the order they were issued.
  std::vector<uint32_t> issuedTokens() {
    int32_t code = 0;
    tLocked locked(*this, code);
    return std::vector<uint32_t>(_issued.begin(), _issued.end());
  }

  // Holds the manager's mutex for a caller that finds tokens unlocked; the
  // mutex is null when the acquire failed. Releases what it holds.
  class tGuard {
   public:
    tGuard(tStorageTokenManager& manager, int32_t* code) : manager(&manager) {
      int32_t local = 0;
      int32_t& c = code ? *code : local;
      if (manager._mutex.acquire(tStorageTokenMutex::kWaitForever, c) && c >= 0) mutex = &manager._mutex;
    }
    ~tGuard() {
      if (mutex) mutex->release();
    }
    tGuard(const tGuard&) = delete;
    tGuard& operator=(const tGuard&) = delete;
    tStorageTokenMutex* mutex = nullptr;
    tStorageTokenManager* manager;
  };

 private:
  struct tEntry {
    TValue value;
    typename std::list<uint32_t, Allocator<uint32_t>>::iterator issued;
  };
  using tMap = std::map<uint32_t, tEntry, std::less<uint32_t>, Allocator<std::pair<const uint32_t, tEntry>>>;

  // A locked operation: the manager's code merged into the caller's, then
  // the mutex, which counts as held only while the code holds no error.
  struct tLocked {
    tLocked(tStorageTokenManager& manager, int32_t& code) : mutex(manager._mutex) {
      if (code == 0 || (code > 0 && manager._status < 0)) code = manager._status;
      taken = mutex.acquire(tStorageTokenMutex::kWaitForever, code);
      held = taken && code >= 0;
    }
    ~tLocked() {
      if (taken) mutex.release();
    }
    tStorageTokenMutex& mutex;
    bool taken = false;
    bool held = false;
  };

  static void raise(int32_t& code, int32_t error) {
    if (code >= 0) code = error;
  }

  uint32_t issue(TValue value, int32_t& code) {
    const uint32_t token = _liveLimit && _map.size() >= _liveLimit ? None : nextFreeToken();
    if (token == None) return raise(code, kErrorItemNotSupported), None;
    typename tMap::iterator entry;
    try {
      entry = _map.emplace(token, tEntry{value, _issued.end()}).first;
    } catch (const std::bad_alloc&) {
      raise(code, kErrorOutOfMemory);
      return None;
    }
    try {
      entry->second.issued = _issued.insert(_issued.end(), token);
    } catch (const std::bad_alloc&) {
      _map.erase(entry);
      raise(code, kErrorOutOfMemory);
      return None;
    }
    return token;
  }

  bool taken(uint32_t candidate) const {
    if (_map.count(candidate)) return true;
    if (!_wrapped) return false;
    for (uint32_t slot : _ring)
      if (slot == candidate) return true;
    return false;
  }

  uint32_t nextFreeToken() {
    uint32_t candidate = _counter;
    bool wrappedNow = false;
    while (taken(candidate)) {
      if (candidate < Last) {
        ++candidate;
      } else if (wrappedNow) {
        return None;
      } else {
        candidate = First;
        wrappedNow = true;
      }
    }
    if (candidate < Last) {
      _counter = candidate + 1;
      if (wrappedNow && !_ring.empty()) _wrapped = true;
    } else {
      _counter = First;
      if (!_ring.empty()) _wrapped = true;
    }
    return candidate;
  }

  TValue remove(uint32_t token, int32_t& code) {
    auto found = _map.find(token);
    if (found == _map.end()) return raise(code, kErrorNoSuchToken), _null;
    TValue value = found->second.value;
    _issued.erase(found->second.issued);
    _map.erase(found);
    if (!_ring.empty()) {
      _ring[_cursor] = token;
      _cursor = (_cursor + 1) % _ring.size();
    }
    return value;
  }

  int32_t _status = 0;  // the manager's own code, merged into each locked operation's
  tMap _map;
  std::list<uint32_t, Allocator<uint32_t>> _issued;
  uint32_t _counter;
  std::vector<uint32_t> _ring;
  size_t _cursor = 0;
  bool _wrapped = false;
  TValue _null;
  size_t _liveLimit = 0;  // 0: the whole range
  tStorageTokenMutex _mutex;
};

}  // namespace nQZMS100
