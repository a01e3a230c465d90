// View volumes from view-projection matrices and the ray tests.
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/base/CMatRay.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/display/CDspViewParameters.h"

namespace {

TEST(CDspViewFrustumTest, IdentityGivesTheClipCube) {
  const CDspViewFrustum f;
  const CMatVector3 corners[8] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0},
                                  {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.corners[i], corners[i]) << i;
  const CMatPlane planes[6] = {{{0, 0, 1}, 0.0f}, {{0, 0, -1}, 1.0f}, {{-1, 0, 0}, 1.0f},
                               {{1, 0, 0}, 1.0f}, {{0, -1, 0}, 1.0f}, {{0, 1, 0}, 1.0f}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.planes[i], planes[i]) << i;
  EXPECT_EQ(f.eye, CMatVector3(0, 0, 0.5f));  // orthographic: between the near and far centres
  EXPECT_EQ(f.forward, CMatVector3(0, 0, 1));
  EXPECT_EQ(f.up, CMatVector3(0, 1, 0));
  EXPECT_EQ(f.right, CMatVector3(1, 0, 0));
  EXPECT_EQ(f.selectors[0], 7u);
  EXPECT_EQ(f.selectors[2], 3u);
}

TEST(CDspViewFrustumTest, SelectorsFollowTheNormals) {
  CDspViewFrustum f;
  struct Case {
    CMatVector3 normal;
    uint32_t selector;
  } cases[] = {{{-0.5f, 0.2f, 0}, 3}, {{1, -1, -1}, 4}, {{0, 0, 0}, 7}, {{-1, -1, -1}, 0}};
  for (const Case& c : cases) {
    f.planes[0].normal = c.normal;
    f.SetPlaneSelectors();
    EXPECT_EQ(f.selectors[0], c.selector);
  }
}

TEST(CDspViewFrustumTest, PerspectiveEyeAxesAndFarDistance) {
  CMatMatrix44 projection;
  BuildPerspectiveProjection(projection, 1.0471976f * 2, 1.0f, 1.0f, 100.0f);
  CMatMatrix43 camera;  // eye at (0, 0, -5) looking along +z
  camera.translation = {0, 0, -5};
  CDspViewFrustum f;
  f.FromMatrix(camera.Inverse().ToMatrix44() * projection);
  EXPECT_NEAR(f.eye.z, -5.0f, 1e-4f);
  EXPECT_NEAR(f.forward.z, 1.0f, 1e-5f);
  EXPECT_NEAR(f.corners[0].z, -4.0f, 1e-4f);
  EXPECT_NEAR(f.corners[4].z, 95.0f, 1e-2f);
  EXPECT_NEAR(f.planes[0].Distance({0, 0, -4}), 0.0f, 1e-4f);
  EXPECT_NEAR(f.planes[1].Distance({0, 0, 95}), 0.0f, 1e-3f);
  EXPECT_GT(f.extents[0], 0.0f);
  f.SetFarDistance(500.0f);
  EXPECT_NEAR(f.corners[4].z, 495.0f, 0.1f);
  EXPECT_NEAR(f.corners[0].z, -4.0f, 1e-3f);
  const CDspViewFrustum copy = f;
  EXPECT_EQ(copy.corners[5], f.corners[5]);
  // A distance the matrix cannot reach changes nothing.
  CDspViewFrustum identity;
  identity.SetFarDistance(1.0f);
  EXPECT_EQ(identity.corners[4], CMatVector3(-1, -1, 1));
}

TEST(CDspViewFrustumTest, RayPlaneParallelTolerance) {
  const CMatPlane ground({0, 1, 0}, 0.0f);
  struct Case {
    float height;
    bool inPlane;
  } cases[] = {{1e-8f, true}, {1e-3f, false}, {0.0f, true}};
  for (const Case& c : cases) {
    CMatRay ray;
    ray.Set({0, c.height, 0}, {1, 0, 0});
    const CDspRayPlaneCrossing r = IntersectRayPlane(ray, ground);
    EXPECT_EQ(r.flag, c.inPlane) << c.height;
    EXPECT_EQ(r.denominator, 0.0f);
  }
}

TEST(CDspViewFrustumTest, RayBox) {
  const CMatBox box({-1, -1, -1}, {1, 1, 1});
  struct Case {
    CMatVector3 origin, direction;
    bool hit;
    float t;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, true, 1.0f},    // from inside: only the exit face
      {{-5, 0, 0}, {1, 0, 0}, true, 4.0f},   // entry face first
      {{-5, 2, 0}, {1, 0, 0}, false, 0.0f},  // passes above
      {{5, 0, 0}, {1, 0, 0}, false, 0.0f},   // box behind
      {{-5, 1, 0}, {1, 0, 0}, true, 4.0f},   // along an edge: bounds are inclusive
  };
  for (const Case& c : cases) {
    CMatRay ray;
    ray.Set(c.origin, c.direction);
    const CDspRayPlaneCrossing r = IntersectRayBox(ray, box);
    EXPECT_EQ(r.flag, c.hit) << c.origin.x << " " << c.origin.y;
    if (c.hit) {
      EXPECT_FLOAT_EQ(r.numerator / r.denominator, c.t);
      EXPECT_EQ(r.denominator, 1.0f);
    }
  }
  CMatVector3 size;
  box.GetSize(size);
  EXPECT_EQ(size, CMatVector3(2, 2, 2));
}

TEST(CDspViewFrustumTest, RayTrianglesNearestWithStride) {
  // Two quads facing the ray at z = 2 and z = 5, positions padded to 16 bytes as the scene passes them.
  struct Position {
    float x, y, z, pad;
  } positions[] = {{-1, -1, 5, 0}, {1, -1, 5, 0}, {0, 1, 5, 0}, {-1, -1, 2, 0}, {1, -1, 2, 0}, {0, 1, 2, 0}};
  const uint16_t indices[] = {0, 1, 2, 3, 5, 4, 0, 1, 9};  // the second is wound the other way
  CMatRay ray;
  ray.Set({0, 0, 0}, {0, 0, 1});
  CDspRayPlaneCrossing r;
  ASSERT_TRUE(IntersectRayTriangles(2, &r, ray, positions, indices, 6, sizeof(Position)));
  EXPECT_GT(r.denominator, 0.0f);
  EXPECT_FLOAT_EQ(r.numerator / r.denominator, 2.0f);
  // An index beyond the vertices is skipped, never read.
  EXPECT_TRUE(IntersectRayTriangles(3, &r, ray, positions, indices, 6, sizeof(Position)));
  // Everything behind the origin, or a ray passing beside the triangles: no hit.
  ray.Set({0, 0, 10}, {0, 0, 1});
  EXPECT_FALSE(IntersectRayTriangles(2, &r, ray, positions, indices, 6, sizeof(Position)));
  ray.Set({3, 0, 0}, {0, 0, 1});
  EXPECT_FALSE(IntersectRayTriangles(2, &r, ray, positions, indices, 6, sizeof(Position)));
  EXPECT_FALSE(r.flag);
}

TEST(CDspViewFrustumTest, RotationAndHeading) {
  CMatMatrix33 orientation;
  RotateOrientation({0, 0, 1}, orientation, 3.1415927f / 2);
  // v x k with k = z turns x into -y.
  EXPECT_NEAR(orientation.row[0].y, -1.0f, 1e-6f);
  EXPECT_NEAR(orientation.row[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(orientation.row[2].z, 1.0f, 1e-6f);
  float heading = 0, pitch = 0;
  HeadingPitch({1, 0, 0}, &heading, &pitch);
  EXPECT_FLOAT_EQ(heading, 3.1415927f / 2);
  EXPECT_EQ(pitch, 0.0f);
  HeadingPitch({0, 2, 0}, &heading, &pitch);
  EXPECT_FLOAT_EQ(pitch, 3.1415927f / 2);
  HeadingPitch({0, 0, 0}, &heading, &pitch);
  EXPECT_EQ(pitch, 0.0f);
}

}  // namespace
