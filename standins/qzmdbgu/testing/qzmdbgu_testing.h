// Test inspection of the status library stand-in.
#pragma once

#include <string>
#include <vector>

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

// The check facility's record: failed checks and trace lines, in order.
struct tRecordedCheck {
  std::string level, component, file;
  uint32_t line;
  std::string checkText;
};
QZMDBGU_API std::vector<tRecordedCheck> recordedChecks();
QZMDBGU_API std::vector<std::string> recordedTraceLines();
QZMDBGU_API void clearChecks();
// Whether evalCheck asks for a notification (default: yes).
QZMDBGU_API void setCheckNotification(bool notify);

}  // namespace qzmdbgTesting
