// The reader behind every store query: a token that is a session writer's
// reads through that writer, a session token through a read operation opened
// for the query. From its construction to its end it holds the session
// writers' token mutex and then the sessions' (in that order, re-entrant:
// a query on two stores makes a second accessor on the same thread).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <qzvyx/storage.h>

#include "hostbinding/hostArrays.h"
#include "hostbinding/hostStrings.h"

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;

class tStorageSessionReaderAccessor {
 public:
  // Takes the two mutexes (writers', then sessions'), nothing found yet.
  tStorageSessionReaderAccessor();
  // Takes them unless the status holds an error, then finds the token.
  tStorageSessionReaderAccessor(uint32_t token, tStatus2& status);
  ~tStorageSessionReaderAccessor();
  // Moved, the mutexes and the read operation go with it.
  tStorageSessionReaderAccessor(tStorageSessionReaderAccessor&& other) noexcept;
  tStorageSessionReaderAccessor(const tStorageSessionReaderAccessor&) = delete;
  tStorageSessionReaderAccessor& operator=(const tStorageSessionReaderAccessor&) = delete;
  tStorageSessionReaderAccessor& operator=(tStorageSessionReaderAccessor&&) = delete;

  // Finds the token under the mutexes held: a writer's token is that writer,
  // a session token a read operation opened on its session (ended with the
  // accessor). An unknown token raises the manager's bare code; null with
  // the status's error.
  const nQZMS100::tStorageSessionReaderWithLock* find(uint32_t token, tStatus2& status);
  // The reader while the status holds no error; an accessor without one
  // raises kErrorNoSuchToken and gives null.
  const nQZMS100::tStorageSessionReaderWithLock* reader(tStatus2& status) const;

 private:
  uint32_t _valid = 0;
  uint32_t _ownsReadOperation = 0;
  nQZMS100::tStorageSessionReaderWithLock* _reader = nullptr;
  int32_t _acquireCode = 0;  // why a mutex was not taken
  nQZMS100::tStorageTokenMutex* _writersMutex = nullptr;
  nQZMS100::tStorageTokenMutex* _sessionMutex = nullptr;
};

// The frame's token kind on the stored-object queries: the token a writer's
// or a session's (tStorageSessionReaderAccessor::find), both managers'
// mutexes and the read operation held from the lookup to the end of the work.
struct tStorageReaders {
  using tObject = const nQZMS100::tStorageSessionReaderWithLock;
  using tLock = tStorageSessionReaderAccessor;
  static constexpr bool kNullTokenIsNoCall = false;
  static constexpr const char* kTracedName = nullptr;
  static tLock lock() { return tLock(); }
  static tObject* lookUp(uint32_t token, tLock& accessor, tStatus2& status);
};

// A token error: the code alone, no source (by the set rule).
void raiseTokenError(tStatus2& status, int32_t code);

// --- Host data of the store exports ---
// Inputs convert while the status holds no error; outputs of strings, GUIDs
// and arrays are written only then, scalars and time words always (a null
// pointer receives nothing).

nQZPAL100::tSSGUID storageGuidIn(LStrHandle text, tStatus2& status);
// A text in a wide string of its own: one that cannot be made raises
// kErrorOutOfMemory at `source` and `line`.
std::u16string storageTextIn(LStrHandle text, tStatus2& status, const char* source, uint32_t line);
// Every stored byte of the handle: a last 0 byte is data (a TEDS bitstream
// may end in one), not the end of a text. Bytes that cannot be taken raise
// kErrorOutOfMemory at `source` and `line`.
std::string storageBytesIn(LStrHandle text, tStatus2& status, const char* source, uint32_t line);
template <class T>
std::vector<T> storageArrayIn(UHandle array, tStatus2& status);
std::vector<std::u16string> storageStringsIn(LStrArrayHandle array, tStatus2& status);
// The four words' 16 bytes; a null pointer gives kErrorNullOutput.
nQZMS100::tSSTimeAbsolute storageTimeIn(const uint32_t* words, tStatus2& status);

void storageGuidsOut(const std::vector<nQZPAL100::tSSGUID>& guids, LStrArrayHandle* out, tStatus2& status);
void storageNamesOut(const std::vector<std::u16string>& names, LStrArrayHandle* out, tStatus2& status);
void storageGuidOut(const nQZPAL100::tSSGUID& guid, LStrHandle* out, tStatus2& status);
void storageTextOut(const std::u16string& text, LStrHandle* out, tStatus2& status);
// A new object's GUID into the caller's handle (resized in place; a null
// handle receives nothing).
void storageGuidInto(const nQZPAL100::tSSGUID& guid, LStrHandle handle, tStatus2& status);
// A text into the caller's handle, resized in place (a null handle receives nothing).
void storageTextInto(const std::u16string& text, LStrHandle handle, tStatus2& status);
template <class T>
void storageArrayOut(const std::vector<T>& values, UHandle* out, tStatus2& status);
void storageClassesOut(const std::vector<nQZVYXA100::tStorageClass>& classes, UHandle* out, tStatus2& status);
template <class T>
void storageScalarOut(T value, T* out) {
  if (out) *out = value;
}
void storageTimeOut(const nQZMS100::tSSTimeAbsolute& time, uint32_t* words);

// --- The frames of the store exports: not traced, no task, the caller's text by address ---

using tStorageQueryWork = void (*)(void* context, const nQZMS100::tStorageSessionReaderWithLock& reader,
                                   const nQZMS100::tStorageSessionReaderWithLock* destination, tStatus2& status,
                                   tStatus2& reason);
int32_t runStorageQueryFrame(LStrHandle* errorText, uint32_t token, const uint32_t* destination,
                             LStrHandle* reasonText, void* context, tStorageQueryWork work) noexcept;
// A query: `work(reader, destination or null, status, reason)` on the
// frame's token kind (tStorageReaders), under the accessor of the destination
// token too when one is given;
// the reason's error text goes into `reasonText` after they ended.
template <class Work>
int32_t runStorageQuery(LStrHandle* errorText, uint32_t token, const uint32_t* destination, LStrHandle* reasonText,
                        Work&& work) noexcept {
  return runStorageQueryFrame(errorText, token, destination, reasonText, &work,
                              [](void* context, const nQZMS100::tStorageSessionReaderWithLock& reader,
                                 const nQZMS100::tStorageSessionReaderWithLock* other, tStatus2& status,
                                 tStatus2& reason) { (*static_cast<Work*>(context))(reader, other, status, reason); });
}

// What the frame's token kinds on one storage token manager's objects share:
// not traced, the manager's mutex held from the lookup to the end of the
// work. Each kind adds its lock() and lookUp().
template <class Object>
struct tStorageTokenKind {
  using tObject = Object;
  using tLock = std::unique_lock<nQZMS100::tStorageTokenMutex>;
  static constexpr bool kNullTokenIsNoCall = false;
  static constexpr const char* kTracedName = nullptr;
};

// The work of an export on one such object, passed through `context` to the
// kind's frame, so that one compiled frame serves all of the kind's exports.
template <class Object>
using tStorageObjectWork = void (*)(void* context, Object& object, tStatus2& status);
template <class Object, int32_t (*frame)(LStrHandle*, uint32_t, void*, tStorageObjectWork<Object>), class Work>
int32_t runStorageObjectExport(LStrHandle* errorText, uint32_t token, Work&& work) noexcept {
  return frame(errorText, token, &work, [](void* context, Object& object, tStatus2& status) {
    (*static_cast<Work*>(context))(object, status);
  });
}

// The frame's token kind on the session writers: a token that names no
// writer is the bare kErrorNoSuchToken.
struct tStorageWriters : tStorageTokenKind<nQZMS100::tStorageSessionWriterWithLock> {
  static tLock lock();
  static tObject* lookUp(uint32_t token, tStatus2& status);
};

using tStorageWriterWork = tStorageObjectWork<nQZMS100::tStorageSessionWriterWithLock>;
int32_t runStorageWriterFrame(LStrHandle* errorText, uint32_t token, void* context, tStorageWriterWork work) noexcept;
// A writer export: `work(writer, status)` on the frame's token kind
// (tStorageWriters), the mutex held from the token's lookup to after the
// framework's call.
template <class Work>
int32_t runStorageWriterExport(LStrHandle* errorText, uint32_t token, Work&& work) noexcept {
  return runStorageObjectExport<nQZMS100::tStorageSessionWriterWithLock, runStorageWriterFrame>(
      errorText, token, std::forward<Work>(work));
}

using tStorageTokenWork = void (*)(void* context, tStatus2& status);
int32_t runStorageTokenFrame(LStrHandle* errorText, const char* source, void* context,
                             tStorageTokenWork work) noexcept;
// The opening and release of sessions and writers: `work(status)` in the
// same frame, naming `source` for the frame's own errors.
template <class Work>
int32_t runStorageTokenExport(LStrHandle* errorText, const char* source, Work&& work) noexcept {
  return runStorageTokenFrame(errorText, source, &work,
                              [](void* context, tStatus2& status) { (*static_cast<Work*>(context))(status); });
}

}  // namespace nQZOXKAI100
