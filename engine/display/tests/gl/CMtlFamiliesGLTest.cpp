// The CMtl families and the water drawn on the GL face in a 96 x 64 view, read back at chosen pixels
// against the families' formulas worked out on the processor; each test saves its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/MtlScenes.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/display/tests/gl/GLViewTest.h"

using namespace mtl_scenes;

namespace {

constexpr int kMtlGLWidth = 96, kMtlGLHeight = 64;

uint32_t MtlGLColor(float r, float g, float b) {
  auto c = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

class MtlFamiliesGLTest : public GLViewTest {
 protected:
  MtlFamiliesGLTest() : GLViewTest(kMtlGLWidth, kMtlGLHeight) {}
  void ExpectAt(const std::vector<uint32_t>& pixels, uint32_t expected, int tolerance) {
    for (const auto& p : {std::pair{48, 32}, std::pair{20, 20}, std::pair{76, 50}})
      EXPECT_TRUE(PixelNear(pixels, kMtlGLWidth, p.first, p.second, expected, tolerance));
  }
};

}  // namespace

TEST_F(MtlFamiliesGLTest, FlatOpaqueWaterShowsItsLitColour) {
  view->Clear(3, 0xFF000000);
  WaterScene(view, false, nullptr, nullptr);
  // Colour 0 x sat(light + context colour 0).
  float expected[3];
  for (int i = 0; i < 3; ++i)
    expected[i] = kSceneWaterColor[i] * std::min(1.0f, kSceneSun[i] + kSceneAmbient[i]);
  ExpectAt(Finish(), MtlGLColor(expected[0], expected[1], expected[2]), 3);
}

TEST_F(MtlFamiliesGLTest, MirrorWaterOverAClearReflectionShowsTheCube) {
  SceneFiles()["cube.dds"] = SceneDds(kSceneCube, true);
  SceneFiles()["clear.dds"] = SceneDds(0x00FFFFFF);
  CDspStdCubeTexture cube("cube.dds", 0, 0, 26);
  CDspStdTexture reflection("clear.dds", 0, 0, 26);
  view->Clear(3, 0xFF000000);
  WaterScene(view, true, &cube, &reflection);
  const float c[3] = {float((kSceneCube >> 16) & 255) / 255, float((kSceneCube >> 8) & 255) / 255,
                      float(kSceneCube & 255) / 255};
  ExpectAt(Finish(),
           MtlGLColor(c[0] * kSceneEnvironmentStrength, c[1] * kSceneEnvironmentStrength,
                      c[2] * kSceneEnvironmentStrength),
           3);
}

// The same water with no planar reflection at all (entry 3 empty, as until the level makes it): the cube's
// reflection shows, not black, and no texture an earlier draw left on the stage.
TEST_F(MtlFamiliesGLTest, MirrorWaterWithoutAPlanarReflectionShowsTheCube) {
  SceneFiles()["cube.dds"] = SceneDds(kSceneCube, true);
  SceneFiles()["red.dds"] = SceneDds(0xFFFF0000);
  CDspStdCubeTexture cube("cube.dds", 0, 0, 26);
  CDspStdTexture red("red.dds", 0, 0, 26);
  for (int stage = 0; stage < 16; ++stage) CDspRenderStateDX9::Get()->SetTexture(stage, &red);
  view->Clear(3, 0xFF000000);
  WaterScene(view, true, &cube, nullptr);
  const float c[3] = {float((kSceneCube >> 16) & 255) / 255, float((kSceneCube >> 8) & 255) / 255,
                      float(kSceneCube & 255) / 255};
  ExpectAt(Finish(),
           MtlGLColor(c[0] * kSceneEnvironmentStrength, c[1] * kSceneEnvironmentStrength,
                      c[2] * kSceneEnvironmentStrength),
           3);
}

// Mirror water (Fresnel 1) without an environment cube: nothing to reflect where the planar reflection is
// clear, so the water shows its own lit colour there rather than black; a planar reflection still shows by
// its alpha. The level's cube missing (a file that is not there gives the texture manager's 2-D
// placeholder) counts as none, and a cube an earlier draw left on the stage never shows.
TEST_F(MtlFamiliesGLTest, MirrorWaterWithoutACubeShowsItsOwnColourAndThePlanarReflection) {
  SceneFiles()["stale_cube.dds"] = SceneDds(0xFFFF0000, true);
  SceneFiles()["clear.dds"] = SceneDds(0x00FFFFFF);
  SceneFiles()["half_green.dds"] = SceneDds(0x8000FF00);
  CDspStdCubeTexture stale("stale_cube.dds", 0, 0, 26);
  CDspStdCubeTexture missing("no_such_cube.dds", 0, 0, 26);
  CDspStdTexture clear("clear.dds", 0, 0, 26);
  CDspStdTexture halfGreen("half_green.dds", 0, 0, 26);
  ASSERT_EQ(stale.GetDescription().type, 3u);
  ASSERT_NE(missing.GetDescription().type, 3u);
  float lit[3];
  for (int i = 0; i < 3; ++i) lit[i] = kSceneWaterColor[i] * std::min(1.0f, kSceneSun[i] + kSceneAmbient[i]);
  const float a = float(0x80) / 255.0f;
  const struct {
    const char* name;
    CDspTexture* cube;
    CDspTexture* reflection;
    float expected[3];
  } cases[] = {
      {"no cube, no planar reflection", nullptr, nullptr, {lit[0], lit[1], lit[2]}},
      {"no cube, a clear planar reflection", nullptr, &clear, {lit[0], lit[1], lit[2]}},
      {"the cube's file missing", &missing, nullptr, {lit[0], lit[1], lit[2]}},
      {"no cube, a half-covering green reflection",
       nullptr,
       &halfGreen,
       {lit[0] * (1 - a), lit[1] * (1 - a) + a, lit[2] * (1 - a)}},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      ASSERT_TRUE(view->Begin(1, true, true));
    }
    first = false;
    for (int stage = 0; stage < 16; ++stage) CDspRenderStateDX9::Get()->SetTexture(stage, &stale);
    view->Clear(3, 0xFF000000);
    WaterScene(view, true, c.cube, c.reflection);
    ExpectAt(Finish(), MtlGLColor(c.expected[0], c.expected[1], c.expected[2]), 3);
  }
}

namespace {

// A vertical curtain of simple vertices in the view's plane z = 0.5: columns + 1 pairs from x -1 to 1, the
// upper row at y 0 (where the waves lift it), the lower one below the view.
mtl_test::QuadMesh* WaterCurtain(int columns) {
  auto* v = new CDspSimpleVertices(uint32_t(2 * (columns + 1)), 0);
  std::vector<float> positions;
  for (int c = 0; c <= columns; ++c) {
    const float x = -1.0f + 2.0f * float(c) / float(columns);
    for (const float y : {0.0f, -2.0f}) positions.insert(positions.end(), {x, y, 0.5f});
  }
  void* data = nullptr;
  v->Lock(&data);
  std::memcpy(data, positions.data(), positions.size() * sizeof(float));
  v->Unlock();
  std::vector<uint16_t> indices;
  for (int c = 0; c < columns; ++c) {
    const uint16_t top = uint16_t(2 * c), bottom = uint16_t(2 * c + 1);
    indices.insert(indices.end(),
                   {top, uint16_t(top + 2), bottom, bottom, uint16_t(top + 2), uint16_t(bottom + 2)});
  }
  return new mtl_test::QuadMesh(v, indices, uint32_t(2 * columns));
}

}  // namespace

// Water with two running waves seen edge-on: the top of the curtain at each probed column stands where
// EvaluateSurface puts the surface (clear above, water below), so the picture and the level's height queries
// agree.
TEST_F(MtlFamiliesGLTest, WavyWaterSilhouetteFollowsEvaluateSurface) {
  const std::string text =
      "Wave 0.25 0.8 0 1 Wave 0.1 0.35 30 1 Wave 0 10 0 1 Wave 0 10 0 1\n"
      "Color 0.4 0.6 0.8 1 Color 0.4 0.6 0.8 1 Color 1 1 1 1\nSpecular 0 1 1\nEnvironment 0.5 1\nFresnel 0 0 "
      "1\n";
  CBaseMemoryStreamIn stream(text.data(), uint32_t(text.size()), false, false);
  const CMtlWaterTemplate reference(&stream);
  ASSERT_TRUE(reference.GetStoppedAt().empty()) << reference.GetStoppedAt();
  std::unique_ptr<mtl_test::QuadMesh> curtain(WaterCurtain(2 * kMtlGLWidth));
  view->Clear(3, 0xFF000000);
  WaterScene(view, false, nullptr, nullptr, &text, curtain.get());
  const std::vector<uint32_t> pixels = Finish();
  ASSERT_EQ(pixels.size(), size_t(kMtlGLWidth * kMtlGLHeight));
  float lowest = 1.0f, highest = -1.0f;
  for (int column = 4; column < kMtlGLWidth; column += 7) {
    const float x = 2.0f * float(column) / kMtlGLWidth - 1.0f;
    float height = 0.0f;
    reference.EvaluateSurface(0.0f, CMatVector3(x, 0.0f, 0.5f), &height, nullptr);
    lowest = std::min(lowest, height);
    highest = std::max(highest, height);
    const int row = int(std::floor((1.0f - height) * 0.5f * kMtlGLHeight));
    ASSERT_GE(row, 3);
    ASSERT_LT(row, kMtlGLHeight - 3);
    EXPECT_EQ(pixels[size_t(row - 2) * kMtlGLWidth + size_t(column)] & 0xFFFFFF, 0u)
        << "above the surface at column " << column << " (height " << height << ")";
    EXPECT_NE(pixels[size_t(row + 2) * kMtlGLWidth + size_t(column)] & 0xFFFFFF, 0u)
        << "below the surface at column " << column << " (height " << height << ")";
  }
  // The probes see real waves: the surface moves by many pixels across them.
  EXPECT_GT((highest - lowest) * 0.5f * kMtlGLHeight, 6.0f);
}

namespace {

float MtlGLChannel(uint32_t color, int shift) { return float((color >> shift) & 255) / 255.0f; }

// The clip-space point of a pixel centre of the view.
CMatVector3 MtlGLPoint(int x, int y) {
  return CMatVector3((float(x) + 0.5f) / (kMtlGLWidth * 0.5f) - 1.0f,
                     1.0f - (float(y) + 0.5f) / (kMtlGLHeight * 0.5f), 0.5f);
}

CMatVector3 MtlGLNormalised(const CMatVector3& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return CMatVector3(v.x / l, v.y / l, v.z / l);
}

float MtlGLDot(const CMatVector3& a, const CMatVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

TEST_F(MtlFamiliesGLTest, TranslucentWithAnEmptySpecificMapShowsDiffuseTimesLight) {
  view->Clear(3, 0xFF000000);
  TranslucentScene(view);
  // (1 - 0) x diffuse x 2 x sun, nothing reflected, refracted or glowing.
  const float light = 2.0f * 0.25f;
  ExpectAt(Finish(),
           MtlGLColor(MtlGLChannel(kSceneTranslucentDiffuse, 16) * light,
                      MtlGLChannel(kSceneTranslucentDiffuse, 8) * light,
                      MtlGLChannel(kSceneTranslucentDiffuse, 0) * light),
           3);
}

TEST_F(MtlFamiliesGLTest, MultiFunctionalWithTintMaskOneShowsTheLitTint) {
  view->Clear(3, 0xFF000000);
  MultiFunctionalScene(view);
  const float red = MtlGLChannel(kSceneTintDiffuse, 16), light = 2.0f * 0.5f;
  ExpectAt(Finish(),
           MtlGLColor(red * kSceneTintBright[0] * light, red * kSceneTintBright[1] * light,
                      red * kSceneTintBright[2] * light),
           3);
}

TEST_F(MtlFamiliesGLTest, AddingGhostWithAWhiteLayerShowsTheLayerColour) {
  view->Clear(3, 0xFF000000);
  GhostScene(view);
  ExpectAt(Finish(), MtlGLColor(kSceneLayerColor[0], kSceneLayerColor[1], kSceneLayerColor[2]), 3);
}

TEST_F(MtlFamiliesGLTest, TransparentEnvironmentBlendsByTheDiffuseAlpha) {
  view->Clear(3, 0xFF0000FF);
  TransparentEnvScene(view);
  const float a = 128.0f / 255.0f;
  ExpectAt(Finish(), MtlGLColor(a, 0, 1 - a), 3);
}

// Two point lights: the first pass lights with the first, the added second pass with the second alone, so the
// picture is lit once by each, never twice.
TEST_F(MtlFamiliesGLTest, LacquerUnderTwoLightsLightsOnceWithEach) {
  view->Clear(3, 0xFF000000);
  LacquerScene(view);
  const std::vector<uint32_t> pixels = Finish();
  // Each pass: sat(diffuse x 2 a C sat(n.l) + a C sat(n.h)^32) for its own light; the passes add.
  const CMatVector3 n = MtlGLNormalised(CMatVector3(2 * 128 / 255.0f - 1, 2 * 128 / 255.0f - 1, -1));
  const float diffuse = 128 / 255.0f;
  for (const auto& at : {std::pair{48, 32}, std::pair{20, 20}, std::pair{76, 50}}) {
    const CMatVector3 p = MtlGLPoint(at.first, at.second);
    const CMatVector3 v = MtlGLNormalised(p);
    float sum = 0.0f;
    for (int i = 0; i < 2; ++i) {
      const CMatVector3 q = SceneLacquerLightPosition(i);
      const CMatVector3 l = MtlGLNormalised(CMatVector3(q.x - p.x, q.y - p.y, q.z - p.z));
      const CMatVector3 h = MtlGLNormalised(CMatVector3(l.x - v.x, l.y - v.y, l.z - v.z));
      const float light = 2.0f * kSceneLacquerLight * std::max(0.0f, MtlGLDot(n, l));
      const float shine = kSceneLacquerLight * std::pow(std::max(0.0f, MtlGLDot(n, h)), 32.0f);
      sum += std::min(1.0f, diffuse * light + shine);
    }
    EXPECT_TRUE(PixelNear(pixels, kMtlGLWidth, at.first, at.second, MtlGLColor(sum, sum, sum), 4));
  }
}
