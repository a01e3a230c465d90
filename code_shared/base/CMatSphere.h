// Bounding sphere (centre and radius) of scene objects and effect volumes.
#pragma once

#include "code_shared/base/CMatVector3.h"

struct CMatSphere {
  CMatVector3 centre;
  float radius = 0.0f;

  constexpr CMatSphere() = default;
  constexpr CMatSphere(float r, const CMatVector3& c) : centre(c), radius(r) {}
  constexpr bool operator==(const CMatSphere&) const = default;

  constexpr float GetRadius() const { return radius; }
};
