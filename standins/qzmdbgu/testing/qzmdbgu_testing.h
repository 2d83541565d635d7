// Test inspection of the status library stand-in.
#pragma once

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>

namespace qzmdbgTesting {

// Class identities as the status library itself reads them, to compare with
// those another module reads.
struct tStatusLibraryIdentities {
  nQZORB100::tClassID reportables[6];  // u32, f64, wide string, i64, i32, u64
  nQZORB100::tClassID propertyID, enumProperty, description, variantReportable;
};
QZMDBGU_API tStatusLibraryIdentities statusLibraryIdentities();

}  // namespace qzmdbgTesting
