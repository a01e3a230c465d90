// Scalar helpers every subsystem computes with: interpolation, clamping, rounding and angle units.
// The exact rounding rules matter: rules and savegames depend on them giving the same integers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// low when x < low, else high when x > high, else x.
constexpr float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

// A 64-bit intermediate held at the ends of a narrower integer type, for values computed from data.
template <typename T>
constexpr T SaturateToInt(int64_t v) {
  constexpr int64_t low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
  return static_cast<T>(v < low ? low : (v > high ? high : v));
}

// A float computed from data, truncated toward zero and held at the ends of an integer type; NaN gives 0.
// Converting a value out of the type's range would be undefined.
template <typename T>
constexpr T SaturateFloatToInt(double v) {
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
  if (!(v == v)) return 0;
  if (v <= low) return std::numeric_limits<T>::min();
  if (v >= high) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// On ties both answer the second argument.
constexpr float MinFloat(float a, float b) { return b > a ? a : b; }
constexpr float MaxFloat(float a, float b) { return b < a ? a : b; }
constexpr float AbsFloatValue(float x) { return x >= 0.0f ? x : -x; }

inline int CeilToInt(float x) { return static_cast<int>(std::ceil(x)); }

// x - 0.49999988 rounded to nearest, ties to even: the floor of x, except within 1.2e-7 below an integer.
inline int FloorToInt(float x) { return static_cast<int>(std::nearbyint(x - 0.49999988f)); }

// The integer part plus one when the fraction left is at least 0.5; negative values round towards zero
// (-2.5 gives -2, -2.7 gives -2).
inline int RoundToInt(float x) {
  const int t = static_cast<int>(x);
  return x - static_cast<float>(t) >= 0.5f ? t + 1 : t;
}

constexpr float DegToRad(float degrees) { return degrees * 0.017453292f; }

constexpr float GetFloatValue(const float* p) { return *p; }
