/*
 * Builds a 2-D rotation from the cosine and sine of one angle in radians.
 */
#include "glowcraft/math/CMatMatrix22.h"

#include <cmath>

namespace glowcraft {

CMatMatrix22& CMatMatrix22::FromRotation(CMatMatrix22& out, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  out = Zero;
  out.m[0][0] = c;
  out.m[0][1] = -s;
  out.m[1][0] = s;
  out.m[1][1] = c;
  return out;
}

}  // namespace glowcraft
