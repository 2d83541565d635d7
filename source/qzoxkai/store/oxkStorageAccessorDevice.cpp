// The wait for a device saved in a store to load: not traced, no token and
// no lock of the library, so other threads' store calls go on while it blocks.
#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/storage.h>

#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

using namespace nQZOXKAI100;

namespace {
constexpr const char* kSource = nStatusSource::kStorageAccessorDevice;
constexpr uint32_t kUrlLine = 221;
}  // namespace

QZOXKAI_API int32_t VyrStorage_waitForDeviceToLoad(LStrHandle url, LStrHandle deviceGuid, uint32_t timeout,
                                                   LStrHandle* errorText) {
  return runStorageTokenExport(errorText, kSource, [&](tStatus2& status) {
    const std::u16string location = storageTextIn(url, status, kSource, kUrlLine);
    const nQZPAL100::tSSGUID device = storageGuidIn(deviceGuid, status);
    const nQZMS100::tURL where(location);
    nQZDCL100::nDeviceAccessor::waitForDeviceToLoad(where, device, timeout, status);
  });
}
