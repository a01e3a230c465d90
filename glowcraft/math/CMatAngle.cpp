/*
 * Wrapping subtracts the nearest whole number of turns; interpolation wraps both ends, corrects
 * their difference by at most one turn, and wraps the sum.
 */
#include "glowcraft/math/CMatAngle.h"

#include <cmath>

namespace glowcraft {

float WrapAngle(float a) {
  const float turns = a / (2.0f * MAT_PI);
  const float whole = std::floor(turns + 0.5f);
  return (turns - whole) * 2.0f * MAT_PI;
}

float LerpAngle(float a, float b, float t) {
  float d = WrapAngle(b) - WrapAngle(a);
  if (d < -MAT_PI) {
    d = d + MAT_TWO_PI;
  } else if (d >= MAT_PI) {
    d = d - MAT_TWO_PI;
  }
  return WrapAngle(a + d * t);
}

}  // namespace glowcraft
