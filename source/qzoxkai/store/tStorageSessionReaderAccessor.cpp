/*
 * Turns the tokens that host callers pass into session readers and writers, converts host strings
 * and arrays to C++ values and back, and runs store calls inside frames that return a status code.
 * A query goes from runStorageQueryFrame through tStorageReaders to an accessor, which takes the
 * two token mutexes, finds the reader and gives both up when it is destroyed. A writer call locks
 * the writers' manager alone, and a token call leaves the lookup to its own work. One tStatus2
 * passes through the steps of a call, and many of them return early once it holds an error.
 */
#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

#include <cstring>
#include <optional>
#include <utility>

#include <qzstatus/statusSources.h>

#include "hostbinding/hostGuidText.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tStatusWatcher.h"
#include "utilities/allocationOutcome.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kAccessorSource = nStatusSource::kStorageSessionReaderAccessor;
constexpr const char* kReaderSource = nStatusSource::kGenericStorageReader;
constexpr const char* kWriterSource = nStatusSource::kGenericStorageWriter;
// The line that reader() reports with kErrorNoSuchToken. It is a constant, unlike QZ_OWN_LINE
// elsewhere, so edits to this code do not change it.
constexpr uint32_t kNoReaderLine = 84;

using nQZMS100::nStorageTokenManagers::getSessionTokenManager;
using nQZMS100::nStorageTokenManagers::getSessionWriterTokenManager;

}  // namespace

// Codes of 0 and above are dropped, and an error already in the status stays, so the first failure
// of a call is the one reported.
void raiseTokenError(tStatus2& status, int32_t code) {
  if (code < 0 && status.isNotFatal()) status.setCode(code, nullptr, nullptr, 0);
}

// --- The accessor ---

namespace {
// A manager's mutex, taken with the caller's code: null when the acquire
// failed (or the code already held an error), with the code raised.
nQZMS100::tStorageTokenMutex* acquired(nQZMS100::tStorageTokenMutex& mutex, int32_t& code) {
  return mutex.acquire(nQZMS100::tStorageTokenMutex::kWaitForever, code) && code >= 0 ? &mutex : nullptr;
}
}  // namespace

// There is no status to report to here, so a failed acquire stays in _acquireCode until find()
// raises it. The sessions' mutex is tried only once the writers' is held, which keeps the order
// fixed.
tStorageSessionReaderAccessor::tStorageSessionReaderAccessor() {
  _writersMutex = acquired(getSessionWriterTokenManager()->mutex(), _acquireCode);
  if (_writersMutex) _sessionMutex = acquired(getSessionTokenManager()->mutex(), _acquireCode);
}

tStorageSessionReaderAccessor::tStorageSessionReaderAccessor(uint32_t token, tStatus2& status) {
  // With an error already present neither mutex is taken. Both pointers stay null, so the
  // destructor has nothing to release.
  if (status.isFatal()) return;
  int32_t code = status.getCode();
  _writersMutex = acquired(getSessionWriterTokenManager()->mutex(), code);
  if (_writersMutex) _sessionMutex = acquired(getSessionTokenManager()->mutex(), code);
  // Must be stored before find(), which reads it to explain a missing mutex.
  _acquireCode = code;
  find(token, status);
}

// The source is left with null pointers and zero flags, so its destructor neither ends the read
// operation nor releases a mutex that now belongs to the new accessor. The acquire code owns
// nothing and is simply copied.
tStorageSessionReaderAccessor::tStorageSessionReaderAccessor(tStorageSessionReaderAccessor&& other) noexcept
    : _valid(std::exchange(other._valid, 0)),
      _ownsReadOperation(std::exchange(other._ownsReadOperation, 0)),
      _reader(std::exchange(other._reader, nullptr)),
      _acquireCode(other._acquireCode),
      _writersMutex(std::exchange(other._writersMutex, nullptr)),
      _sessionMutex(std::exchange(other._sessionMutex, nullptr)) {}

const nQZMS100::tStorageSessionReaderWithLock* tStorageSessionReaderAccessor::find(uint32_t token,
                                                                                    tStatus2& status) {
  if (status.isFatal()) return nullptr;
  // Testing this one pointer covers both mutexes, since the sessions' is taken only after the
  // writers'. If no acquire code explains the gap, as when the constructor returned early on an
  // error, kErrorNoSuchToken is raised instead.
  if (!_sessionMutex) {
    raiseTokenError(status, _acquireCode < 0 ? _acquireCode : kErrorNoSuchToken);
    return nullptr;
  }
  // An accessor serves one token: once a reader is found, later calls return it whatever token
  // they pass.
  if (_valid) return _reader;
  // A writer's token first: the two ranges overlap.
  int32_t writerCode = 0;
  // The unlocked lookup relies on the mutex this accessor already holds. The code is a local one,
  // so a miss among the writers does not mark the status as failed before the sessions are tried.
  _reader = getSessionWriterTokenManager()->findUnlocked(token, writerCode);
  if (writerCode == kErrorNoSuchToken) {
    int32_t sessionCode = 0;
    nQZMS100::iStorageSession* session = getSessionTokenManager()->findUnlocked(token, sessionCode);
    if (sessionCode < 0) {
      raiseTokenError(status, sessionCode);
      return nullptr;
    }
    if (session) {
      _reader = nQZDPAI100::beginReadOperation(session, status);
      // _ownsReadOperation is still 0 at this point, so a read operation that failed to begin is
      // not ended by the destructor.
      if (status.isFatal()) {
        _reader = nullptr;
        return nullptr;
      }
      // Set only for a reader opened here. A reader that came from a writer's token belongs to
      // that writer and must outlive the accessor.
      _ownsReadOperation = 1;
    }
  }
  if (status.isNotFatal() && _reader) _valid = 1;
  // If neither lookup gave a reader, _valid is still 0 and reader() raises kErrorNoSuchToken, so a
  // null result comes with an error.
  return reader(status);
}

tStorageSessionReaderAccessor::~tStorageSessionReaderAccessor() {
  if (_valid && _ownsReadOperation) {
    // A destructor has no caller to report to, so an error from ending the read is dropped. The
    // read ends while both mutexes are still held.
    tStatus2 discarded;
    nQZDPAI100::endReadOperation(_reader, discarded);
  }
  // Released in the reverse order of the acquires.
  if (_sessionMutex) _sessionMutex->release();
  if (_writersMutex) _writersMutex->release();
}

const nQZMS100::tStorageSessionReaderWithLock* tStorageReaders::lookUp(uint32_t token, tLock& accessor,
                                                                      tStatus2& status) {
  // The accessor is the one lock() made without a status, so a failed acquire is first reported
  // here.
  return accessor.find(token, status);
}

const nQZMS100::tStorageSessionReaderWithLock* tStorageSessionReaderAccessor::reader(tStatus2& status) const {
  if (status.isFatal()) return nullptr;
  if (!_valid || !_reader) {
    status.setCode(kErrorNoSuchToken, kComponent, kAccessorSource, kNoReaderLine);
    return nullptr;
  }
  return _reader;
}

// --- Host data ---

nQZPAL100::tSSGUID storageGuidIn(LStrHandle text, tStatus2& status) { return guidFromHostString(text, status); }

std::u16string storageTextIn(LStrHandle text, tStatus2& status, const char* source, uint32_t line) {
  tCaseInsensitiveWString wide;
  if (status.isFatal()) return {};
  // A small trial allocation, made so that running out of memory is reported at the caller's
  // source and line before the conversion starts.
  if (!allocationSucceeded([&] { wide.str().reserve(8); })) {
    status.setCode(kErrorOutOfMemory, kComponent, source, line);
    return {};
  }
  hostStringToWideString(text, wide, status);
  return std::move(wide.str());
}

std::string storageBytesIn(LStrHandle text, tStatus2& status, const char* source, uint32_t line) {
  std::string bytes;
  // A null pointer, a null handle and a count of 0 or less all give an empty string without an
  // error, so the caller cannot tell them apart.
  if (status.isFatal() || !text || !*text || (*text)->cnt <= 0) return bytes;
  if (!allocationSucceeded([&] { bytes.assign(reinterpret_cast<const char*>((*text)->str), size_t((*text)->cnt)); }))
    status.setCode(kErrorOutOfMemory, kComponent, source, line);
  return bytes;
}

// The element type picks one converter at compile time. A type without a branch would compile and
// return an empty vector, so a new type needs its own branch as well as an instantiation below.
template <class T>
std::vector<T> storageArrayIn(UHandle array, tStatus2& status) {
  std::vector<T> values;
  if (status.isFatal()) return values;
  tStatusBridge bridge(status);
  if constexpr (std::is_same_v<T, int32_t>) convertHostI32ArrayToVector(array, values, bridge);
  if constexpr (std::is_same_v<T, uint32_t>) convertHostU32ArrayToVector(array, values, bridge);
  if constexpr (std::is_same_v<T, double>) convertHostF64ArrayToVector(array, values, bridge);
  if constexpr (std::is_same_v<T, int64_t>) convertHostI64ArrayToVector(array, values, bridge);
  if constexpr (std::is_same_v<T, uint64_t>) convertHostU64ArrayToVector(array, values, bridge);
  return values;
}
// The template's body is visible only in this source, so other sources link against these five
// instantiations; another element type would fail at link time.
template std::vector<int32_t> storageArrayIn(UHandle, tStatus2&);
template std::vector<uint32_t> storageArrayIn(UHandle, tStatus2&);
template std::vector<double> storageArrayIn(UHandle, tStatus2&);
template std::vector<int64_t> storageArrayIn(UHandle, tStatus2&);
template std::vector<uint64_t> storageArrayIn(UHandle, tStatus2&);

std::vector<std::u16string> storageStringsIn(LStrArrayHandle array, tStatus2& status) {
  std::vector<std::u16string> strings;
  if (status.isFatal()) return strings;
  std::vector<tCaseInsensitiveWString> read;
  hostStringArrayToWideStrings(reinterpret_cast<tHostStringArrayHandle>(array), read, status);
  for (const tCaseInsensitiveWString& s : read) strings.push_back(s.str());
  return strings;
}

nQZMS100::tSSTimeAbsolute storageTimeIn(const uint32_t* words, tStatus2& status) {
  if (status.isFatal()) return {};
  // Checked before the words are read. The error names the writer source, whereas the output
  // helpers below name the reader's.
  if (!words) {
    status.setCode(kErrorNullOutput, kComponent, kWriterSource, QZ_OWN_LINE);
    return {};
  }
  return nQZMS100::tSSTimeAbsolute::fromWords(words);
}

void storageGuidsOut(const std::vector<nQZPAL100::tSSGUID>& guids, LStrArrayHandle* out, tStatus2& status) {
  guidsToHostStringArray(std::span<const nQZPAL100::tSSGUID>(guids), reinterpret_cast<tHostStringArrayHandle*>(out),
                         status, kReaderSource, QZ_OWN_LINE);
}

void storageNamesOut(const std::vector<std::u16string>& names, LStrArrayHandle* out, tStatus2& status) {
  if (status.isFatal()) return;
  wideStringsToHostStringArray(names, reinterpret_cast<tHostStringArrayHandle*>(out), status);
}

namespace {
// The caller's string variable, a new handle made when it holds none.
bool stringOutput(LStrHandle* out, tStatus2& status) {
  if (status.isFatal()) return false;
  if (!out) {
    status.setCode(kErrorNullHandle, kComponent, kReaderSource, QZ_OWN_LINE);
    return false;
  }
  // A null handle is replaced by a new empty one; an existing handle keeps its contents until the
  // conversion overwrites them.
  if (!*out && resizeHostString(*out, 0) != 0) status.setCode(kErrorOutOfMemory, kComponent, kReaderSource, QZ_OWN_LINE);
  // A handle made here already sits in the caller's variable and stays there even if the
  // conversion that follows fails.
  return *out != nullptr;
}
}  // namespace

void storageGuidOut(const nQZPAL100::tSSGUID& guid, LStrHandle* out, tStatus2& status) {
  if (!stringOutput(out, status)) return;
  tGuid g;
  // Copies the bytes as they are, which requires the two GUID types to share size and field
  // layout.
  std::memcpy(&g, &guid, sizeof g);
  guidToHostString(g, *out, status);
}

void storageGuidInto(const nQZPAL100::tSSGUID& guid, LStrHandle handle, tStatus2& status) {
  // The handle arrives by value, so a new one could not reach the caller. Null is therefore
  // skipped without an error, unlike the null pointer that storageGuidOut reports.
  if (status.isFatal() || !handle) return;
  tGuid g;
  std::memcpy(&g, &guid, sizeof g);
  guidToHostString(g, handle, status);
}

void storageTextInto(const std::u16string& text, LStrHandle handle, tStatus2& status) {
  if (status.isFatal() || !handle) return;
  wideStringToHostString(text, handle, status);
}

void storageTextOut(const std::u16string& text, LStrHandle* out, tStatus2& status) {
  if (stringOutput(out, status)) wideStringToHostString(text, *out, status);
}

template <class T>
void storageArrayOut(const std::vector<T>& values, UHandle* out, tStatus2& status) {
  if (status.isFatal()) return;
  tStatusBridge bridge(status);
  if constexpr (std::is_same_v<T, int32_t>) convertI32VectorToHostArray(values, out, bridge);
  if constexpr (std::is_same_v<T, uint32_t>) convertU32VectorToHostU32Array(values, out, bridge);
  if constexpr (std::is_same_v<T, double>) convertF64VectorToHostArray(values, out, bridge);
  if constexpr (std::is_same_v<T, int64_t>) convertI64VectorToHostArray(values, out, bridge);
  if constexpr (std::is_same_v<T, uint64_t>) convertU64VectorToHostArray(values, out, bridge);
}
// As with the input arrays, these instantiations are the element types other sources can link to.
template void storageArrayOut(const std::vector<int32_t>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<uint32_t>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<double>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<int64_t>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<uint64_t>&, UHandle*, tStatus2&);

void storageClassesOut(const std::vector<nQZVYXA100::tStorageClass>& classes, UHandle* out, tStatus2& status) {
  // The classes reach the host as an array of 32-bit integers in the same order.
  storageArrayOut(std::vector<int32_t>(classes.begin(), classes.end()), out, status);
}

void storageTimeOut(const nQZMS100::tSSTimeAbsolute& time, uint32_t* words) {
  if (words) time.toWords(words);
}

// --- The frames ---

int32_t runStorageQueryFrame(LStrHandle* errorText, uint32_t token, const uint32_t* destination,
                             LStrHandle* reasonText, void* context, tStorageQueryWork work) noexcept {
  // Kept apart from the frame's status: an error the work puts here fills the reason text but does
  // not change the returned code.
  tStatus2 reason;
  const int32_t code = runFrame<kTokenSessionForm>(
      {.tracedName = nullptr, .errorTextAddress = errorText, .source = kReaderSource},
      tToken<tStorageReaders>{token}, tTraceNothing{},
      [&](tStatus2& status, const nQZMS100::tStorageSessionReaderWithLock& reader) {
        // The destination's accessor ends first, then the frame's.
        std::optional<tStorageSessionReaderAccessor> other;
        const nQZMS100::tStorageSessionReaderWithLock* otherReader = nullptr;
        // The destination is a pointer so that "no second store" differs from a token of 0, which
        // is looked up like another value.
        if (destination) {
          other.emplace(*destination, status);
          otherReader = other->reader(status);
          // The status already holds the error that explains the missing reader, so the work is
          // skipped and the frame reports it.
          if (!otherReader) return;
        }
        work(context, reader, otherReader, status, reason);
      });
  // The reason's text is made after both accessors released their mutexes.
  if (reason.isFatal() && reasonText) {
    // The function is noexcept, so an exception escaping from here would end the process.
    try {
      reportStatusToHost(reason, nullptr, nullptr, reasonText);
    } catch (...) {
      // A reason text that cannot be made leaves the handle as it was.
    }
  }
  return code;
}

int32_t runStorageTokenFrame(LStrHandle* errorText, const char* source, void* context,
                             tStorageTokenWork work) noexcept {
  // The frame is given no object, so the work must find, add or remove tokens through the managers
  // itself.
  return runFrame<kTasklessExportForm>({.tracedName = nullptr, .errorTextAddress = errorText, .source = source},
                                       kNoObject, tTraceNothing{},
                                       [&](tStatus2& status) { work(context, status); });
}

nQZMS100::tStorageSessionWriterWithLock* tStorageWriters::lookUp(uint32_t token, tStatus2& status) {
  int32_t code = status.getCode();
  // Needs the mutex from lock() to be held by the frame, since this lookup takes none.
  nQZMS100::tStorageSessionWriterWithLock* writer = getSessionWriterTokenManager()->findUnlocked(token, code);
  // A null writer with a code of 0 or above still becomes kErrorNoSuchToken, so the frame never
  // gets null without an error.
  if (!writer) raiseTokenError(status, code < 0 ? code : kErrorNoSuchToken);
  return writer;
}

// The unique_lock locks on construction and unlocks when the frame drops it. Unlike the accessor,
// it has no acquire code to pass on.
tStorageWriters::tLock tStorageWriters::lock() { return tLock(getSessionWriterTokenManager()->mutex()); }

int32_t runStorageWriterFrame(LStrHandle* errorText, uint32_t token, void* context, tStorageWriterWork work) noexcept {
  return runFrame<kTokenSessionForm>({.tracedName = nullptr, .errorTextAddress = errorText, .source = kWriterSource},
                                     tToken<tStorageWriters>{token}, tTraceNothing{},
                                     [&](tStatus2& status, nQZMS100::tStorageSessionWriterWithLock& writer) {
                                       // The work gets a writer it can modify, where a query gets
                                       // a const reader.
                                       work(context, writer, status);
                                     });
}

}  // namespace nQZOXKAI100
