#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

#include <cstring>
#include <optional>

#include <qzstatus/statusSources.h>

#include "hostbinding/hostGuidText.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/frame/tStatusWatcher.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kAccessorSource = nStatusSource::kStorageSessionReaderAccessor;
constexpr const char* kReaderSource = nStatusSource::kGenericStorageReader;
constexpr const char* kWriterSource = nStatusSource::kGenericStorageWriter;
constexpr uint32_t kNoReaderLine = 84;

using nQZMS100::nStorageTokenManagers::getSessionTokenManager;
using nQZMS100::nStorageTokenManagers::getSessionWriterTokenManager;

}  // namespace

void raiseTokenError(tStatus2& status, int32_t code) {
  if (code < 0 && status.isNotFatal()) status.setCode(code, nullptr, nullptr, 0);
}

// --- The accessor ---

tStorageSessionReaderAccessor::tStorageSessionReaderAccessor(uint32_t token, tStatus2& status)
    : _writers(*getSessionWriterTokenManager(), nullptr), _sessions(getSessionTokenManager()) {
  if (status.isFatal() || !_writers.mutex) return;
  int32_t code = status.getCode();
  if (_sessions->mutex().acquire(nQZMS100::tStorageTokenMutex::kWaitForever, code) && code >= 0)
    _sessionMutex = &_sessions->mutex();
  if (!_sessionMutex) {
    raiseTokenError(status, code);
    return;
  }
  // A writer's token first: the two ranges overlap.
  int32_t writerCode = 0;
  _reader = getSessionWriterTokenManager()->findUnlocked(token, writerCode);
  if (writerCode == kErrorNoSuchToken) {
    int32_t sessionCode = 0;
    nQZMS100::iStorageSession* session = _sessions->findUnlocked(token, sessionCode);
    if (sessionCode < 0) {
      raiseTokenError(status, sessionCode);
      return;
    }
    if (session) {
      _reader = nQZDPAI100::beginReadOperation(session, status);
      if (status.isFatal()) {
        _reader = nullptr;
        return;
      }
      _ownsReadOperation = 1;
    }
  }
  if (status.isNotFatal() && _reader) _valid = 1;
}

tStorageSessionReaderAccessor::~tStorageSessionReaderAccessor() {
  if (_valid && _ownsReadOperation) {
    tStatus2 discarded;
    nQZDPAI100::endReadOperation(_reader, discarded);
  }
  if (_sessionMutex) _sessionMutex->release();
  // The writers' guard releases its mutex after this body.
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

nQZPAL100::tSSGUID storageGuidIn(LStrHandle text, tStatus2& status) {
  nQZPAL100::tSSGUID guid;
  if (status.isFatal()) return guid;
  std::string bytes;
  {
    tStatusBridge bridge(status);
    convertHostStringToByteString(text, bytes, bridge);
  }
  int32_t code = status.getCode();
  guid._fromString(bytes.c_str(), code);
  raiseTokenError(status, code);
  return guid;
}

std::u16string storageTextIn(LStrHandle text, tStatus2& status) {
  tCaseInsensitiveWString wide;
  if (status.isNotFatal()) hostStringToWideString(text, wide, status);
  return wide.str();
}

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
  if (!words) {
    status.setCode(kErrorNullOutput, kComponent, kWriterSource, __LINE__);
    return {};
  }
  return nQZMS100::tSSTimeAbsolute::fromWords(words);
}

void storageGuidsOut(const std::vector<nQZPAL100::tSSGUID>& guids, LStrArrayHandle* out, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<std::string> texts(guids.size());
  for (size_t i = 0; i < guids.size(); ++i) {
    char text[kGuidTextLength + 1];
    tGuid g;
    std::memcpy(&g, &guids[i], sizeof g);
    guidToText(g, text, nullptr);
    texts[i].assign(text, kGuidTextLength);
  }
  tStatusBridge bridge(status);
  convertByteStringsToHostStringArray(texts, reinterpret_cast<tHostStringArrayHandle*>(out), bridge);
}

void storageNamesOut(const std::vector<std::u16string>& names, LStrArrayHandle* out, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<tCaseInsensitiveWString> wide(names.begin(), names.end());
  tStatusBridge bridge(status);
  convertWideStringsToHostStringArray(wide, reinterpret_cast<tHostStringArrayHandle*>(out), bridge);
}

namespace {
// The caller's string variable, a new handle made when it holds none.
bool stringOutput(LStrHandle* out, tStatus2& status) {
  if (status.isFatal()) return false;
  if (!out) {
    status.setCode(kErrorNullHandle, kComponent, kReaderSource, __LINE__);
    return false;
  }
  if (!*out && resizeHostString(*out, 0) != 0) status.setCode(kErrorOutOfMemory, kComponent, kReaderSource, __LINE__);
  return *out != nullptr;
}
}  // namespace

void storageGuidOut(const nQZPAL100::tSSGUID& guid, LStrHandle* out, tStatus2& status) {
  if (!stringOutput(out, status)) return;
  tGuid g;
  std::memcpy(&g, &guid, sizeof g);
  guidToHostString(g, *out, status);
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
template void storageArrayOut(const std::vector<int32_t>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<uint32_t>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<double>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<int64_t>&, UHandle*, tStatus2&);
template void storageArrayOut(const std::vector<uint64_t>&, UHandle*, tStatus2&);

void storageClassesOut(const std::vector<nQZVYXA100::tStorageClass>& classes, UHandle* out, tStatus2& status) {
  storageArrayOut(std::vector<int32_t>(classes.begin(), classes.end()), out, status);
}

void storageTimeOut(const nQZMS100::tSSTimeAbsolute& time, uint32_t* words) {
  if (words) time.toWords(words);
}

// --- The frames ---

int32_t runStorageQueryFrame(LStrHandle* errorText, uint32_t token, const uint32_t* destination,
                             LStrHandle* reasonText, void* context, tStorageQueryWork work) noexcept {
  return runFrame<kTasklessExportForm>(
      {.tracedName = nullptr, .errorTextAddress = errorText, .source = kReaderSource},
      kNoObject, tTraceNothing{}, [&](tStatus2& status) {
        tStatus2 reason;
        {
          tStorageSessionReaderAccessor source(token, status);
          const nQZMS100::tStorageSessionReaderWithLock* reader = source.reader(status);
          if (!reader) return;
          std::optional<tStorageSessionReaderAccessor> other;
          const nQZMS100::tStorageSessionReaderWithLock* otherReader = nullptr;
          if (destination) {
            other.emplace(*destination, status);
            otherReader = other->reader(status);
            if (!otherReader) return;
          }
          work(context, *reader, otherReader, status, reason);
          // The destination's accessor ends first, then the source's.
        }
        if (reason.isFatal() && reasonText) reportStatusToHost(reason, nullptr, nullptr, reasonText);
      });
}

int32_t runStorageTokenFrame(LStrHandle* errorText, const char* source, void* context,
                             tStorageTokenWork work) noexcept {
  return runFrame<kTasklessExportForm>({.tracedName = nullptr, .errorTextAddress = errorText, .source = source},
                                       kNoObject, tTraceNothing{},
                                       [&](tStatus2& status) { work(context, status); });
}

nQZMS100::tStorageSessionWriterWithLock* tStorageWriters::lookUp(uint32_t token, tStatus2& status) {
  int32_t code = status.getCode();
  nQZMS100::tStorageSessionWriterWithLock* writer = getSessionWriterTokenManager()->findUnlocked(token, code);
  if (!writer) raiseTokenError(status, code < 0 ? code : kErrorNoSuchToken);
  return writer;
}

tStorageWriters::tLock tStorageWriters::lock() { return tLock(getSessionWriterTokenManager()->mutex()); }

int32_t runStorageWriterFrame(LStrHandle* errorText, uint32_t token, void* context, tStorageWriterWork work) noexcept {
  return runFrame<kTokenSessionForm>({.tracedName = nullptr, .errorTextAddress = errorText, .source = kWriterSource},
                                     tToken<tStorageWriters>{token}, tTraceNothing{},
                                     [&](tStatus2& status, nQZMS100::tStorageSessionWriterWithLock& writer) {
                                       work(context, writer, status);
                                     });
}

}  // namespace nQZOXKAI100
