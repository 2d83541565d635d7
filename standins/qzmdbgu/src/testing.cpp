/*
 * Gathers the class identities seen by this module into one structure returned by value.
 */
#include "qzmdbgu_testing.h"

namespace qzmdbgTesting {

using namespace nQZMDBG100;

tStatusLibraryIdentities statusLibraryIdentities() {
  // Initialisation is positional: the inner list must keep the array's order, u32, f64, wide
  // string, i64, i32, u64.
  return {{tIntrinsicTypeReportable<uint32_t>::___classID, tIntrinsicTypeReportable<double>::___classID,
           tIntrinsicTypeReportable<tWideString>::___classID, tIntrinsicTypeReportable<int64_t>::___classID,
           tIntrinsicTypeReportable<int32_t>::___classID, tIntrinsicTypeReportable<uint64_t>::___classID},
          tPropertyIDReportable::___classID,
          tEnumPropertyReportable::___classID,
          tStatus2Description::___classID,
          iVariantReportable::___classID};
}

}  // namespace qzmdbgTesting
