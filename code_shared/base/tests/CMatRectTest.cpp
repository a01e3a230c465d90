#include "code_shared/base/CMatRect.h"

#include <gtest/gtest.h>

namespace {

TEST(CMatRectTest, AccessorsAndContains) {
  const CMatRect r(10, 20, 30, 40);
  EXPECT_EQ(r, (CMatRect{10, 20, 30, 40}));
  EXPECT_EQ(r.right, 40.0f);
  EXPECT_EQ(r.bottom, 60.0f);
  EXPECT_EQ(r.GetWidth(), 30.0f);
  EXPECT_EQ(r.GetHeight(), 40.0f);
  EXPECT_EQ(r.GetW(), 60.0f);
  EXPECT_EQ(r.RectCenterX(), 25.0f);
  EXPECT_EQ(r.RectCenterY(), 40.0f);
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {{10, 20, true}, {39.9f, 59.9f, true}, {40, 30, false}, {20, 60, false}, {9.9f, 30, false}};
  for (const Case& c : cases) EXPECT_EQ(r.RectContains(c.x, c.y), c.inside) << c.x << " " << c.y;
}

TEST(CMatRectTest, ClipAndNormalize) {
  const CMatRect clip(0, 0, 100, 100);
  CMatRect inside(-10, 50, 50, 100);
  clip.Clip(inside);
  EXPECT_EQ(inside.left, 0.0f);
  EXPECT_EQ(inside.right, 40.0f);
  EXPECT_EQ(inside.top, 50.0f);
  EXPECT_EQ(inside.bottom, 100.0f);
  // Wholly to the left: collapses onto the left edge.
  CMatRect left(-50, 10, 20, 20);
  clip.Clip(left);
  EXPECT_EQ(left.left, 0.0f);
  EXPECT_EQ(left.right, 0.0f);

  CMatRect reversed;
  reversed.left = 5;
  reversed.right = 1;
  reversed.top = 9;
  reversed.bottom = 3;
  reversed.Normalize();
  EXPECT_EQ(reversed, (CMatRect{1, 3, 4, 6}));
}

TEST(CMatRectTest, ClipLineToRect) {
  // Rectangle x 0..10, y 0..10 (top 0, bottom 10).
  const CMatRect rect(0, 0, 10, 10);
  struct Case {
    CMatVector2 p0, p1;
    int answer;
    CMatVector2 q0, q1;  // the points afterwards
  } cases[] = {
      {{2, 2}, {8, 8}, 1, {2, 2}, {8, 8}},          // inside: untouched
      {{-5, 1}, {-1, 9}, 2, {-5, 1}, {-1, 9}},      // wholly left: outcodes share the left bit
      {{2, -3}, {8, -1}, 2, {2, -3}, {8, -1}},      // wholly above
      {{-5, 5}, {15, 5}, 1, {0, 5}, {10, 5}},       // across, left to right
      {{5, 15}, {5, -5}, 1, {5, 10}, {5, 0}},       // across, bottom to top
      {{-5, 6}, {4, 15}, 2, {0, 11}, {4, 15}},      // passes the corner outside: codes meet in bottom
      {{-5, 5}, {5, 15}, 1, {0, 10}, {0, 10}},      // through the corner itself
      {{-2, 8}, {8, -2}, 1, {0, 6}, {6, 0}},        // cuts the top-left corner
      {{10, 10}, {20, 20}, 1, {10, 10}, {10, 10}},  // touches the corner from outside
  };
  for (const Case& c : cases) {
    CMatVector2 p0 = c.p0, p1 = c.p1;
    EXPECT_EQ(ClipLineToRect(rect, p0, p1), c.answer)
        << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y;
    EXPECT_NEAR(p0.x, c.q0.x, 1e-5f);
    EXPECT_NEAR(p0.y, c.q0.y, 1e-5f);
    EXPECT_NEAR(p1.x, c.q1.x, 1e-5f);
    EXPECT_NEAR(p1.y, c.q1.y, 1e-5f);
  }
}

}  // namespace
