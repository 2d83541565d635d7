// Polynomial scales: the reverse of a forward polynomial.
#pragma once

#include <cstdint>

#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// The coefficients of x as a polynomial of y, lowest order first, fitted by
// least squares to `points` samples (x, y(x)) of the forward polynomial
// y = sum forward[i] x^i, equally spaced over [minimumX, maximumX]. The
// order is `reverseOrder`, or count - 1 for -1; nothing for an order below -1
// or no forward coefficients. `reverse` receives order + 1 values.
// kErrorValueNotSupported naming the value for fewer points than
// coefficients, a range that is not finite or empty, or samples that do not
// determine the coefficients (a forward polynomial constant on the range).
// Nothing when the status holds an error.
QZVYXFU_API void calculateReversePolyCoeff(const double* forward, uint32_t count, double minimumX, double maximumX,
                                           int32_t points, int32_t reverseOrder, double* reverse, tStatus2& status);

}  // namespace nQZMSAI100
