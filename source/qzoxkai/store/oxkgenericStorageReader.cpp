// Opening and releasing storage sessions by token. The queries on them are
// rows of codegen/storageSessionExports.tsv, run by the frames of
// tStorageSessionReaderAccessor.h.
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

using namespace nQZOXKAI100;
using nQZMS100::nStorageTokenManagers::getSessionTokenManager;

QZOXKAI_API int32_t VyrStorage_getSession(LStrHandle url, uint32_t* sessionToken, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, "oxkgenericStorageReader", [&](tStatus2& status) {
    const std::u16string location = storageTextIn(url, status, nStatusSource::kGenericStorageReader, 43);
    nQZMS100::iStorageSession* session = nQZDPAI100::getSession(location, status);
    if (!session || status.isFatal()) return;
    int32_t code = status.getCode();
    const uint32_t token = getSessionTokenManager()->addToken(session, code);
    raiseTokenError(status, code);
    if (sessionToken) *sessionToken = token;
    // A session no token stands for is given back: no store stays held.
    if (token == nQZMS100::tSessionTokenManager::kNoToken) {
      tStatus2 released;
      nQZDPAI100::releaseSession(session, released);
    }
  });
}

QZOXKAI_API int32_t VyrStorage_releaseSession(uint32_t sessionToken, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, "oxkgenericStorageReader", [&](tStatus2& status) {
    int32_t code = status.getCode();
    nQZMS100::iStorageSession* session = getSessionTokenManager()->findToken(sessionToken, code);
    getSessionTokenManager()->removeToken(sessionToken, code);
    raiseTokenError(status, code);
    // The writers opened on it keep their own hold of the store.
    nQZDPAI100::releaseSession(session, status);
  });
}
