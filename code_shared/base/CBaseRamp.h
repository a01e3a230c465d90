#pragma once

#include <cstdint>

// Compares two angles across the +-pi seam: 2 when they are equal modulo a full turn, 0 when a lies behind b
// (increasing a moves it towards b), 1 otherwise (also when the difference is not a number).
int32_t CompareWrappedAngles(float a, float b);

// An angle that follows a target by bounded steps. The owner reads and writes both fields directly; the ramp
// never wraps current, so while it turns across the seam current may leave [-pi, pi) until it snaps onto the
// target's own value.
class CBaseRamp {
 public:
  explicit CBaseRamp(float value = 0.0f) : current(value), target(value) {}

  // One step of at most delta (non-negative, radians) towards the target; a step past it lands on it.
  void Step(float delta);

  float current;
  float target;
};
