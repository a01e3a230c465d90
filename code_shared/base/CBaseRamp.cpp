#include "CBaseRamp.h"

#include <cmath>

namespace {
// A full turn as the single-precision value, kept as a double for the division and the multiplication.
constexpr double kFullTurn = 6.2831854820251465;
}  // namespace

int32_t CompareWrappedAngles(float a, float b) {
  // Every intermediate is rounded to single precision so that the seam falls where it always has.
  const float d = a - b;
  const float q = static_cast<float>(static_cast<double>(d) / kFullTurn);
  const float rounded = std::floor(static_cast<float>(q + 0.5f));
  const float fraction = q - rounded;
  const float w = static_cast<float>(static_cast<double>(fraction) * kFullTurn);
  if (w == 0.0f) return 2;
  if (w < 0.0f) return 0;
  return 1;
}

void CBaseRamp::Step(float delta) {
  switch (CompareWrappedAngles(current, target)) {
    case 0:
      current = current + delta;
      if (CompareWrappedAngles(current, target) == 1) current = target;
      break;
    case 1:
      current = current - delta;
      if (CompareWrappedAngles(current, target) == 0) current = target;
      break;
    default:
      break;
  }
}
