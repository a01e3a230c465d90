// Componentwise comparison of vectors for the mathematics tests.
#pragma once

#include <gtest/gtest.h>

#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

inline void ExpectVectorNear(const CMatVector3& got, const CMatVector3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace glowcraft
