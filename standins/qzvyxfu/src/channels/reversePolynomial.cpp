// The reverse of a polynomial scale, fitted by least squares.
#include <qzvyx/polynomials.h>

#include <cmath>
#include <new>
#include <vector>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "reversePolynomial";

// The line is the caller's, so that the report names the check that failed and not this helper.
void refuse(tStatus2& status, double value, uint32_t line) {
  tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, value).raise(status, kErrorValueNotSupported, kFile, line);
}

}  // namespace

// Samples the forward polynomial at evenly spaced x, then fits x as a polynomial in y. Nothing is
// written to reverse until the fit has passed the rank check.
void calculateReversePolyCoeff(const double* forward, uint32_t count, double minimumX, double maximumX, int32_t points,
                               int32_t reverseOrder, double* reverse, tStatus2& status) {
  if (status.isFatal() || count == 0 || reverseOrder < -1) return;
  // The sum is made in 64 bits, since the largest int32_t plus one would overflow. An order of -1
  // asks for as many coefficients as forward has.
  const int64_t n = reverseOrder == -1 ? int64_t(count) : int64_t(reverseOrder) + 1;
  if (!forward || !reverse) return setError(status, kErrorNullOutput, kFile, __LINE__);
  // n is at least 1 here, so this also refuses zero and negative points before the cast to size_t.
  if (points < n) return refuse(status, double(points), __LINE__);
  if (!std::isfinite(minimumX) || !std::isfinite(maximumX) || !(minimumX < maximumX))
    return refuse(status, maximumX - minimumX, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    const size_t m = size_t(points), columns = size_t(n);
    // The samples: y at each x, then the system y^j c_j = x, column by column.
    std::vector<double> a(m * columns), b(m);
    for (size_t k = 0; k < m; ++k) {
      // A single point would otherwise divide 0 by 0.
      const double x = m == 1 ? minimumX : minimumX + (maximumX - minimumX) * double(k) / double(m - 1);
      double y = 0.0;
      // Horner's scheme: forward[i] belongs to x to the power i.
      for (uint32_t i = count; i-- > 0;) y = y * x + forward[i];
      b[k] = x;
      double power = 1.0;
      for (size_t j = 0; j < columns; ++j, power *= y) a[j * m + k] = power;
    }
    // Householder QR: R in the upper triangle of a, Q^T b in b.
    double largest = 0.0;
    for (size_t j = 0; j < columns; ++j) {
      double* column = &a[j * m];
      double norm = 0.0;
      for (size_t k = j; k < m; ++k) norm += column[k] * column[k];
      norm = std::sqrt(norm);
      if (norm == 0.0) continue;
      // Taking the sign opposite to the diagonal element avoids cancellation in the subtraction
      // below.
      const double alpha = column[j] > 0 ? -norm : norm;
      column[j] -= alpha;  // v = x - alpha e1, kept in the column below the diagonal
      double vv = 0.0;
      for (size_t k = j; k < m; ++k) vv += column[k] * column[k];
      auto reflect = [&](double* target) {
        double dot = 0.0;
        for (size_t k = j; k < m; ++k) dot += column[k] * target[k];
        const double f = 2.0 * dot / vv;
        for (size_t k = j; k < m; ++k) target[k] -= f * column[k];
      };
      for (size_t later = j + 1; later < columns; ++later) reflect(&a[later * m]);
      reflect(b.data());
      column[j] = alpha;
      largest = std::max(largest, std::fabs(alpha));
    }
    // A constant forward polynomial makes the columns multiples of one another, so a diagonal
    // element shrinks to about 0 and is refused. The negated test catches NaN too.
    for (size_t j = 0; j < columns; ++j)
      if (!(std::fabs(a[j * m + j]) > largest * 1e-13)) return refuse(status, double(j), __LINE__);
    // Runs from the last coefficient down, because each one needs those after it.
    for (size_t j = columns; j-- > 0;) {
      double sum = b[j];
      for (size_t later = j + 1; later < columns; ++later) sum -= a[later * m + j] * reverse[later];
      reverse[j] = sum / a[j * m + j];
    }
  });
}

}  // namespace nQZMSAI100
