#include "code_shared/base/CMatBox.h"

#include <gtest/gtest.h>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatPlane.h"
#include "code_shared/base/CMatRect.h"
#include "code_shared/base/tests/CMatTestUtil.h"

namespace {

const CMatBox kUnit({0, 0, 0}, {1, 1, 1});

TEST(CMatBoxTest, CornerOrder) {
  const CMatBox box({-1, -2, -3}, {1, 2, 3});
  CMatVector3 c[8];
  box.GetCorners(c);
  const CMatVector3 expected[8] = {{-1, -2, -3}, {-1, 2, -3}, {1, 2, -3}, {1, -2, -3},
                                   {-1, -2, 3},  {-1, 2, 3},  {1, 2, 3},  {1, -2, 3}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], expected[i]) << i;
  EXPECT_EQ(box.GetCenter(), CMatVector3());
}

TEST(CMatBoxTest, ExtendClampDistance) {
  CMatBox box({0, 0, 0}, {0, 0, 0});
  box.Extend({1, -1, 2});
  box.Extend({-3, 0.5f, 0});
  EXPECT_EQ(box, CMatBox({-3, -1, 0}, {1, 0.5f, 2}));
  EXPECT_EQ(box.Clamp({5, -5, 1}), CMatVector3(1, -1, 1));

  struct Case {
    CMatVector3 p;
    float distance;
  } cases[] = {{{0.5f, 0.5f, 0.5f}, 0}, {{2, 0.5f, 0.5f}, 1},    {{-1, 0.5f, 0.5f}, 1},
               {{1, 1, 1}, 0},          {{2, 2, 1}, 1.4142135f}, {{1.5f, -2, 3}, 2.8722813f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(kUnit.Distance(c.p), c.distance) << c.p.x << " " << c.p.y;
}

TEST(CMatBoxTest, TransformedBoxes) {
  // A quarter turn about z: the rows send x to +y and y to -x.
  const CMatMatrix33 turn({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  const CMatBox box({0, 0, 0}, {2, 1, 1});
  EXPECT_EQ(box.TransformedFast(turn), CMatBox({-1, 0, 0}, {0, 2, 1}));
  EXPECT_EQ(box.Transformed(CMatMatrix43(turn, {10, 0, 0})), CMatBox({9, 0, 0}, {10, 2, 1}));
}

TEST(CMatBoxTest, IntersectsAndClassify) {
  struct Case {
    CMatBox a, b;
    bool intersects;
    int classify;
  } cases[] = {
      {kUnit, kUnit, true, 1},                                            // identical: not strictly inside
      {CMatBox({0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}), kUnit, true, 0},  // strictly inside
      {kUnit, CMatBox({0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}), true, 1},  // containing
      {kUnit, CMatBox({1, 0, 0}, {2, 1, 1}), true, 1},                    // touching faces
      {kUnit, CMatBox({1.01f, 0, 0}, {2, 1, 1}), false, 2},               // apart on x
      {kUnit, CMatBox({0, 0, -2}, {1, 1, -0.5f}), false, 2},              // apart on z
      {CMatBox({0, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}), kUnit, true, 1},     // sharing the min face
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
    EXPECT_EQ(c.a.Classify(c.b), c.classify);
  }
}

TEST(CMatBoxTest, ProjectToRect) {
  // Projection that halves x and y through w = 2, with the y axis flipped so min and max swap.
  CMatMatrix44 m;
  m.m[1][1] = -1;
  m.m[3][3] = 2;
  const CMatRect r = CMatBox({-2, -4, 0}, {2, 4, 1}).ProjectToRect(m);
  EXPECT_EQ(r, (CMatRect{-1, -2, 2, 4}));
}

TEST(CMatBoxTest, IntersectPlane) {
  struct Case {
    CMatPlane plane;
    int count;
  } cases[] = {
      {CMatPlane({1, 1, 1}, -1.5f), 6},  // the hexagon through the centre
      {CMatPlane({0, 1, 0}, -0.5f), 4},  // a horizontal cut
      {CMatPlane({1, 1, 1}, -0.5f), 3},  // a corner cut
      {CMatPlane({0, 1, 0}, -2.0f), 0},  // missing the box
      {CMatPlane({1, 1, 1}, 0.0f), 1},   // through corner 0 only: its three edges meet there
      {CMatPlane({0, 1, 0}, 0.0f), 4},   // the bottom face: only the vertical edges cross it
  };
  for (const Case& c : cases) {
    CMatVector3 pts[6];
    const int n = kUnit.IntersectPlane(c.plane, pts);
    EXPECT_EQ(n, c.count) << c.plane.normal.x << " " << c.plane.normal.y << " " << c.plane.d;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(c.plane.Distance(pts[i]), 0.0f, 1e-5f);
      EXPECT_NEAR(kUnit.Distance(pts[i]), 0.0f, 1e-5f);
    }
  }
  // The horizontal cut meets the vertical edges in edge order: (0,1), (2,3), (4,5), (6,7).
  CMatVector3 pts[6];
  ASSERT_EQ(kUnit.IntersectPlane(CMatPlane({0, 1, 0}, -0.5f), pts), 4);
  EXPECT_TRUE(Near(pts[0], {0, 0.5f, 0}));
  EXPECT_TRUE(Near(pts[1], {1, 0.5f, 0}));
  EXPECT_TRUE(Near(pts[2], {0, 0.5f, 1}));
  EXPECT_TRUE(Near(pts[3], {1, 0.5f, 1}));
}

}  // namespace
