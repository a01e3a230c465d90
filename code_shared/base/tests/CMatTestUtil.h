// Near-equality checks for the math tests.
#pragma once

#include <gtest/gtest.h>

#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"

inline ::testing::AssertionResult Near(const CMatVector3& a, const CMatVector3& b, float eps = 1e-5f) {
  // The bound is inclusive and holds per component, not for the distance between the vectors. A
  // NaN component makes its <= false, so the check fails.
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult Near(const CMatMatrix33& a, const CMatMatrix33& b, float eps = 1e-5f) {
  // Rows go through the vector overload, so eps bounds single elements; the first row that differs
  // ends the loop.
  for (int i = 0; i < 3; ++i) {
    ::testing::AssertionResult r = Near(a.row[i], b.row[i], eps);
    if (!r) return r << " in row " << i;
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const CMatMatrix44& a, const CMatMatrix44& b, float eps = 1e-5f) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Only the first differing element is reported, with its row and column, even when several
      // are off.
      if (std::fabs(a.m[i][j] - b.m[i][j]) > eps) {
        return ::testing::AssertionFailure()
               << "[" << i << "][" << j << "] " << a.m[i][j] << " vs " << b.m[i][j];
      }
    }
  }
  return ::testing::AssertionSuccess();
}
