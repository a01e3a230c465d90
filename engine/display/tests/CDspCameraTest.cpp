// Projections, the view parameter block, angle functions, the orbit camera and the small value functions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/CCamTarget.h"
#include "engine/display/CDspViewParameters.h"
#include "engine/display/DspValueFunctions.h"
#include "platform/win32/WinCrt.h"

namespace {

constexpr float kCameraTestPi = 3.1415927f;

// EXPECT_FLOAT_EQ allows four units in the last place, so an expected 0 is in practice an exact 0.
void ExpectRows(const CMatMatrix44& m, const float (&rows)[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.m[i][j], rows[i][j]) << i << "," << j;
}

TEST(CDspCameraTest, AngleFunctions) {
  // The wrapped range is half open: pi itself becomes -pi, and -pi stays put. -7 gains one turn
  // and ends near -0.717.
  struct Case {
    float x, wrapped;
  } wraps[] = {{3 * kCameraTestPi / 2, -kCameraTestPi / 2},
               {kCameraTestPi, -kCameraTestPi},
               {-kCameraTestPi, -kCameraTestPi},
               {0.5f, 0.5f},
               {-7.0f, -7.0f + 2 * kCameraTestPi}};
  for (const Case& c : wraps) EXPECT_NEAR(WrapAngle(c.x), c.wrapped, 1e-5f) << c.x;
  // First minus second, taken the short way round: 0.1 - (2 pi - 0.1) is 0.2 - 2 pi, which wraps
  // to 0.2.
  EXPECT_NEAR(AngleDifference(0.1f, 2 * kCameraTestPi - 0.1f), 0.2f, 1e-5f);
  EXPECT_NEAR(AngleDifference(2 * kCameraTestPi - 0.1f, 0.1f), -0.2f, 1e-5f);
  // From 3 towards -3 the short way is across pi: the halfway point sits at +-pi, never near 0.
  EXPECT_GT(std::fabs(InterpolateAngle(-3.0f, 3.0f, 0.5f)), 3.1f);
  // The second argument is the start and the first the destination: 0 + 0.25 * (1 - 0). The
  // opposite order would give 0.75.
  EXPECT_NEAR(InterpolateAngle(1.0f, 0.0f, 0.25f), 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(ArcTangent(1.0f), kCameraTestPi / 4);
}

TEST(CDspCameraTest, ProjectionBuilders) {
  CMatMatrix44 m;
  BuildPerspectiveProjection(m, 1.0471976f, 1.0f, 0.01f, 500.0f);
  EXPECT_NEAR(m.m[1][1], 3.7320508f, 1e-5f);  // 1 / tan(angle / 4)
  EXPECT_FLOAT_EQ(m.m[0][0], m.m[1][1]);
  // With -near times this value in row 3 and w taken from the view z, depth after the divide is 0
  // at the near distance and 1 at the far one.
  EXPECT_FLOAT_EQ(m.m[2][2], 500.0f / (500.0f - 0.01f));
  EXPECT_FLOAT_EQ(m.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], -m.m[2][2] * 0.01f);
  EXPECT_EQ(m.m[3][3], 0.0f);

  BuildScreenProjection(m, 1.5f);
  ExpectRows(m, {{1, 0, 0, 0}, {0, 1.5f, 0, 0}, {0, 0, 1.0001199f, 1}, {0, 0, -0.060007196f, 0}});
  BuildDefaultProjection(m);
  ExpectRows(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 1}, {0, 0, -1, 0}});
  // Width 4 and height 8 give 2 / 4 and 2 / 8; depths 1 to 11 give 1 / 10 and -1 / 10. The last
  // column keeps w at 1.
  BuildOrthographicProjection(m, 4, 8, 1, 11);
  ExpectRows(m, {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, -0.1f, 1}});
}

TEST(CDspCameraTest, ParameterBlockAndPicking) {
  CDspViewParameters p;
  EXPECT_EQ(p.projection.m[0][0], 0.0f);  // zero until a projection is set
  EXPECT_EQ(p.viewProjection.m[3][3], 0.0f);
  EXPECT_EQ(p.viewportScale[0], 1.0f);
  p.SetViewportSize(200, 100);
  EXPECT_FLOAT_EQ(p.viewportScale[0], 0.01f);
  EXPECT_FLOAT_EQ(p.viewportScale[1], 0.02f);
  EXPECT_EQ(p.viewportScale[2], 200.0f);

  CMatMatrix44 projection;
  BuildPerspectiveProjection(projection, 1.0471976f, 2.0f, 1.0f, 100.0f);
  p.SetProjection(projection);
  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  // Replacing the translation after SetLookAt keeps the rotation, so the camera still looks along
  // -z and a direction that wrongly included the position would miss its pixel.
  camera.translation = {1, 2, 3};
  p.SetView(camera);
  // The world point a pixel's direction reaches projects back onto that pixel.
  CMatVector3 direction;
  p.ScreenToWorldDirection(direction, 150.0f, 20.0f);
  const CMatVector4 clip = p.viewProjection.TransformPoint(camera.translation + direction * 7.0f);
  // x / w spans -1 to 1 over 200 pixels, so pixel 150 is 0.5. Pixel rows count downwards, hence
  // the flipped sign for y: row 20 is 0.6.
  EXPECT_NEAR((clip.x / clip.w + 1) * 100, 150.0f, 1e-3f);
  EXPECT_NEAR((1 - clip.y / clip.w) * 50, 20.0f, 1e-3f);
  // The inverse undoes the view-projection.
  const CMatVector4 back = p.inverseViewProjection.Transform(clip);
  EXPECT_NEAR(back.x / back.w, camera.translation.x + direction.x * 7, 1e-3f);
}

TEST(CDspCameraTest, OrbitCamera) {
  // Angles come from eye minus target: (-3, 4, 0) has pitch asin(4 / 5) and yaw +pi, not the -pi
  // that WrapAngle returns. In the first case the distance is raised to 0.001 but the pitch stays
  // pi / 2; dividing 0.0005 by the raised distance would give pi / 6.
  struct Case {
    CMatVector3 eye, target;
    float distance, pitch, yaw;
  } cases[] = {
      {{0, 0.0005f, 0}, {0, 0, 0}, 0.001f, kCameraTestPi / 2, 0.0f},  // nearer than the minimum
      {{1, 2, 3}, {1, 2, 3}, 0.001f, 0.0f, 0.0f},                     // eye on the target: no NaN
      {{0, 0, 5}, {0, 0, 0}, 5.0f, 0.0f, kCameraTestPi / 2},
      {{-3, 4, 0}, {0, 0, 0}, 5.0f, std::asin(0.8f), kCameraTestPi},
  };
  for (const Case& c : cases) {
    const CCamTarget cam(c.eye, c.target);
    EXPECT_FLOAT_EQ(cam.distance, c.distance);
    EXPECT_NEAR(cam.pitch, c.pitch, 1e-6f);
    EXPECT_NEAR(cam.yaw, c.yaw, 1e-6f);
  }
  const CCamTarget cam({-3, 4, 0}, {0, 0, 0});
  // The eye is rebuilt from the stored distance and angles: x is 5 * 0.6 * cos(pi) = -3 and y is 5
  // * 0.8 = 4.
  const CMatVector3 eye = cam.GetEyePosition();
  EXPECT_NEAR(eye.x, -3, 1e-5f);
  EXPECT_NEAR(eye.y, 4, 1e-5f);
  CMatMatrix43 transform;
  cam.GetCameraTransform(transform);
  EXPECT_NEAR(transform.translation.y, 4, 1e-5f);
  EXPECT_NEAR(transform.rotation.row[2].x, 0.6f, 1e-5f);  // looking at the target
  CMatMatrix44 view;
  cam.GetViewMatrix(view);
  const CMatVector4 target = view.TransformPoint({0, 0, 0});
  EXPECT_NEAR(target.z, 5.0f, 1e-5f);

  CCamTarget moved;
  moved.AddYaw(7.0f);
  EXPECT_NEAR(moved.yaw, 7.0f - 2 * kCameraTestPi, 1e-5f);
  moved.SetDistance(0.0f);
  EXPECT_EQ(moved.distance, 0.001f);
}

TEST(CDspCameraTest, RandomBitsFollowTheWindowsGenerator) {
  Win32::srand(1);
  // Each byte is one draw modulo 255, the first draw on top. Seed 1 yields 41, 18467, 6334 and
  // 26500, whose remainders are 0x29, 0x6B, 0xD6 and 0xEB. A remainder of 255 cannot occur, which
  // the loop below checks.
  EXPECT_EQ(RandomBits32(), 0x296BD6EBu);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t bits = RandomBits32();
    for (int b = 0; b < 4; ++b) ASSERT_NE((bits >> (8 * b)) & 255, 255u);
  }
  Win32::srand(1);
  EXPECT_FLOAT_EQ(RandomUnitFloat(), float(0x296BD6EBu / 4294967296.0));
}

TEST(CDspCameraTest, SmallValueFunctions) {
  EXPECT_EQ(ScaleColorAlpha(0x80123456u, 0.5f), 0x40123456u);
  EXPECT_EQ(ScaleColorAlpha(0x80123456u, 4.0f), 0xFF123456u);
  EXPECT_EQ(ScaleColorAlpha(0x80123456u, -1.0f), 0x00123456u);
  EXPECT_EQ(CMatVector4::FromVector3({1, 2, 3}), CMatVector4(1, 2, 3, 0));
  const CMatVector4 tagged = CMatVector4::FromVector3AndWord({1, 2, 3}, 0xDEADBEEFu);
  uint32_t word;
  // The word sits in w as raw bits, so it is copied out; a numeric conversion from float would
  // change it.
  std::memcpy(&word, &tagged.w, 4);
  EXPECT_EQ(word, 0xDEADBEEFu);
  EXPECT_EQ(tagged.GetComponent(1), 2.0f);
  // Row vector times matrix: 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 2) = (-2, 1, 6).
  const CMatVector3 rows[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}};
  EXPECT_EQ(CMatVector3::TransformByRotation({1, 2, 3}, rows), CMatVector3(-2, 1, 6));

  CDspMarkerColors marker;
  marker.position = {1, 1, 1};
  InitMarkerColors(marker);
  EXPECT_EQ(marker.position, CMatVector3());
  EXPECT_EQ(marker.colors[1][0], 255);
  EXPECT_EQ(marker.colors[1][1], 0);

  // The translations add up to (1, 2, 0), which the inverse must send back to the origin.
  CDspTransformPair pair;
  pair.first.translation = {1, 0, 0};
  pair.second.translation = {0, 2, 0};
  CMatMatrix43 inverse;
  InverseCombinedTransform(pair, inverse);
  EXPECT_EQ(inverse.TransformPoint({1, 2, 0}), CMatVector3());

  // Layer * 256 + texture is compared first, then flag + 2 * priority. Equal keys give false, as a
  // strict ordering for sorting requires.
  struct Case {
    CDspDrawKey a, b;
    bool before;
  } keys[] = {
      {{0, 5, 0, 0}, {0, 6, 0, 0}, true},
      {{1, -1, 0, 0}, {0, 255, 0, 0}, false},  // layer 1 with no texture is 256
      {{0, -1, 0, 0}, {0, 0, 1, 0}, true},     // no texture counts 0: the flag decides
      {{0, 3, 1, 0}, {0, 3, 0, 1}, true},      // flag bit 1 against priority 2
      {{0, 3, 0, 1}, {0, 3, 0, 1}, false},
  };
  for (const Case& c : keys) EXPECT_EQ(CompareDrawKeys(c.a, c.b), c.before);
}

}  // namespace
