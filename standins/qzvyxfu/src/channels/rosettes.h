// The equations of strain-gage rosettes: a calculated channel's value from
// its gages' strains of one scan.
#pragma once

#include <qzvyx/taskSettings.h>

namespace nQZMSAI100 {

// The measurement `calculation` names from the strains of its gages, in
// the rosette's order (two for a tee, three otherwise). The gages' strains
// give the cartesian strains in the frame of the first gage:
//   rectangular (0, 45, 90 degrees): ex = a, ey = c, gxy = 2b - a - c;
//   delta (0, 60, 120 degrees):      ex = a, ey = (2b + 2c - a) / 3, gxy = 2(b - c) / sqrt(3);
//   tee (0, 90 degrees):             ex = a, ey = b, gxy = 0;
// the principal strains (ex + ey) / 2 +- sqrt(((ex - ey) / 2)^2 + (gxy / 2)^2)
// with the first principal axis at atan2(gxy, ex - ey) / 2 from the first
// gage, the largest shear strain their difference, its axis 45 degrees past
// the first principal one. The specimen's x axis lies `gageOrientation`
// degrees before the first gage: the cartesian strains and the angles are
// given in the specimen's axes (angles in degrees).
double rosetteValue(const tCalculatedChannel& calculation, const double* strains);

}  // namespace nQZMSAI100
