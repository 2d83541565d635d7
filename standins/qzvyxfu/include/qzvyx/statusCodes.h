// The framework's status codes are rows of the status table
// (codegen/statusStrings.tsv), named in the generated qzstatus/statusCodes.h;
// this header adds the report keys of its descriptions.
#pragma once

#include <cstdint>

#include <qzmhwcf/qzmhwcf.h>
#include <qzstatus/statusCodes.h>

namespace nQZMSAI100 {

// Report keys of the framework's descriptions beyond the status library's.
inline constexpr int32_t kReportKeyMinimum = 45;  // the smallest value allowed
inline constexpr int32_t kReportKeyMaximum = 46;  // the largest value allowed

}  // namespace nQZMSAI100
