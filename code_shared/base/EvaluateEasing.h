// The easing curves that fades and timed blends share.
#pragma once

#include <cmath>
#include <cstdint>

struct CUIEasing {
  int32_t type = 0;        // 0 linear, 1 power, 2 inverse power, 3 sine, 4 sine to a power
  float parameter = 1.0f;  // the exponent of types 1, 2 and 4
};

// t in 0..1. Powers are taken in double precision and rounded to float.
inline float EvaluateEasing(const CUIEasing& easing, float t) {
  constexpr float kHalfPi = 1.5707964f;
  switch (easing.type) {
    case 1:
      return float(std::pow(double(t), double(easing.parameter)));
    case 2:
      return 1.0f - float(std::pow(double(1.0f - t), double(easing.parameter)));
    case 3:
      return std::sin(t * kHalfPi);
    case 4:
      return float(std::pow(double(std::sin(t * kHalfPi)), double(easing.parameter)));
    default:
      return t;
  }
}
