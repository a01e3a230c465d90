// The plain render-core records the math works with: the ray-plane crossing and the orbit camera.
#include <gtest/gtest.h>

#include "code_shared/base/CMatRay.h"
#include "engine/display/CCamTarget.h"

namespace {

TEST(CMatRenderRecordsTest, IntersectRayPlane) {
  const CMatPlane ground({0, 1, 0}, -1.0f);  // y = 1
  struct Case {
    CMatVector3 origin, direction;
    bool flag;
    float numerator, denominator;
  } cases[] = {
      {{0, 3, 0}, {0, -1, 0}, false, -2, -1},    // towards the plane: parameter 2
      {{0, 3, 0}, {0, 1, 0}, true, -2, 1},       // away from it: the plane lies behind
      {{0, 3, 0}, {1, 0, 0}, false, 0, 0},       // parallel, off the plane
      {{5, 1, 0}, {1, 0, 0}, true, 0, 0},        // parallel, in the plane
      {{0, 1, 0}, {0, -1, 0}, true, -0.0f, -1},  // starting on the plane: parameter 0 counts as behind
  };
  for (const Case& c : cases) {
    CMatRay ray;
    ray.Set(c.origin, c.direction);
    const CDspRayPlaneCrossing r = IntersectRayPlane(ray, ground);
    EXPECT_EQ(r.flag, c.flag) << c.origin.y << " " << c.direction.x << " " << c.direction.y;
    EXPECT_EQ(r.numerator, c.numerator);
    EXPECT_EQ(r.denominator, c.denominator);
  }
}

TEST(CMatRenderRecordsTest, CameraDefaultsAndInterpolation) {
  const CCamTarget def;
  EXPECT_FLOAT_EQ(def.upperPitchLimit, 1.2f * 1.5707964f);
  EXPECT_FLOAT_EQ(def.lowerPitchLimit, 0.95f * 1.5707964f);
  EXPECT_EQ(def.distance, 1.0f);
  EXPECT_EQ(def.minDistance, 0.001f);

  CCamTarget a, b;
  a.target = {0, 0, 0};
  b.target = {10, 0, -4};
  a.pitch = 0.2f;
  b.pitch = 0.6f;
  a.distance = 10;
  b.distance = 20;
  b.minDistance = 0.101f;
  struct Case {
    float fromYaw, toYaw, t, yaw;
  } cases[] = {
      {0.0f, 1.0f, 0.5f, 0.5f},
      {3.0f, -3.0f, 0.5f, -3.1415927f},  // across pi, not through 0
      {-3.0f, 3.0f, 0.25f, -3.0708f},
      {0.5f, 0.5f, 0.7f, 0.5f},
  };
  for (const Case& c : cases) {
    CCamTarget x = a;
    x.yaw = c.fromYaw;
    CCamTarget y = b;
    y.yaw = c.toYaw;
    Lerp(x, y, c.t);
    EXPECT_NEAR(x.yaw, c.yaw, 1e-4f) << c.fromYaw << " -> " << c.toYaw;
    EXPECT_GE(x.yaw, -3.1415927f);
    EXPECT_LT(x.yaw, 3.1415927f);
  }
  Lerp(a, b, 0.5f);
  EXPECT_EQ(a.target, CMatVector3(5, 0, -2));
  EXPECT_FLOAT_EQ(a.pitch, 0.4f);
  EXPECT_FLOAT_EQ(a.distance, 15.0f);
  EXPECT_FLOAT_EQ(a.minDistance, 0.051f);
}

}  // namespace
