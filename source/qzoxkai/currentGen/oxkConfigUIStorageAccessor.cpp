// The configuration-interface sessions: opened on a store's URL and held by
// the host as a token of the configuration-interface manager, whose value
// owns the framework's accessor until the release. Not traced; the opening
// and the release return their status without error text. The exports on
// an open session are rows of codegen/storageSessionExports.tsv.
#include "source/qzoxkai/currentGen/oxkConfigUIStorageAccessor.h"

#include <cstring>
#include <new>
#include <string>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/frame/oxkframe.h"
#include "utilities/allocationOutcome.h"
#include "utilities/codePage.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kSource = nStatusSource::kConfigUIStorageAccessor;
constexpr uint32_t kUrlBytesLine = 40;
constexpr uint32_t kUrlTextLine = 43;

using nQZMS100::nStorageTokenManagers::getConfigUISessionTokenManager;

}  // namespace

tConfigUISessions::tLock tConfigUISessions::lock() { return tLock(getConfigUISessionTokenManager()->mutex()); }

nQZMS100::tConfigUIStorageSessionAccessor* tConfigUISessions::lookUp(uint32_t token, tStatus2& status) {
  int32_t code = status.getCode();
  nQZMS100::tConfigUIStorageSessionAccessor* accessor = getConfigUISessionTokenManager()->findUnlocked(token, code);
  if (!accessor) raiseTokenError(status, code < 0 ? code : kErrorNoSuchToken);
  return accessor;
}

int32_t runConfigUIFrame(LStrHandle* errorText, uint32_t token, void* context, tConfigUIWork work) noexcept {
  return runFrame<kTokenSessionForm>({.tracedName = nullptr, .errorTextAddress = errorText, .source = kSource},
                                     tToken<tConfigUISessions>{token}, tTraceNothing{},
                                     [&](tStatus2& status, nQZMS100::tConfigUIStorageSessionAccessor& accessor) {
                                       work(context, accessor, status);
                                     });
}

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

QZOXKAI_API int32_t VyrStorage_getConfigUISession(const char* url, uint32_t options, uint32_t* sessionToken) {
  return runFrame<kTasklessStatusOnlyForm>({.source = kSource}, kNoObject, tTraceNothing{}, [&](tStatus2& status) {
    std::string bytes;
    if (!allocationSucceeded([&] { bytes = url ? url : ""; })) {
      status.setCode(kErrorOutOfMemory, kComponent, kSource, kUrlBytesLine);
      return;
    }
    tCaseInsensitiveWString wide;
    if (!allocationSucceeded([&] { wide.str().reserve(bytes.size() + 1); })) {
      status.setCode(kErrorOutOfMemory, kComponent, kSource, kUrlTextLine);
      return;
    }
    multiByteToWideStringWithStatus(bytes, wide, status);
    if (status.isFatal()) return;
    // Made outside the manager's mutex; owned here until a token holds it.
    auto* accessor = new (std::nothrow) nQZMS100::tConfigUIStorageSessionAccessor(wide.str(), options, status);
    if (!accessor) {
      QZ_SET_STATUS_FROM(status, kErrorOutOfMemory, kSource);
      return;
    }
    if (status.isFatal()) {
      delete accessor;  // withdraws what it issued: no session stays alive
      return;
    }
    int32_t code = status.getCode();
    const uint32_t token = getConfigUISessionTokenManager()->addToken(accessor, code);
    raiseTokenError(status, code);
    if (sessionToken) *sessionToken = token;
    if (token == nQZMS100::tConfigUISessionTokenManager::kNoToken) delete accessor;
  });
}

QZOXKAI_API int32_t VyrStorage_releaseConfigUISession(uint32_t sessionToken) {
  return runFrame<kTasklessStatusOnlyForm>({.source = kSource}, kNoObject, tTraceNothing{}, [&](tStatus2& status) {
    int32_t code = status.getCode();
    // Withdrawn under the manager's mutex, which waits for the export that
    // uses a session; destroyed after, when no export can find it.
    nQZMS100::tConfigUIStorageSessionAccessor* accessor =
        getConfigUISessionTokenManager()->removeToken(sessionToken, code);
    raiseTokenError(status, code);
    if (status.isNotFatal()) delete accessor;
  });
}

QZOXKAI_API int32_t VyrStorage_getConfigUIInMemoryStorageWriterToken(uint32_t sessionToken, uint32_t* writerToken,
                                                                    LStrHandle* errorText) {
  return runConfigUIExport(errorText, sessionToken,
                           [&](nQZMS100::tConfigUIStorageSessionAccessor& accessor, tStatus2& status) {
                             const uint32_t token = accessor.getInMemoryStorageSessionWriterToken(status);
                             if (writerToken && status.isNotFatal()) *writerToken = token;
                           });
}

QZOXKAI_API int32_t VyrStorage_getConfigUISourceStorageSessionToken(uint32_t sessionToken, uint32_t* storageToken,
                                                                   LStrHandle* errorText) {
  return runConfigUIExport(errorText, sessionToken,
                           [&](nQZMS100::tConfigUIStorageSessionAccessor& accessor, tStatus2& status) {
                             const uint32_t token = accessor.getSourceStorageSessionToken(status);
                             if (storageToken && status.isNotFatal()) *storageToken = token;
                           });
}
