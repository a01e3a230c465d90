// Detour's units are a tenth of the world's: the mesh and the crowd convert points with these.
#pragma once

#include "code_shared/base/CMatVector3.h"

namespace Navigation {

inline constexpr float kToNav = 0.1f;
inline constexpr float kFromNav = 10.0f;

inline void ToNav(const CMatVector3& v, float* out) {
  out[0] = v.x * kToNav;
  out[1] = v.y * kToNav;
  out[2] = v.z * kToNav;
}

inline CMatVector3 FromNav(const float* v) {
  return CMatVector3(v[0] * kFromNav, v[1] * kFromNav, v[2] * kFromNav);
}

}  // namespace Navigation
