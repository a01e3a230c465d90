// The library's angle constants and the wrap and interpolation of angles (radians).
#pragma once

namespace glowcraft {

// The single-precision value nearest pi.
inline constexpr float MAT_PI = 3.1415927f;
inline constexpr float MAT_HALF_PI = 0.5f * MAT_PI;  // 1.5707964
inline constexpr float MAT_TWO_PI = 2.0f * MAT_PI;   // 6.2831855

// a brought into [-pi, pi): pi and -pi both give -pi.
float WrapAngle(float a);
// From a towards b along the shorter arc (opposite directions the decreasing way), t not clamped, wrapped.
float LerpAngle(float a, float b, float t);

}  // namespace glowcraft
