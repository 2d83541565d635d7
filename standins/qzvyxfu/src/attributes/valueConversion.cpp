/*
 * Converts between doubles and unsigned 64-bit integers; a fatal status or a null output makes
 * either conversion do nothing, and a double that doesn't fit raises kErrorU64Conversion and
 * leaves the output alone.
 */
#include <qzvyx/valueConversion.h>

#include <cmath>

namespace nQZMSAI100 {

void f64_convertToU64(const double& value, uint64_t* out, tStatus2& status) {
  if (status.isFatal() || !out) return;
  const double rounded = std::nearbyint(value);
  // The negated test catches NaN as well. The bound is 2^64 itself, because 2^64 - 1 has no exact
  // double; -0.4 rounds to zero and passes.
  if (!(rounded >= 0.0) || rounded >= 18446744073709551616.0) {
    status.setCode(kErrorU64Conversion, kFrameworkComponent, "valueConversion", __LINE__);
    return;
  }
  *out = static_cast<uint64_t>(rounded);
}

void u64_convertToF64(const uint64_t& value, double* out, tStatus2& status) {
  if (status.isFatal() || !out) return;
  *out = static_cast<double>(value);
}

}  // namespace nQZMSAI100
