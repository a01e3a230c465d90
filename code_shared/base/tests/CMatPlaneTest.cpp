#include "code_shared/base/CMatPlane.h"

#include <gtest/gtest.h>

#include <vector>

#include "code_shared/base/CMatFrustumPlane.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatOrientedBox.h"
#include "code_shared/base/CMatSphere.h"
#include "code_shared/base/tests/CMatTestUtil.h"
#include "engine/display/CDspViewFrustum.h"

namespace {

const CMatBox kUnit({0, 0, 0}, {1, 1, 1});

TEST(CMatPlaneTest, ConstructionAndPoints) {
  const CMatPlane p({0, 1, 0}, CMatVector3(5, 2, 7));
  EXPECT_EQ(p.d, -2.0f);
  EXPECT_EQ(p.Distance({0, 3, 0}), 1.0f);
  EXPECT_EQ(p.ClassifyPoint({0, 3, 0}), 1);
  EXPECT_EQ(p.ClassifyPoint({0, 1, 0}), 2);
  EXPECT_EQ(p.ClassifyPoint({9, 2, 9}), 0);

  // Counter-clockwise seen from +y gives the normal +y, normalised even for long edges.
  const CMatPlane q = CMatPlane::FromPoints({0, 2, 0}, {0, 2, 10}, {10, 2, 0});
  EXPECT_TRUE(Near(q.normal, {0, 1, 0}));
  EXPECT_FLOAT_EQ(q.d, -2.0f);
  // A degenerate triangle gives the zero plane instead of NaN.
  const CMatPlane z = CMatPlane::FromPoints({1, 1, 1}, {1, 1, 1}, {2, 2, 2});
  EXPECT_EQ(z.normal, CMatVector3());
  EXPECT_EQ(z.d, 0.0f);
}

TEST(CMatPlaneTest, ClassifyBox) {
  struct Case {
    CMatPlane plane;
    int answer;
  } cases[] = {
      {CMatPlane({0, 1, 0}, -0.5f), 1},  // cuts the box
      {CMatPlane({0, 1, 0}, -2.0f), 2},  // y = 2: every corner behind
      {CMatPlane({0, 1, 0}, 1.0f), 0},   // y = -1: every corner in front
      {CMatPlane({0, 1, 0}, 0.0f), 0},   // the bottom face on the plane counts as in front
      {CMatPlane({0, 1, 0}, -1.0f), 1},  // the top face on the plane, the rest behind
  };
  for (const Case& c : cases) EXPECT_EQ(c.plane.ClassifyBox(kUnit), c.answer) << c.plane.d;
}

TEST(CMatPlaneTest, FrustumPlaneSelectors) {
  struct Case {
    CMatVector3 normal;
    uint32_t selector;
  } cases[] = {{{1, 1, 1}, 7},  {{-1, 1, 1}, 3},   {{1, -1, 1}, 5},
               {{1, 1, -1}, 6}, {{-1, -1, -1}, 0}, {{0, 0, 0}, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(CMatFrustumPlane::SelectorOf(c.normal), c.selector);
    // The positive vertex lies farthest along the normal.
    const CMatBox box({-1, -2, -3}, {1, 2, 3});
    CMatVector3 corners[8];
    box.GetCorners(corners);
    const float far = c.normal.Dot(CMatFrustumPlane::PositiveVertex(box, c.selector));
    const float near = c.normal.Dot(CMatFrustumPlane::NegativeVertex(box, c.selector));
    for (const CMatVector3& k : corners) {
      EXPECT_LE(c.normal.Dot(k), far);
      EXPECT_GE(c.normal.Dot(k), near);
    }
  }
  EXPECT_EQ(CMatFrustumPlane().selector, 7u);
  const CMatFrustumPlane f = CMatFrustumPlane::FromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  EXPECT_TRUE(Near(f.plane.normal, {0, 1, 0}));
  EXPECT_EQ(f.selector, 7u);
}

TEST(CMatPlaneTest, FrustumPlaneClassifyBoxFullAndQuick) {
  struct Case {
    float d;  // plane y + d = 0, normal +y
    int full, quick;
  } cases[] = {
      {1.0f, 0, 1},   // wholly in front
      {-0.5f, 1, 1},  // cutting
      {-2.0f, 2, 2},  // wholly behind
      {0.0f, 1, 1},   // the negative vertex exactly on the plane: touching, not inside
      {-1.0f, 1, 0},  // the positive vertex exactly on the plane
  };
  for (const Case& c : cases) {
    const CMatFrustumPlane p(CMatPlane({0, 1, 0}, c.d));
    EXPECT_EQ(p.ClassifyBox(kUnit, p.selector), c.full) << c.d;
    EXPECT_EQ(p.ClassifyBoxQuick(kUnit, p.selector), c.quick) << c.d;
  }
  const CMatFrustumPlane p(CMatPlane({0, 1, 0}, -0.5f));
  EXPECT_EQ(p.ClassifyBox(kUnit, 8), 1);
  EXPECT_EQ(p.ClassifyBoxQuick(kUnit, 8), 2);
  EXPECT_EQ(p.ClassifyBoxQuick(kUnit, 0xFFFFFFFFu), 2);
}

// An axis-aligned frustum around the box -10..10 (inward normals), in the view order near, far, right,
// left, top, bottom.
CDspViewFrustum CubeFrustum() {
  CDspViewFrustum f;
  f.planes[0] = CMatPlane({0, 0, 1}, 10.0f);
  f.planes[1] = CMatPlane({0, 0, -1}, 10.0f);
  f.planes[2] = CMatPlane({-1, 0, 0}, 10.0f);
  f.planes[3] = CMatPlane({1, 0, 0}, 10.0f);
  f.planes[4] = CMatPlane({0, -1, 0}, 10.0f);
  f.planes[5] = CMatPlane({0, 1, 0}, 10.0f);
  f.SetPlaneSelectors();
  return f;
}

TEST(CMatPlaneTest, BoxAgainstFrustumAndPlaneLists) {
  const CDspViewFrustum f = CubeFrustum();
  EXPECT_EQ(f.selectors[0], 7u);
  EXPECT_EQ(f.selectors[2], 3u);
  struct Case {
    CMatBox box;
    int answer;
    bool quick;
  } cases[] = {
      {CMatBox({-1, -1, -1}, {1, 1, 1}), 0, true},       {CMatBox({9, -1, -1}, {11, 1, 1}), 1, true},
      {CMatBox({10, -1, -1}, {11, 1, 1}), 1, true},  // touching the right plane from outside
      {CMatBox({-10, -1, -1}, {1, 1, 1}), 1, true},  // the negative vertex on the left plane
      {CMatBox({11, -1, -1}, {12, 1, 1}), 2, false},     {CMatBox({-1, -1, -30}, {1, 1, -11}), 2, false},
      {CMatBox({-20, -20, -20}, {20, 20, 20}), 1, true},
  };
  std::vector<CMatFrustumPlane> list;
  for (const CMatPlane& p : f.planes) list.emplace_back(p);
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyBoxFrustum(c.box, f), c.answer) << c.box.min.x << " " << c.box.min.z;
    EXPECT_EQ(ClassifyBoxPlanes(c.box, list), c.answer);
    EXPECT_EQ(BoxInFrustum(c.box, f), c.quick);
  }
  EXPECT_EQ(ClassifyBoxPlanes(CMatBox({100, 100, 100}, {101, 101, 101}), {}), 0);

  // A damaged selector makes the full test cautious (intersecting) and the quick one reject.
  CDspViewFrustum bad = f;
  bad.selectors[3] = 9;
  EXPECT_EQ(ClassifyBoxFrustum(CMatBox({-1, -1, -1}, {1, 1, 1}), bad), 1);
  EXPECT_FALSE(BoxInFrustum(CMatBox({-1, -1, -1}, {1, 1, 1}), bad));
}

TEST(CMatPlaneTest, SphereTests) {
  const CDspViewFrustum f = CubeFrustum();
  std::vector<CMatFrustumPlane> list;
  for (const CMatPlane& p : f.planes) list.emplace_back(p);
  struct Case {
    CMatSphere sphere;
    int answer;
  } cases[] = {
      {CMatSphere(1, {0, 0, 0}), 0},
      {CMatSphere(10, {0, 0, 0}), 1},  // exactly radius in front of every plane
      {CMatSphere(2, {9.5f, 0, 0}), 1},
      {CMatSphere(1, {11, 0, 0}), 1},  // touching from outside
      {CMatSphere(1, {11.5f, 0, 0}), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifySphereFrustum(c.sphere, f), c.answer) << c.sphere.centre.x << " r " << c.sphere.radius;
    EXPECT_EQ(ClassifySpherePlanes(c.sphere, list), c.answer);
  }

  struct BoxCase {
    CMatSphere sphere;
    int answer;
  } boxCases[] = {
      {CMatSphere(0.1f, {0.5f, 0.5f, 0.5f}), 0}, {CMatSphere(1, {2, 0.5f, 0.5f}), 0},
      {CMatSphere(0.9f, {2, 0.5f, 0.5f}), 2},    {CMatSphere(0.5f, {0.5f, -0.6f, 0.5f}), 2},
      {CMatSphere(5, {0.5f, 0.5f, 0.5f}), 0},    {CMatSphere(0.5f, {1.4f, 1.4f, 1.4f}), 0},
  };
  for (const BoxCase& c : boxCases) {
    EXPECT_EQ(ClassifySphereBox(c.sphere, kUnit), c.answer);
    EXPECT_EQ(SphereTouchesBox(c.sphere, kUnit), c.answer != 2);
  }
}

TEST(CMatPlaneTest, OrientedBoxAgainstFrustum) {
  const CDspViewFrustum f = CubeFrustum();
  // A box of half extent 1 turned 45 degrees about y reaches sqrt(2) along x.
  const CMatMatrix33 turn = CMatMatrix33::FromAxisRotation(1, 0.7853982f);
  const CMatBox box({-1, -1, -1}, {1, 1, 1});
  const CMatOrientedBox centred(box, CMatMatrix43(turn, {0, 0, 0}));
  EXPECT_TRUE(Near(centred.axis[0], turn.row[0]));
  EXPECT_EQ(centred.centre, CMatVector3());
  struct Case {
    float x;
    int answer;
  } cases[] = {{0, 0}, {8.5f, 0}, {9, 1}, {11, 1}, {11.5f, 2}};
  for (const Case& c : cases) {
    const CMatOrientedBox obb(box, CMatMatrix43(turn, {c.x, 0, 0}));
    EXPECT_EQ(ClassifyOrientedBoxFrustum(obb, f), c.answer) << c.x;
  }
  // Centre and half-axes of a box that is off the origin and stretched.
  const CMatOrientedBox moved(CMatBox({2, 0, 0}, {6, 2, 2}), CMatMatrix43(CMatMatrix33(), {1, 1, 1}));
  EXPECT_EQ(moved.centre, CMatVector3(5, 2, 2));
  EXPECT_EQ(moved.axis[0], CMatVector3(2, 0, 0));
  EXPECT_EQ(moved.axis[1], CMatVector3(0, 1, 0));
}

TEST(CMatPlaneTest, BuildBoxPlanesFaceInwards) {
  CMatMatrix43 m(CMatMatrix33::FromEulerAngles(0.3f, -0.8f, 1.2f), {5, -2, 3});
  for (CMatVector3& r : m.rotation.row) r *= 2.0f;
  std::vector<CMatFrustumPlane> planes(3);
  BuildBoxPlanes(m, planes);
  ASSERT_EQ(planes.size(), 6u);
  // Face order y-, y+, x-, x+, z-, z+: each plane's normal is the matching axis pointing inwards.
  const CMatVector3 inward[6] = {m.rotation.row[1],  -m.rotation.row[1], m.rotation.row[0],
                                 -m.rotation.row[0], m.rotation.row[2],  -m.rotation.row[2]};
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(Near(planes[i].plane.normal, inward[i].Normalized())) << i;
    EXPECT_EQ(planes[i].selector, CMatFrustumPlane::SelectorOf(planes[i].plane.normal));
    EXPECT_NEAR(planes[i].plane.Distance(m.translation), 2.0f, 1e-4f) << i;
  }
  // The placed cube itself is inside its planes; a point beyond a face is not.
  EXPECT_EQ(ClassifySpherePlanes(CMatSphere(0.5f, m.translation), planes), 0);
  EXPECT_EQ(ClassifySpherePlanes(CMatSphere(0.5f, m.TransformPoint({0, 0, 1.5f})), planes), 2);
}

}  // namespace
