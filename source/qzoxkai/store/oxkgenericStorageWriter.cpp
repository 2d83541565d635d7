// Opening and releasing session writers by token. The writer exports are
// rows of codegen/storageSessionExports.tsv, run by runStorageWriterExport.
#include <qzoxkai_nr_mbcs.h>

#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

using namespace nQZOXKAI100;
using nQZMS100::nStorageTokenManagers::getSessionTokenManager;
using nQZMS100::nStorageTokenManagers::getSessionWriterTokenManager;

QZOXKAI_API int32_t VyrStorage_getSessionWriter(uint32_t sessionToken, uint32_t* writerToken, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, "oxkgenericStorageWriter", [&](tStatus2& status) {
    uint32_t token = nQZMS100::tSessionWriterTokenManager::kNoToken;
    int32_t code = status.getCode();
    nQZMS100::iStorageSession* session = getSessionTokenManager()->findToken(sessionToken, code);
    raiseTokenError(status, code);
    nQZMS100::tStorageSessionWriterWithLock* writer = nQZDPAI100::beginWriteOperation(session, status);
    if (writer && status.isNotFatal()) {
      code = status.getCode();
      token = getSessionWriterTokenManager()->addToken(writer, code);
      raiseTokenError(status, code);
      // A writer no token stands for is ended: no store stays held.
      if (token == nQZMS100::tSessionWriterTokenManager::kNoToken) {
        tStatus2 ended;
        nQZDPAI100::endWriteOperation(writer, ended);
      }
    }
    if (writerToken) *writerToken = token;
  });
}

QZOXKAI_API int32_t VyrStorage_releaseSessionWriter(uint32_t writerToken, LStrHandle* errorText) {
  return runStorageTokenExport(errorText, "oxkgenericStorageWriter", [&](tStatus2& status) {
    int32_t code = status.getCode();
    nQZMS100::tStorageSessionWriterWithLock* writer = getSessionWriterTokenManager()->removeToken(writerToken, code);
    raiseTokenError(status, code);
    // Unsaved edits go with the writer.
    nQZDPAI100::endWriteOperation(writer, status);
  });
}
