/*
 * Reduces a rosette's two or three gage strains to the one measurement its calculated channel
 * names. The first switch turns the gages into ex, ey and gxy, and middle, radius and principal
 * follow from these. The second switch picks the result, so a new rosette type touches only the
 * first and a new measurement only the second.
 */
#include "channels/rosettes.h"

#include <cmath>

#include <qzvyx/channelApi.h>

namespace nQZMSAI100 {

using namespace nQZVYXA100;

double rosetteValue(const tCalculatedChannel& calculation, const double* e) {
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  double ex = e[0], ey = 0.0, gxy = 0.0;
  switch (calculation.rosetteType) {
    case kRosetteRectangular:
      ey = e[2];
      gxy = 2.0 * e[1] - e[0] - e[2];
      break;
    case kRosetteDelta:
      ey = (2.0 * e[1] + 2.0 * e[2] - e[0]) / 3.0;
      gxy = 2.0 * (e[1] - e[2]) / std::sqrt(3.0);
      break;
    default:  // tee
      ey = e[1];
      break;
  }
  const double middle = (ex + ey) / 2.0;
  const double radius = std::hypot((ex - ey) / 2.0, gxy / 2.0);
  // The angles from the first gage, then from the specimen's x axis.
  const double principal = std::atan2(gxy, ex - ey) / 2.0 * kDegrees;
  const double turn = -calculation.gageOrientation / kDegrees;  // the x axis seen from the first gage
  // The strain transformation uses the doubled angle: at an orientation of 90 degrees c is -1 and
  // s about 0, so the x strain reads ey.
  const double c = std::cos(2.0 * turn), s = std::sin(2.0 * turn);
  switch (calculation.measurement) {
    case kRosettePrincipalStrain1: return middle + radius;
    case kRosettePrincipalStrain2: return middle - radius;
    case kRosettePrincipalStrainAngle: return principal + calculation.gageOrientation;
    case kRosetteCartesianStrainX: return middle + (ex - ey) / 2.0 * c + gxy / 2.0 * s;
    case kRosetteCartesianStrainY: return middle - (ex - ey) / 2.0 * c - gxy / 2.0 * s;
    case kRosetteCartesianShearStrainXY: return -(ex - ey) * s + gxy * c;
    case kRosetteMaxShearStrain: return 2.0 * radius;
    case kRosetteMaxShearStrainAngle: return principal + 45.0 + calculation.gageOrientation;
    default: return 0.0;
  }
}

}  // namespace nQZMSAI100
